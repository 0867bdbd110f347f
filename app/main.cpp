#include "app/logging.h"
#include "app/startup.h"
#include "console/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();

    // The log file is what a court secretary hands over after an incident.
    openLogFile(defaultLogFilePath());
    qInstallMessageHandler(messageHandler);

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

    app.setStyleSheet(Startup::loadStyleSheet());

    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
    }
    qInstallMessageHandler(nullptr);
    closeLogFile();
    return result;
}
