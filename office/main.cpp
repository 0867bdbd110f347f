/*
 * Runs a console program that serves one page of live results, fed from the office database server
 * through a local socket. Options are checked first, with defaults from the settings and the
 * environment, and a bad port or address ends the program before anything is opened. The page
 * starts listening before the feed, whose first look already publishes to it; then the event loop
 * runs until a stop signal.
 */
#include "base/settingshelper.h"
#include "base/startup.h"
#include "base/stopsignals.h"
#include "office/officefeed.h"
#include "server/liveresults.h"
#include "store/dbconfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

namespace {
// The office server as scripts/office.sh keeps it.
QString defaultSocket()
{
    // The first variable that is set decides. With neither set and a home of /home/user, the
    // socket is /home/user/.local/share/ZAVO/office/mysqld.sock.
    QString base = qEnvironmentVariable("ZAVO_OFFICE_DATADIR");
    if (base.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        base = data + QStringLiteral("/ZAVO/office");
    }
    return base + QStringLiteral("/mysqld.sock");
}

// The office server knows the operating-system user by the socket: no password.
QString systemUser()
{
    // The effective user counts here; USER is the fallback for an account without a passwd entry.
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : qEnvironmentVariable("USER");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Startup::initResources();
    Startup::nameApplication();
    QCoreApplication::setApplicationName(QStringLiteral("zavo-office"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The results office's page over every court replicated to the office server"));
    parser.addHelpOption();
    parser.addVersionOption();
    const SettingsHelper settings;
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port of the page (0: any free one; setting SETTING_OFFICE_PORT)."),
        QStringLiteral("port"), QString::number(settings.officePortInt()));
    const QCommandLineOption addressOption(
        QStringLiteral("address"), QStringLiteral("Address the page listens on (setting SETTING_OFFICE_ADDRESS)."),
        QStringLiteral("address"), settings.officeAddressString());
    const QCommandLineOption socketOption(QStringLiteral("socket"),
                                          QStringLiteral("Socket of the office server (scripts/office.sh)."),
                                          QStringLiteral("path"), defaultSocket());
    parser.addOptions({portOption, addressOption, socketOption});
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // toInt() gives 0 for unreadable text, and 0 is a valid request for any free port, so ok has
    // to be tested too. The upper bound keeps the later cast to quint16 exact.
    if (!ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "zavo-office: not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    const QString address = parser.value(addressOption);
    if (QHostAddress(address).isNull()) {
        std::fprintf(stderr, "zavo-office: not an address: %s\n", qPrintable(address));
        return 2;
    }

    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &app, &QCoreApplication::quit);

    // Declared before the feed, so it is destroyed after it and the feed's pointer stays valid.
    LiveResults page(nullptr, QStringLiteral(":/office/index.html"));
    if (!page.start(quint16(port), address))
        return 1;
    DbConfig config;
    config.socket = parser.value(socketOption);
    config.user = systemUser();
    config.password.clear();
    config.databaseName.clear(); // each court's schema is chosen before it is read
    OfficeFeed feed(&page);
    // A silent server does not end the program: the page is already up and the feed's timer keeps
    // trying.
    if (!feed.start(config))
        qWarning().noquote() << QStringLiteral("zavo-office: the office server at %1 does not answer yet; trying again")
                                    .arg(config.socket);
    const int result = app.exec();
    page.stop();
    return result;
}
