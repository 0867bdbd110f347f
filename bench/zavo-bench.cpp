// zavo-bench: a cut-off competition with 7 simulated judges over loopback,
// on a court without a window (this executable links no widgets).
//
// Prints the grade-to-echo latency (a terminal sends a grade until it receives
// the echo of the stored grades, command 3) beside the floor measured in the
// same run (one bare insert plus one select on the same database, plus one
// loopback round trip), their ratio, and the resident memory after 10 and
// after 300 performances. Run it through scripts/bench.sh.

#include "base/settingshelper.h"
#include "base/startup.h"
#include "bench/benchsupport.h"
#include "competition/court.h"
#include "competition/judgeseats.h"
#include "competition/performancerun.h"
#include "server/liveresults.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "store/sqlrequest.h"
#include "tools/terminalclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QScopedPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Bench;

namespace {

// Seats the court, fills the ksud setting and sets how many floor samples follow each performance,
// so these three have to agree. With one floor sample per judge, 300 performances give 2100 of
// them.
constexpr int quickJudges = 7;

// The outcome of one runQuick() call, or the pooled samples of several blocks. In a pooled one
// `ok` stays false, because main() checks it on each part before adding that part.
struct Quick
{
    bool ok = false;
    QVector<double> latencies;
    QVector<double> floors;
    // Zero until the tenth performance of a run is accepted, so a block of fewer than ten leaves
    // it at zero.
    long memoryAt10 = 0;
    long memoryAtEnd = 0;
    // Wall time of the whole run, with adding the lists, waiting and floor sampling included; it
    // is no measure of grading speed alone.
    double seconds = 0;
};

// `total` performances of ten-athlete categories numbered from `firstCategory`.
Quick runQuick(BenchCourt &court, Floor &floor, int total, int firstCategory)
{
    Quick q;
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    ZAVO::PerformanceRun *run = court.court.performanceRun();
    // Both loops watch `done`, so the last category may be used only in part: 25 performances from
    // category 1 take all of 1 and 2 and five athletes of 3, though ten names are added each time.
    for (int category = firstCategory; done < total; ++category) {
        QStringList names;
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("Спортсмен %1-%2").arg(category).arg(i);
        court.addAthletes(QStringLiteral("Категория %1").arg(category), names);
        for (int i = 0; i < 10 && done < total; ++i, ++done) {
            // The terminals live in this process, so messages they kept would count in the
            // resident memory compared at the end.
            for (TerminalClient *t : court.terminals)
                t->clearReceived(); // the harness keeps no history
            // An early return leaves `ok` false, and the callers then drop the samples gathered so
            // far.
            if (!run->start()) {
                std::fprintf(stderr, "the queue is empty\n");
                return q;
            }
            const int id = run->data().idvist;
            allReady(court.terminals);
            if (!gradeAll(court.terminals, id, i, &q.latencies)) {
                std::fprintf(stderr, "a grade was not echoed\n");
                return q;
            }
            // Sampled right after the grades rather than once at the start, so the floor sees the
            // same machine load and the same growing database as the latencies it is compared
            // with.
            for (int j = 0; j < quickJudges; ++j)
                q.floors << floor.sampleMs();
            // The echoes alone do not decide when to go on: the run's own state is awaited, for at
            // most the default 5 s, before the result is accepted and the next start() comes.
            waitUntil([&] { return run->state() == ZAVO::PerformanceRun::GradesComplete; });
            court.court.cutOffDay()->accept();
            // `done` is raised only after the body, hence the + 1: the tenth performance is the
            // one with `done` at 9, already accepted here.
            if (done + 1 == 10)
                q.memoryAt10 = residentKiB();
        }
    }
    q.memoryAtEnd = residentKiB();
    q.seconds = wall.elapsed() / 1000.0;
    q.ok = true;
    return q;
}

// The ratios divide percentile by percentile; they are not percentiles of per-grade ratios. A p99
// of 6 ms over a floor p99 of 2 ms prints 3.00. Callers with pooled blocks pass `memory` as false.
void report(const Quick &q, int total, bool memory = true)
{
    const double p50 = percentile(q.latencies, 0.50), p99 = percentile(q.latencies, 0.99);
    const double f50 = percentile(q.floors, 0.50), f99 = percentile(q.floors, 0.99);
    std::printf("performances: %d with %d judges, %.1f s\n", total, quickJudges, q.seconds);
    std::printf("grade-to-echo latency: p50 %.3f ms, p99 %.3f ms (%d grades)\n", p50, p99, int(q.latencies.size()));
    std::printf("floor (insert + select + loopback): p50 %.3f ms, p99 %.3f ms\n", f50, f99);
    std::printf("ratio to the floor: p50 %.2f, p99 %.2f (target p99 <= 3)\n", p50 / f50, p99 / f99);
    // qMax keeps the division valid when no tenth performance was reached. For example, 50000 KiB
    // growing to 52000 KiB prints +4.0%.
    if (memory)
        std::printf("resident memory: %ld KiB after 10, %ld KiB after %d (%+.1f%%, target within 10%%)\n", q.memoryAt10,
                    q.memoryAtEnd, total, 100.0 * (q.memoryAtEnd - q.memoryAt10) / qMax(1L, q.memoryAt10));
}

} // namespace

// Runs one of three modes: plain (an optional count), --attack with a kind, or --live with a
// number of phones, the last two taking an optional count after that. Returns 0 when the run
// finished, 1 when the setup or a run failed, and 2 for an unknown attack kind.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Startup::initResources();
    // Declared before the settings and the court, so the directory is removed only after both are
    // gone.
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    // QSettings applies a path only to objects created afterwards, so this has to precede
    // SettingsHelper.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SettingsHelper settings;
    settings.livePort(0); // a free port, never the hall's 8080
    settings.liveEnabled(true);
    settings.vid(1);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(quickJudges);
    // Debug and warning lines are switched off before the court exists, so that writing them adds
    // nothing to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    const int total = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]).toInt() : 300;

    BenchCourt court;
    if (!court.court.databaseConnected()) {
        std::fprintf(stderr, "no database (run through scripts/bench.sh)\n");
        return 1;
    }
    if (!court.open(quickJudges)) {
        std::fprintf(stderr, "the court did not open or judges could not be seated\n");
        return 1;
    }
    Floor floor;
    // The mode needs its operand: --live alone is no live run and falls through to the plain one
    // with 300 performances.
    const bool live = argc > 2 && QLatin1String(argv[1]) == QLatin1String("--live");
    Attack::Kind attackKind;
    if (argc > 2 && QLatin1String(argv[1]) == QLatin1String("--attack")) {
        if (!Attack::parse(QString::fromLocal8Bit(argv[2]), &attackKind)) {
            std::fprintf(stderr, "--attack flood|slowloris|grades|joins|registrations|halfframes\n");
            return 2;
        }
        // The judges with and without a stranger at work, in alternating
        // blocks so that both see the same machine and the same day.
        const int performances = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 200;
        const int blocks = 4;
        Quick alone, attacked;
        QVector<double> page;
        long long sent = 0;
        int category = 1;
        for (int b = 0; b < 2 * blocks; ++b) {
            // Scoped to the loop body, so the attack of an odd block is destroyed before the next
            // quiet block starts.
            QScopedPointer<Attack> attack;
            if (b % 2 == 1) {
                attack.reset(new Attack(attackKind, court.court.terminalServer()->serverPort(),
                                        court.court.liveResults()->port()));
                // Let it reach its full strength first.
                QElapsedTimer settle;
                settle.start();
                // The condition is a clock that ends the wait just after 5 s; the 6000 ms limit
                // lies beyond it so as not to cut it short.
                waitUntil([&] { return settle.elapsed() > 5000; }, 6000);
            }
            const Quick part = runQuick(court, floor, performances / blocks, category);
            // Rounds up to whole categories, so no number is used twice: 50 performances from
            // category 1 use 1 to 5, and the next block starts at 6.
            category += (performances / blocks + 9) / 10;
            if (!part.ok)
                return 1;
            // Raw samples are pooled, so the percentiles are taken over all grades of a side and
            // not averaged over its blocks.
            Quick &sum = attack ? attacked : alone;
            sum.latencies += part.latencies;
            sum.floors += part.floors;
            sum.seconds += part.seconds;
            if (attack) {
                // Read while the attack still exists; its answers and count go with it at the end
                // of this pass.
                page += attack->pageAnswers();
                sent += attack->sent();
            }
        }
        std::printf("without the attack (%d blocks):\n", blocks);
        report(alone, performances, false);
        std::printf("during the attack \"%s\" (%d blocks, %lld messages sent by the stranger):\n", argv[2], blocks,
                    sent);
        report(attacked, performances, false);
        std::printf("judges' grade-to-echo p99 during the attack / without: %.2f (target <= 2)\n",
                    percentile(attacked.latencies, 0.99) / percentile(alone.latencies, 0.99));
        // With no answers max_element would return the end iterator, which must not be
        // dereferenced, so the worst time is then given as 0.
        std::printf("a phone's /api/now during the attack: p50 %.1f ms, p99 %.1f ms, worst %.1f ms (%d requests)\n",
                    percentile(page, 0.5), percentile(page, 0.99),
                    page.isEmpty() ? 0.0 : *std::max_element(page.begin(), page.end()), int(page.size()));
        std::printf("terminals in the pending list at the end: %d\n",
                    court.court.judgeSeats() ? int(court.court.judgeSeats()->pending().size()) : 0);
        return 0;
    }
    if (!live) {
        const Quick run = runQuick(court, floor, total, 1);
        if (!run.ok)
            return 1;
        report(run, total);
        return 0;
    }
    // The same court with and without phones holding the results page's event
    // stream, in alternating blocks so that both see the same machine and the
    // same size of the day.
    const int clients = QString::fromLocal8Bit(argv[2]).toInt();
    const int performances = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 300;
    const int blocks = 4;
    Quick alone, watched;
    long long received = 0;
    int category = 1;
    for (int b = 0; b < 2 * blocks; ++b) {
        const bool withPhones = b % 2 == 1;
        QScopedPointer<LiveClients> phones;
        if (withPhones) {
            phones.reset(new LiveClients(court.court.liveResults()->port(), clients));
            // Grading starts only when the court itself counts all the streams as open, so the
            // whole block runs under the full number of phones.
            if (!waitUntil([&] { return court.court.liveResults()->openStreams() >= clients; }, 60000)) {
                std::fprintf(stderr, "only %d of %d event streams opened\n", court.court.liveResults()->openStreams(),
                             clients);
                return 1;
            }
        }
        const Quick part = runQuick(court, floor, performances / blocks, category);
        category += (performances / blocks + 9) / 10;
        if (!part.ok)
            return 1;
        Quick &sum = withPhones ? watched : alone;
        sum.latencies += part.latencies;
        sum.floors += part.floors;
        sum.seconds += part.seconds;
        sum.memoryAt10 = sum.memoryAt10 ? sum.memoryAt10 : part.memoryAt10;
        sum.memoryAtEnd = part.memoryAtEnd;
        if (phones) {
            // The byte count has to be taken before reset() destroys the phones.
            received += phones->received();
            phones.reset();
            // Waits up to 20 s for the court to see the streams closed, so that the next block,
            // meant to be without phones, does not still serve them.
            waitUntil([&] { return court.court.liveResults()->openStreams() == 0; }, 20000);
        }
    }
    std::printf("without page clients (%d blocks):\n", blocks);
    report(alone, performances, false);
    std::printf("with %d clients holding /events (%d blocks, %lld bytes of events received):\n", clients, blocks,
                received);
    report(watched, performances, false);
    // Compares the two sides directly, without the floor: 1.2 means that the slowest hundredth of
    // grades begins 20% later with phones connected.
    const double ratio = percentile(watched.latencies, 0.99) / percentile(alone.latencies, 0.99);
    std::printf("grade-to-echo p99 with clients / without: %.2f (target <= 1.2)\n", ratio);
    return 0;
}
