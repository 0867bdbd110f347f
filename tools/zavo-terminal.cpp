// zavo-terminal: judge and device terminals without hardware, for rehearsing a
// court and for testing the server.

#include "server/protocol.h"
#include "tools/terminalclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// "3.8" -> 38 tenths; "3.0-4.0" -> 30..40.
bool parseRange(const QString &text, int *min, int *max)
{
    // The dash is purely a separator, so a negative number cannot get through: "-1" splits into an
    // empty part and "1", and the empty part fails to convert.
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    // ok2 starts out true because a single value has no second part to convert; low then serves as
    // both ends, and "3.8" gives 38..38.
    bool ok1 = false, ok2 = true;
    const double low = parts[0].toDouble(&ok1);
    const double high = parts.size() == 2 ? parts[1].toDouble(&ok2) : low;
    // Both ends must lie within 0 to 10 and be in ascending order, so "4.0-3.0" is refused. The
    // outputs are written only after this check, so a refused text leaves the caller's values as
    // they were.
    if (!ok1 || !ok2 || low < 0 || high > 10 || low > high)
        return false;
    *min = qRound(low * 10);
    *max = qRound(high * 10);
    return true;
}

// One stream shared by every print in the program. It is built on the first call and lives until
// exit, so output from all terminals passes through a single buffer. The callers end each line
// with Qt::endl, which also flushes, so lines show up while the event loop is still running.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

// Runs in three stages: read and check the options, create and connect the terminals, then hand
// over to the event loop, where the lambdas connected below print the traffic. Exit code 2 means a
// bad option value, found before a connection is tried; 1 means a terminal could not connect.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Name and version have to be set before the options are processed, since --version prints
    // them.
    QCoreApplication::setApplicationName(QStringLiteral("zavo-terminal"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAVO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated court terminals for the ZAVO court server.\n\n"
                       "Judge terminals (the default) connect, announce themselves (command 0, or 60\n"
                       "with --reconnect), join every performance the server starts, and grade as\n"
                       "soon as every judge is ready. Their judge numbers are given by the operator\n"
                       "with the judge buttons of the console. Everything they receive is printed.\n\n"
                       "Examples:\n"
                       "  zavo-terminal --judges 3 --grade 3.8/5.6\n"
                       "      three judges pult1..pult3 who grade 3.8 accuracy, 5.6 presentation\n"
                       "  zavo-terminal --judges 5 --grade 3.0-4.0/5.0-6.0\n"
                       "      five judges grading at random within those ranges\n"
                       "  zavo-terminal --device timer --name timer1\n"
                       "      a timer device (also: participants, main, add)\n"
                       "  zavo-terminal --device add --name cards --card-read 04A1B2C3\n"
                       "      the card terminal: reports card 04A1B2C3 as read a second after connecting\n"
                       "  zavo-terminal --judges 5 --vote random\n"
                       "      five judges raising a blue or a red flag in flag bouts"));
    parser.addHelpOption();
    parser.addVersionOption();
    // Options with a default here can be read straight through value(). The ones without, such as
    // --grade or --vote, are tested with isSet() first where their absence changes what happens.
    const QCommandLineOption host({"H", "host"}, "Server address (default 127.0.0.1).", "address", "127.0.0.1");
    const QCommandLineOption port({"p", "port"}, "Server port (default 2323).", "port", "2323");
    const QCommandLineOption judges({"j", "judges"}, "Number of judge terminals (default 1).", "n", "1");
    const QCommandLineOption name({"n", "name"}, "Terminal name, or name prefix for several judges (default pult).",
                                  "name", "pult");
    const QCommandLineOption grade({"g", "grade"},
                                   "Grades as accuracy/presentation in points, each a value or a "
                                   "range: 3.8/5.6 or 3.0-4.0/5.0-6.0. Without it judges do not grade.",
                                   "grades");
    const QCommandLineOption card({"c", "card"}, "NFC card id sent with each grade.", "id");
    const QCommandLineOption reconnect({"r", "reconnect"},
                                       "Announce as a reconnecting judge terminal that had this "
                                       "judge number (command 60); with --judges, numbers count up.",
                                       "number");
    const QCommandLineOption device({"d", "device"},
                                    "Announce as a device instead of a judge: timer, participants, "
                                    "main or add.",
                                    "kind");
    const QCommandLineOption cardRead("card-read",
                                      "As the card terminal (--device add): report this card as read, "
                                      "one second apart when given more than once.",
                                      "id");
    const QCommandLineOption vote("vote",
                                  "In flag bouts (the judge-number reply carries \"comand\" 6): raise this flag "
                                  "once every judge is ready: blue, red or random.",
                                  "flag");
    const QCommandLineOption quiet({"q", "quiet"}, "Print nothing but errors.");
    parser.addOptions({host, port, judges, name, grade, card, reconnect, device, cardRead, vote, quiet});
    // Does not return for --help, --version or an unknown option: it prints its text and ends the
    // process. The code below therefore checks values only.
    parser.process(app);

    bool ok = false;
    const quint16 serverPort = quint16(parser.value(port).toUInt(&ok));
    if (!ok || serverPort == 0) {
        std::fprintf(stderr, "zavo-terminal: bad port '%s'\n", qPrintable(parser.value(port)));
        return 2;
    }
    // Checked even when --device is given, although a device run then ignores the count.
    const int count = parser.value(judges).toInt(&ok);
    if (!ok || count < 1 || count > 7) {
        std::fprintf(stderr, "zavo-terminal: --judges takes 1 to 7\n");
        return 2;
    }
    TerminalClient::GradePlan plan;
    if (parser.isSet(grade)) {
        // The size test comes first so that pair[1] is read only when it exists; "3.8" alone is
        // refused here. The plan is marked enabled only after both halves have parsed.
        const QStringList pair = parser.value(grade).split(QLatin1Char('/'));
        if (pair.size() != 2 || !parseRange(pair[0], &plan.accuracyMin, &plan.accuracyMax)
            || !parseRange(pair[1], &plan.presentationMin, &plan.presentationMax)) {
            std::fprintf(stderr, "zavo-terminal: --grade wants accuracy/presentation, such as "
                                 "3.8/5.6 or 3.0-4.0/5.0-6.0 (0 to 10)\n");
            return 2;
        }
        plan.enabled = true;
    }
    TerminalClient::Vote flag = TerminalClient::Vote::None;
    if (parser.isSet(vote)) {
        const QString v = parser.value(vote);
        // None doubles as the mark for an unknown word, so a misspelt flag ends the run instead of
        // quietly giving judges who never vote.
        flag = v == "blue"     ? TerminalClient::Vote::Blue
               : v == "red"    ? TerminalClient::Vote::Red
               : v == "random" ? TerminalClient::Vote::Random
                               : TerminalClient::Vote::None;
        if (flag == TerminalClient::Vote::None) {
            std::fprintf(stderr, "zavo-terminal: --vote is blue, red or random\n");
            return 2;
        }
    }
    int deviceCommand = 0;
    if (parser.isSet(device)) {
        const QString kind = parser.value(device);
        // Zero stands for "no device" from here on, both for an unknown kind and for a run without
        // --device.
        deviceCommand = kind == "timer"          ? Protocol::In::RegisterTimer
                        : kind == "participants" ? Protocol::In::RegisterParticipants
                        : kind == "main"         ? Protocol::In::RegisterMainJudge
                        : kind == "add"          ? Protocol::In::RegisterCardTerminal
                                                 : 0;
        if (deviceCommand == 0) {
            std::fprintf(stderr, "zavo-terminal: --device is timer, participants, main or add\n");
            return 2;
        }
    }

    const bool verbose = !parser.isSet(quiet);
    const int terminals = deviceCommand ? 1 : count;
    int open = 0;
    // The index feeds the name and, with --reconnect, the judge number: --judges 3 --reconnect 2
    // makes pult2 announce itself as number 3.
    for (int i = 0; i < terminals; ++i) {
        // A lone terminal keeps the bare name if it is a device or was named explicitly. Otherwise
        // a number from 1 is appended, so a single default judge is pult1, while a device without
        // --name is pult.
        const QString terminalName = terminals == 1 && (deviceCommand || parser.isSet(name))
                                         ? parser.value(name)
                                         : parser.value(name) + QString::number(i + 1);
        // The application object is the parent and deletes the terminals when main returns, on the
        // early error return as well.
        auto *terminal = new TerminalClient(terminalName, &app);
        terminal->setGradePlan(plan);
        terminal->setCard(parser.value(card));
        terminal->setVote(flag);
        // Captured by copy, because terminalName belongs to this pass of the loop and is gone by
        // the time the event loop delivers messages. The handlers are attached before connecting
        // so that no early signal is missed.
        QObject::connect(terminal, &TerminalClient::messageReceived, [=](const QJsonObject &m) {
            if (verbose)
                out() << "[" << terminalName << "] <- " << TerminalClient::describe(m) << Qt::endl;
        });
        // Grades arrive in tenths; dividing by 10.0 rather than 10 keeps the fraction, so 38
        // prints as 3.8 and not 3.
        QObject::connect(terminal, &TerminalClient::gradeSent, [=](int id, int t, int p) {
            if (verbose)
                out() << "[" << terminalName << "] -> grade " << t / 10.0 << "/" << p / 10.0 << " for performance "
                      << id << Qt::endl;
        });
        // open is captured by reference because all terminals share the one counter, which
        // outlives the loop in main's frame. With three judges, two disconnects leave the program
        // running and the third ends it.
        QObject::connect(terminal, &TerminalClient::disconnected, [&open, verbose, terminalName]() {
            if (verbose)
                out() << "[" << terminalName << "] disconnected" << Qt::endl;
            if (--open == 0)
                QCoreApplication::quit();
        });
        // One failure ends the whole run, including terminals that are already connected, so a
        // rehearsal never goes on with fewer judges than asked for.
        if (!terminal->connectToServer(parser.value(host), serverPort)) {
            std::fprintf(stderr, "zavo-terminal: %s cannot connect to %s:%u: %s\n", qPrintable(terminalName),
                         qPrintable(parser.value(host)), serverPort, qPrintable(terminal->socket().errorString()));
            return 1;
        }
        ++open;
        if (deviceCommand)
            terminal->announceDevice(deviceCommand);
        if (deviceCommand == Protocol::In::RegisterCardTerminal) {
            // values() returns every --card-read given, in command-line order, where value() would
            // return just the last.
            const QStringList cards = parser.values(cardRead);
            for (int c = 0; c < cards.size(); ++c) {
                // Two cards are reported after 1000 and 2000 ms. The timers fire only once the
                // event loop runs, and with the terminal as context object they are dropped if it
                // is destroyed first.
                QTimer::singleShot(1000 * (c + 1), terminal, [=] {
                    terminal->sendCardRead(cards.at(c));
                    if (verbose)
                        out() << "[" << terminalName << "] -> card read " << cards.at(c) << Qt::endl;
                });
            }
        } else if (parser.isSet(reconnect))
            terminal->announceReconnect(parser.value(reconnect).toInt() + i);
        else
            terminal->announceJudge();
        if (verbose)
            out() << "[" << terminalName << "] connected to " << parser.value(host) << ":" << serverPort << Qt::endl;
    }
    // Returns 0 when the last disconnect calls quit().
    return app.exec();
}
