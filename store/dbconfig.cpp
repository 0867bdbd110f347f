/*
 * Settles the connection values in layers, each falling back to the one before: the struct's
 * defaults, then the settings store, then the environment.
 */
#include "store/dbconfig.h"

#include "base/settingshelper.h"

#include <QSettings>

namespace {
QString envOr(const char *name, const QString &fallback)
{
    // A variable that is set but empty still replaces the fallback.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}
} // namespace

DbConfig DbConfig::load()
{
    DbConfig config;
    QSettings settings(QString::fromLatin1(SettingsHelper::organisationName),
                       QString::fromLatin1(SettingsHelper::applicationName));
    config.host = settings.value(QStringLiteral("SETTINGS_DB_HOST"), config.host).toString();
    config.port = settings.value(QStringLiteral("SETTINGS_DB_PORT"), config.port).toInt();
    config.user = settings.value(QStringLiteral("SETTINGS_DB_USER"), config.user).toString();
    config.password = settings.value(QStringLiteral("SETTINGS_DB_PASSWORD"), config.password).toString();

    config.host = envOr("ZAVO_DB_HOST", config.host);
    bool ok = false;
    // Text that is no number, such as "abc", or a port of 0 or below leaves the port from the
    // settings in place.
    const int port = envOr("ZAVO_DB_PORT", QString()).toInt(&ok);
    if (ok && port > 0)
        config.port = port;
    config.user = envOr("ZAVO_DB_USER", config.user);
    config.password = envOr("ZAVO_DB_PASSWORD", config.password);
    return config;
}
