/*
 * Prepares the surroundings of a test process: private settings, the test database, its
 * command-line client and control script, and a wait that keeps events running. IsolatedStore has
 * to exist before settings are used. The database helpers share one connection object, and
 * emptyTables() works on the default connection, so openTestDatabase() must have succeeded first.
 */
#include "tests/support/testsupport.h"

#include "base/settingshelper.h"

#include "base/startup.h"
#include "store/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

namespace TestSupport {

IsolatedStore::IsolatedStore()
{
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are redirected, since a path set for one does not apply to the other. The
    // folder is deleted together with `dir`, so this object must outlive the use of the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    Startup::initResources();
    // The results page takes a free port, never the hall's 8080.
    SettingsHelper().livePort(0);
}

static Database &testDatabase()
{
    // Created on first use and kept until the process ends, so opening and closing act on the same
    // object.
    static Database database;
    return database;
}

bool openTestDatabase()
{
    if (!qEnvironmentVariableIsSet("ZAVO_DB_PORT"))
        return false;
    return testDatabase().connDataPult(DbConfig::load());
}

void closeTestDatabase()
{
    testDatabase().discData();
}

void emptyTables()
{
    QSqlQuery query;
    for (const char *table : {"vistuplenie", "settings", "device", "sudi", "sudgotov", "ocenki", "rang", "error_phumse",
                              "deduction", "correction", "brigada", "round_draw", "draw_forms"})
        query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

bool runClient(const QStringList &args, const QString &stdinFile, QString *output)
{
    const DbConfig config = DbConfig::load();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Passed in the environment, which keeps the password out of the argument list.
    env.insert(QStringLiteral("MYSQL_PWD"), config.password);
    process.setProcessEnvironment(env);
    if (!stdinFile.isEmpty())
        process.setStandardInputFile(stdinFile);
    // The client accepts --no-defaults only as the first option; it keeps option files on this
    // machine from changing the connection. The caller's arguments come last.
    process.start(QStringLiteral("mariadb"),
                  QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"), QStringLiteral("-h"),
                              config.host, QStringLiteral("-P"), QString::number(config.port), QStringLiteral("-u"),
                              config.user}
                      + args);
    // False both when the client could not be started and when it is still running after 60
    // seconds.
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool runDbControl(const QString &command)
{
    const QString script = qEnvironmentVariable("ZAVO_DB_CTL");
    if (script.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(script, {command});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns at once, even
    // with a timeout of 0. qWait() handles events between the tests, which lets sockets and queued
    // signals make progress.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace TestSupport
