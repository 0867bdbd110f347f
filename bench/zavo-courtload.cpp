// zavo-courtload: one court's competition through the court program without a
// window, so that several courts can run at once (each in its own process, on
// its own database, as at a venue): simulated judges grade over loopback, the
// runs are started and accepted as the console does.
//
//   zavo-courtload --court N [--seconds S | --performances P] [--pace-ms M] [--judges J]
//
// The database is the one ZAVO_DB_HOST/PORT/USER/PASSWORD name. At the end it
// prints one line: the court, the performances and grades, and the
// grade-to-echo latency p50/p99.

#include "app/settingshelper.h"
#include "app/startup.h"
#include "bench/benchsupport.h"
#include "cutoff/performancerun.h"
#include "tools/terminalclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Startup::initResources();
    QCommandLineParser parser;
    const QCommandLineOption courtOption(QStringLiteral("court"), QStringLiteral("Court number."), QStringLiteral("n"),
                                         QStringLiteral("1"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Run for this long."),
                                           QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption performancesOption(QStringLiteral("performances"),
                                                QStringLiteral("Run this many performances."), QStringLiteral("p"),
                                                QStringLiteral("50"));
    const QCommandLineOption paceOption(QStringLiteral("pace-ms"), QStringLiteral("Pause after each performance."),
                                        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption judgesOption(QStringLiteral("judges"), QStringLiteral("Judges."), QStringLiteral("j"),
                                          QStringLiteral("7"));
    parser.addOptions({courtOption, secondsOption, performancesOption, paceOption, judgesOption});
    parser.process(app);
    const int courtNumber = parser.value(courtOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    const int wanted = parser.value(performancesOption).toInt();
    const int pace = parser.value(paceOption).toInt();
    const int judges = qBound(3, parser.value(judgesOption).toInt(), 7);

    // Settings of its own: never the user's.
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SettingsHelper settings;
    settings.liveEnabled(false);
    settings.vid(1);
    settings.kort(courtNumber);
    settings.syst(1);
    settings.ksud(judges);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));

    BenchCourt court;
    if (!court.court.databaseConnected() || !court.open(judges)) {
        std::fprintf(stderr, "court %d: no database, or the judges could not be seated\n", courtNumber);
        return 1;
    }
    ZAVO::PerformanceRun *run = court.court.performanceRun();
    QVector<double> latencies;
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    for (int category = 1;; ++category) {
        if (seconds > 0 ? wall.elapsed() >= seconds * 1000 : done >= wanted)
            break;
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("Спортсмен %1-%2-%3").arg(courtNumber).arg(category).arg(i);
        court.addAthletes(QStringLiteral("Корт %1 · категория %2").arg(courtNumber).arg(category), names);
        for (int i = 0; i < names.size(); ++i) {
            if (seconds > 0 ? wall.elapsed() >= seconds * 1000 : done >= wanted)
                break;
            for (TerminalClient *t : court.terminals)
                t->clearReceived();
            if (!run->start()) {
                std::fprintf(stderr, "court %d: the queue is empty\n", courtNumber);
                return 1;
            }
            const int id = run->data().idvist;
            allReady(court.terminals);
            if (!gradeAll(court.terminals, id, i, &latencies)) {
                std::fprintf(stderr, "court %d: a grade was not echoed\n", courtNumber);
                return 1;
            }
            waitUntil([&] { return run->state() == ZAVO::PerformanceRun::GradesComplete; });
            run->accept();
            ++done;
            if (pace > 0) {
                QElapsedTimer pause;
                pause.start();
                waitUntil([&] { return pause.elapsed() >= pace; }, pace + 1000);
            }
        }
    }
    std::printf("court %d: %d performances, %d grades in %.1f s; grade-to-echo p50 %.3f ms, p99 %.3f ms\n", courtNumber,
                done, int(latencies.size()), wall.elapsed() / 1000.0, percentile(latencies, 0.5),
                percentile(latencies, 0.99));
    return 0;
}
