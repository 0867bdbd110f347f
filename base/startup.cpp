/*
 * Prepares the process before the court runs: embedded resources, translations, application name,
 * command line and the limit of open files. wantsHeadless() works on the raw arguments because its
 * answer decides which application object is made; the others follow once that object exists.
 * initResources() must come before installTranslation() and loadStyleSheet(), which read ":/"
 * paths. The options added by prepareCommandLine() are the ones terminalPort() later looks up by
 * name.
 */
#include "base/startup.h"

#include <sys/resource.h>

#include <algorithm>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside Startup.
static void initZavoResources()
{
    Q_INIT_RESOURCE(zavotresources);
    Q_INIT_RESOURCE(zavoi18n);
    Q_INIT_RESOURCE(live);
    Q_INIT_RESOURCE(office);
}

namespace Startup {

void initResources()
{
    initZavoResources();
}

QTranslator *installTranslation(QCoreApplication &app, const QStringList &uiLanguages)
{
    auto *translator = new QTranslator(&app);
    for (const QString &locale : uiLanguages) {
        // QLocale turns a UI language into the form of the file names: "ru-RU" becomes "ru_RU".
        // QTranslator::load() also tries shorter names, so a file ending in "_ru" would match as
        // well.
        const QString baseName = QStringLiteral("ZAVO-server_") + QLocale(locale).name();
        if (translator->load(QStringLiteral(":/i18n/") + baseName)) {
            app.installTranslator(translator);
            // Qt's own texts (standard buttons, file choosers) in the same language.
            auto *qtTexts = new QTranslator(&app);
            // Optional: without Qt's file its standard texts stay untranslated, and the program's
            // own translation still counts as installed.
            if (qtTexts->load(QStringLiteral("qtbase_") + QLocale(locale).name(),
                              QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
                app.installTranslator(qtTexts);
            else
                delete qtTexts;
            return translator;
        }
    }
    delete translator;
    return nullptr;
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QCoreApplication::translate("main", "ZAVO server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAVO_VERSION));
}

void prepareCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QCoreApplication::translate("main", "Sports referee server for competitions"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("terminal-port"),
        QCoreApplication::translate("main", "TCP port the judge terminals connect to (default 2323; 0: any free "
                                            "port, written to the log)."),
        QStringLiteral("port")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("headless"),
        QCoreApplication::translate("main", "Serve the court configured in the settings without a window or a "
                                            "display; SIGTERM or SIGINT stops it.")));
}

bool wantsHeadless(int argc, char **argv)
{
    // Starts at 1, as argv[0] is the program. The whole argument must match, so "--headless=1"
    // does not count.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--headless") == 0 || qstrcmp(argv[i], "-headless") == 0)
            return true;
    }
    return false;
}

QString loadStyleSheet()
{
    QFile file(QStringLiteral(":/styles.css"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

int terminalPort(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("terminal-port")))
        return defaultTerminalPort;
    bool ok = false;
    const int port = parser.value(QStringLiteral("terminal-port")).toInt(&ok);
    // "2400" gives 2400 and "0" stays 0, while "70000", "-5" and "abc" give -1, on which main()
    // ends with exit code 2.
    return ok && port >= 0 && port <= 65535 ? port : -1;
}

long raiseOpenFileLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return -1;
    // A process may raise its soft limit only up to the hard one. A hard limit of 4096 gives 4096;
    // one of 524288 gives 16384.
    const rlim_t wanted
        = files.rlim_max == RLIM_INFINITY ? rlim_t(wantedFiles) : std::min(files.rlim_max, rlim_t(wantedFiles));
    // The limit is only ever raised: a soft limit already above the wanted one is left alone.
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = wanted;
        // Taken over only on success, so that the value returned is the one really in force.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    return files.rlim_cur == RLIM_INFINITY ? wantedFiles : long(files.rlim_cur);
}

} // namespace Startup
