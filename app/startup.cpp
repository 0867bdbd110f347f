/*
 * Registers the embedded resources, installs a translation, names the application, prepares its
 * command line and loads the style sheet. The resources come first: both the translation and the
 * style sheet are read from ":/" paths.
 */
#include "app/startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>

// Q_INIT_RESOURCE must not be used inside a namespace, so it stands in this file-level function,
// which Startup::initResources() calls.
static void initZavoResources()
{
    Q_INIT_RESOURCE(zavotresources);
    Q_INIT_RESOURCE(zavoi18n);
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
        const QString baseName = QStringLiteral("ZAVO-server_") + QLocale(locale).name();
        if (translator->load(QStringLiteral(":/i18n/") + baseName)) {
            app.installTranslator(translator);
            return translator;
        }
    }
    // No language matched: nothing was installed, so the translator is freed and the caller gets
    // nullptr.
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
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Sports referee server for competitions"));
    parser.addHelpOption();
    parser.addVersionOption();
}

QString loadStyleSheet()
{
    QFile file(QStringLiteral(":/styles.css"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace Startup
