// zavo-daybench: a whole competition day on one court through the cut-off
// console as the secretary sees it (shown, with its tables), on a database
// holding 20 000 performances of earlier days. Prints the operator-visible
// cost per performance at the start and the end of the day, the console's own
// part of it, grade-to-echo against the floor, start-up, memory and the log
// per performance. Run it through scripts/bench.sh --day.

#include "app/logging.h"
#include "app/settingshelper.h"
#include "app/startup.h"
#include "bench/benchsupport.h"
#include "console/mainwindow.h"
#include "cutoff/cutofwindow.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testcourt.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

// A whole competition day on one court: the database holds earlier days,
// then `total` performances of categories of 8-40 athletes, one and two forms,
// each round ending with its ranking and the next round.
int runDay(int total)
{
    const int judges = 7;
    TestSupport::emptyTables();
    QElapsedTimer seeding;
    seeding.start();
    seedHistory(20000, judges);
    std::printf("history: 20000 finished performances with grades and ranking rows (%.1f s to write)\n",
                seeding.elapsed() / 1000.0);

    ScriptedDialogs answers;
    QElapsedTimer startUp;
    startUp.start();
    TestCourt court(judges);
    const qint64 startUpMs = startUp.elapsed();
    if (!court.server->isListening()) {
        std::fprintf(stderr, "the court did not start\n");
        return 1;
    }
    if (!court.seatJudges()) {
        std::fprintf(stderr, "judges could not be seated\n");
        return 1;
    }
    // Shown, as on the secretary's screen: the tables are painted as they change.
    court.window->resize(1366, 740);
    court.window->show();
    Floor floor;
    qInstallMessageHandler(countingHandler);

    QVector<double> costs, work, latenciesFirst, latenciesLast, floorsFirst, floorsLast;
    long memoryAt10 = 0;
    int done = 0;
    bool pendingAccept = false;
    QElapsedTimer wall;
    wall.start();
    const int sizes[] = {8, 12, 16, 20, 24, 32, 40, 10, 18, 28};
    auto *categories = court.console->findChild<QTableWidget *>(QStringLiteral("tableCategory"));

    // Runs what the queue holds: start, joins, grades, acceptance, as the operator does.
    auto runQueue = [&]() -> bool {
        while (done < total) {
            QElapsedTimer cost;
            cost.start();
            QElapsedTimer own;
            own.start();
            if (pendingAccept) {
                court.click("prinat");
                pendingAccept = false;
            }
            if (court.console->activeTable()->model()->rowCount() == 0)
                break;
            for (TerminalClient *t : court.terminals)
                t->clearReceived(); // the harness keeps no history
            court.click("start");
            const double ownMs = own.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents(); // the repaint the operator waits for
            if (!allReady(court.terminals)) {
                std::fprintf(stderr, "performance %d: the judges were not all ready\n", done + 1);
                for (const QJsonObject &m : court.terminals[0]->received())
                    std::fprintf(stderr, "  %s\n", qPrintable(TerminalClient::describe(m)));
                for (const ScriptedDialogs::Shown &d : answers.shown)
                    std::fprintf(stderr, "  dialog %s: %s\n", qPrintable(d.kind), qPrintable(d.text));
                return false;
            }
            if (done > 0) {
                costs << cost.nsecsElapsed() / 1e6;
                work << ownMs;
            }
            const int id = court.console->performance().idvist;
            const bool early = done < 100, late = done >= total - 100;
            QVector<double> *latencies = early ? &latenciesFirst : late ? &latenciesLast : nullptr;
            if (!gradeAll(court.terminals, id, done, latencies)) {
                std::fprintf(stderr, "performance %d: a grade was not echoed\n", done + 1);
                return false;
            }
            if (early || late) {
                for (int j = 0; j < judges; ++j)
                    (early ? floorsFirst : floorsLast) << floor.sampleMs();
            }
            TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); });
            pendingAccept = true;
            ++done;
            if (done == 10)
                memoryAt10 = Bench::residentKiB();
        }
        return true;
    };
    auto showRanking = [&](const QString &category) {
        const QList<QTableWidgetItem *> found = categories->findItems(category, Qt::MatchExactly);
        if (!found.isEmpty())
            court.console->on_tableCategory_itemClicked(found.first());
    };

    for (int c = 0; done < total; ++c) {
        const int athletes = sizes[c % 10];
        const int forms = c % 3 == 2 ? 2 : 1;
        const QString category = QStringLiteral("Сегодня %1").arg(c + 1);
        QStringList names;
        for (int i = 1; i <= athletes; ++i)
            names << QStringLiteral("Участник %1-%2").arg(c + 1).arg(i);
        court.addAthletes(category, names, forms, 2, 8);
        if (!runQueue())
            return 1;
        showRanking(category);
        // The next round from the proposal, when the rules make one.
        if (court.console->proposedAdvance() > 0 && done < total) {
            answers.dialogRuns.enqueue([](QDialog &) { return int(QDialog::Accepted); });
            court.click("btnNextKrug");
            court.click("OK");
            if (!runQueue())
                return 1;
            showRanking(category);
        }
    }
    const long memoryAtEnd = Bench::residentKiB();
    qInstallMessageHandler(nullptr);

    auto mean = [](const QVector<double> &v, int from, int count) {
        double sum = 0;
        for (int i = from; i < from + count && i < v.size(); ++i)
            sum += v.at(i);
        return count > 0 ? sum / count : 0;
    };
    const int n = costs.size();
    const double firstCost = mean(costs, 0, 100), lastCost = mean(costs, n - 100, 100);
    const double firstWork = mean(work, 0, 100), lastWork = mean(work, n - 100, 100);
    std::printf("performances: %d with %d judges, %.1f s\n", done, judges, wall.elapsed() / 1000.0);
    std::printf("start-up to listening with the history: %lld ms (target < 1000)\n", startUpMs);
    std::printf("operator-visible cost («Принять» to the next performance with all judges ready): first 100 "
                "%.1f ms, last 100 %.1f ms, ratio %.2f (target <= 1.2)\n",
                firstCost, lastCost, lastCost / firstCost);
    std::printf("  of it the console's own work: first 100 %.1f ms, last 100 %.1f ms\n", firstWork, lastWork);
    const double p99a = percentile(latenciesFirst, 0.99), p99b = percentile(latenciesLast, 0.99);
    const double f99a = percentile(floorsFirst, 0.99), f99b = percentile(floorsLast, 0.99);
    std::printf("grade-to-echo p99: first 100 %.3f ms (floor %.3f, ratio %.2f), last 100 %.3f ms (floor %.3f, "
                "ratio %.2f) (target <= 3)\n",
                p99a, f99a, p99a / f99a, p99b, f99b, p99b / f99b);
    std::printf("resident memory: %ld KiB after 10, %ld KiB after %d (%+.1f%%, target within 10%%)\n", memoryAt10,
                memoryAtEnd, done, 100.0 * (memoryAtEnd - memoryAt10) / memoryAt10);
    std::printf("log: %.0f bytes per performance with the default rules (target < 2048)\n",
                double(logBytes) / qMax(1, done));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true); // a free port, never the hall's 8080
    // The log as it is by default: its size per performance is one of the figures.
    if (!TestSupport::openTestDatabase()) {
        std::fprintf(stderr, "no database (run through scripts/bench.sh --day)\n");
        return 1;
    }
    return runDay(argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3000);
}
