#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QCommandLineParser;
class QTranslator;

namespace Startup {

// Registers the embedded resources of the static library (style sheet, logo,
// translation); the program and every test call it before touching ":/".
void initResources();

// Tries ":/i18n/ZAVO-server_<locale>" for each UI language in order and installs
// the first translation that loads. Returns the installed translator, owned by
// the caller, or nullptr when none matched.
QTranslator *installTranslation(QCoreApplication &app, const QStringList &uiLanguages);

// Application name (translated) and version.
void nameApplication();

// Description, the standard --help/--version options and the program's own.
void prepareCommandLine(QCommandLineParser &parser);

// Whether --headless is among the arguments: known before the application
// object is made, since a headless one must not need a display.
bool wantsHeadless(int argc, char **argv);

// The port of --terminal-port, the default without it, -1 when it is not a port.
constexpr int defaultTerminalPort = 2323;
int terminalPort(const QCommandLineParser &parser);

// Raises the soft limit of open files towards the hard one (at most
// `wantedFiles`): phones on the results page must not leave the judges'
// terminals without descriptors. Returns the soft limit in force.
constexpr long wantedFiles = 16384;
long raiseOpenFileLimit();

// The embedded style sheet; empty when the resource cannot be read.
QString loadStyleSheet();

} // namespace Startup
