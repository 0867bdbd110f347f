#include "app/logging.h"
#include "app/startup.h"
#include "console/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();

    // The log file is what a court secretary hands over after an incident.
    openLogFile(defaultLogFilePath());
    qInstallMessageHandler(messageHandler);
    // Traces (every grade, every table edit) only when asked for with
    // QT_LOGGING_RULES: a day's log stays small enough to read.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    Startup::installTranslation(app, QLocale::system().uiLanguages());
    Startup::nameApplication();

    QCommandLineParser parser;
    Startup::prepareCommandLine(parser);
    // parse(), not process(): unknown arguments must neither fail nor change anything.
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const int terminalPort = Startup::terminalPort(parser);
    if (terminalPort < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(QCoreApplication::translate("main", "Not a port: %1")
                                                    .arg(parser.value(QStringLiteral("terminal-port")))));
        return 2;
    }

    app.setStyleSheet(Startup::loadStyleSheet());

    int result = 0;
    {
        MainWindow window(nullptr, quint16(terminalPort));
        window.show();
        result = app.exec();
    }
    qInstallMessageHandler(nullptr);
    closeLogFile();
    return result;
}
