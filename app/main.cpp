#include "base/logging.h"
#include "base/startup.h"
#include "base/stopsignals.h"
#include "competition/court.h"
#include "competition/courtthread.h"
#include "consoles/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QLoggingCategory>
#include <QScopedPointer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A court without a window needs no display: no GUI application is made.
    const bool headless = Startup::wantsHeadless(argc, argv);
    QScopedPointer<QCoreApplication> app(headless ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));
    Startup::initResources();

    // The log file is what a court secretary hands over after an incident.
    openLogFile(defaultLogFilePath());
    qInstallMessageHandler(messageHandler);
    // Traces (every grade, every table edit) only when asked for with
    // QT_LOGGING_RULES: a day's log stays small enough to read.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    Startup::installTranslation(*app, QLocale::system().uiLanguages());
    Startup::nameApplication();

    QCommandLineParser parser;
    Startup::prepareCommandLine(parser);
    // parse(), not process(): unknown arguments must neither fail nor change anything.
    parser.parse(app->arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const int terminalPort = Startup::terminalPort(parser);
    if (terminalPort < 0) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate("main", "Not a port: %1")
                                    .arg(parser.value(QStringLiteral("terminal-port")))));
        return 2;
    }

    const long files = Startup::raiseOpenFileLimit();
    qInfo().noquote() << QStringLiteral("Open files: up to %1").arg(files);

    // SIGTERM and SIGINT close the program as the window's close would.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, app.data(), &QCoreApplication::quit);

    int result = 0;
    {
        // The court first: the window only shows and commands it.
        if (headless) {
            Court court{quint16(terminalPort)};
            result = court.serveConfigured() ? app->exec() : 1;
        } else {
            // On a thread of its own: the window never waits for the database.
            CourtThread court{quint16(terminalPort)};
            static_cast<QApplication *>(app.data())->setStyleSheet(Startup::loadStyleSheet());
            MainWindow window(court.court());
            window.show();
            result = app->exec();
        }
    }
    qInfo() << "Stopped";
    qInstallMessageHandler(nullptr);
    closeLogFile();
    return result;
}
