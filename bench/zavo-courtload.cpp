// zavo-courtload: one court's competition through the court program without a
// window, so that several courts can run at once (each in its own process, on
// its own database, as at a venue): simulated judges grade over loopback, the
// runs are started and accepted through the court's day, as the console does.
//
//   zavo-courtload --court N [--seconds S | --performances P] [--pace-ms M] [--hold-ms H] [--judges J]
//
// The database is the one ZAVO_DB_HOST/PORT/USER/PASSWORD name. At the end it
// prints one line: the court, the performances and grades, and the
// grade-to-echo latency p50/p99.

#include "base/settingshelper.h"
#include "base/startup.h"
#include "bench/benchsupport.h"
#include "competition/performancerun.h"
#include "domain/athlete.h"
#include "tools/terminalclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QSqlQuery>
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
    const QCommandLineOption holdOption(QStringLiteral("hold-ms"),
                                        QStringLiteral("The grades stay on show this long before the acceptance."),
                                        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption judgesOption(QStringLiteral("judges"), QStringLiteral("Judges."), QStringLiteral("j"),
                                          QStringLiteral("7"));
    parser.addOptions({courtOption, secondsOption, performancesOption, paceOption, holdOption, judgesOption});
    parser.process(app);
    const int courtNumber = parser.value(courtOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    const int wanted = parser.value(performancesOption).toInt();
    const int pace = parser.value(paceOption).toInt();
    const int hold = parser.value(holdOption).toInt();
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
    const QStringList clubs{QStringLiteral("Тигры"),  QStringLiteral("Барс"),   QStringLiteral("Олимп"),
                            QStringLiteral("Восход"), QStringLiteral("Хваран"), QStringLiteral("Сокол")};
    const QStringList regions{QStringLiteral("Москва"), QStringLiteral("Казань"), QStringLiteral("Тверь"),
                              QStringLiteral("Пермь"),  QStringLiteral("Омск"),   QStringLiteral("Самара")};
    QVector<double> latencies;
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    // A second run on the same database goes on with new categories: a list
    // sent again adds nobody.
    QSqlQuery listed(QStringLiteral("SELECT COUNT(DISTINCT vistuplenie_kategoria) FROM vistuplenie"));
    const int first = listed.next() ? listed.value(0).toInt() + 1 : 1;
    for (int category = first;; ++category) {
        if (seconds > 0 ? wall.elapsed() >= seconds * 1000 : done >= wanted)
            break;
        QStringList names;
        QJsonArray athletes;
        for (int i = 1; i <= 8; ++i) {
            names << QStringLiteral("Спортсмен %1-%2-%3").arg(courtNumber).arg(category).arg(i);
            // Clubs that meet on every court, so that the office's standings add them up.
            const int club = (courtNumber + category + i) % clubs.size();
            AthleteDetails a;
            a.name = names.last();
            a.club = clubs.at(club);
            a.region = regions.at(club);
            a.reg = QStringLiteral("%1-%2-%3").arg(courtNumber).arg(category).arg(i);
            athletes.append(a.toJson());
        }
        court.addAthletes(QStringLiteral("Группа %1-%2").arg(courtNumber).arg(category), names, athletes);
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
            if (hold > 0) {
                QElapsedTimer shown;
                shown.start();
                waitUntil([&] { return shown.elapsed() >= hold; }, hold + 1000);
            }
            court.court.cutOffDay()->accept();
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
