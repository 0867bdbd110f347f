// zavo-bench: a cut-off competition with 7 simulated judges over loopback.
//
// Prints the grade-to-echo latency (a terminal sends a grade until it receives
// the echo of the stored grades, command 3) beside the floor measured in the
// same run (one bare insert plus one select on the same database, plus one
// loopback round trip), their ratio, and the resident memory after 10 and
// after 300 performances. Run it through scripts/bench.sh.

#include "app/logging.h"
#include "server/protocol.h"
#include "app/settingshelper.h"
#include "app/startup.h"
#include "console/mainwindow.h"
#include "cutoff/cutofwindow.h"
#include "server/court.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "tests/support/testcourt.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int index = qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1);
    return values.at(index);
}

// One bare insert and one select on the same database, and one loopback round trip.
class Floor
{
public:
    Floor()
    {
        QSqlQuery(QStringLiteral("CREATE TEMPORARY TABLE bench_floor (a INT, b INT)"));
        listener.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        client.waitForConnected(5000);
        TestCourt::waitUntil([&] { return listener.hasPendingConnections(); });
        peer = listener.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [this] { peer->write(peer->readAll()); });
    }

    double sampleMs()
    {
        QElapsedTimer clock;
        clock.start();
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO bench_floor (a, b) VALUES (?, ?)"));
        insert.addBindValue(++counter);
        insert.addBindValue(42);
        insert.exec();
        QSqlQuery select;
        select.prepare(QStringLiteral("SELECT a, b FROM bench_floor WHERE a = ?"));
        select.addBindValue(counter);
        select.exec();
        select.next();
        client.write("{\"command\":3}");
        client.flush();
        QByteArray echo;
        while (echo.size() < 13) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            echo += client.readAll();
        }
        return clock.nsecsElapsed() / 1e6;
    }

private:
    QTcpServer listener;
    QTcpSocket client;
    QTcpSocket *peer = nullptr;
    int counter = 0;
};

// A grade from every judge of the running performance, each timed until its echo.
bool gradeAll(TestCourt &court, int id, int seed, QVector<double> *latencies)
{
    const int judges = court.terminals.size();
    for (int j = 0; j < judges; ++j) {
        TerminalClient *t = court.terminals[j];
        const int from = t->received().size();
        const int judge = j + 1;
        QElapsedTimer clock;
        clock.start();
        t->sendGrade(id, 30 + (seed + j) % 10, 50 + (seed * j) % 10);
        const QJsonObject echo = t->waitFor(
            [judge](const QJsonObject &m) {
                if (m.value(Protocol::command).toInt() != Protocol::Out::GradesEcho)
                    return false;
                for (const QJsonValue &g : m.value("ocenki").toArray()) {
                    if (g.toObject().value("ocenki_nomsud").toInt() == judge)
                        return true;
                }
                return false;
            },
            5000, from);
        if (echo.isEmpty())
            return false;
        if (latencies)
            *latencies << clock.nsecsElapsed() / 1e6;
    }
    return true;
}

// Every judge terminal heard "all ready" (command 2) since `marks`.
bool allReady(TestCourt &court)
{
    for (TerminalClient *t : court.terminals) {
        if (t->waitForCommand(2, 5000).isEmpty())
            return false;
    }
    return true;
}

// Rows of earlier days, written with bound values in blocks.
void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    const QString one = QStringLiteral("(") + QStringList(QVector<QString>(columns.size(), QStringLiteral("?")).toList()).join(',')
                        + QStringLiteral(")");
    for (int start = 0; start < rows.size(); start += 500) {
        const int count = qMin(500, rows.size() - start);
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(','))
                       + QStringList(QVector<QString>(count, one).toList()).join(','));
        for (int r = start; r < start + count; ++r) {
            for (const QVariant &value : rows.at(r))
                insert.addBindValue(value);
        }
        if (!insert.exec())
            std::fprintf(stderr, "seeding %s: %s\n", qPrintable(table), qPrintable(insert.lastError().text()));
    }
}

// 20 000 finished performances of earlier days with their grades and ranking rows.
void seedHistory(int performances, int judges)
{
    QList<QVariantList> rows, grades, ranking;
    for (int i = 1; i <= performances; ++i) {
        const QString category = QStringLiteral("Вчера %1").arg((i - 1) / 40 + 1);
        const QString athlete = QStringLiteral("Спортсмен %1").arg(i);
        rows << QVariantList{i, (i - 1) % 40 + 1, 1, 0, 1, athlete, 2, category, 0, 1, 1, double(i)};
        for (int j = 1; j <= judges; ++j)
            grades << QVariantList{i, j, 30 + (i + j) % 10, 50 + (i * j) % 10};
        ranking << QVariantList{i, 8000 + i % 900, 0, 8000 + i % 900, 0, 3500, 4500, 600, category, (i - 1) % 40 + 1,
                                athlete, 1};
    }
    insertRows(QStringLiteral("vistuplenie"),
               {"idvistuplenie", "vistuplenie_nomer", "vistuplenie_pokaz", "vistuplenie_activno",
                "vistuplenie_zaversheno", "vistuplenie_sportsmen", "phumse_idphumse", "vistuplenie_kategoria",
                "vistuplenie_pred", "vistuplenie_krugNomer", "vistuplenie_count", "vistuplenie_sort"},
               rows);
    insertRows(QStringLiteral("ocenki"), {"vistuplenie_idvistuplenie", "ocenki_nomsud", "ocenki_t", "ocenki_p"},
               grades);
    insertRows(QStringLiteral("rang"),
               {"vistuplenie_idvistuplenie", "rang_tot1", "rang_tot2", "rang_tot", "rang_vistplenie_pred",
                "rang_sumteh", "rang_sumpres", "rang_sumobsh", "rang_category", "rang_athlethe_nomer",
                "rang_athlethe", "rang_tekKrug"},
               ranking);
}

qint64 logBytes = 0;

// What the program's log file would receive, counted and dropped.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logBytes += formatLogLine(type, context.category, message).toUtf8().size() + 1;
}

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
            if (!allReady(court)) {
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
            if (!gradeAll(court, id, done, latencies)) {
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
                memoryAt10 = TestSupport::residentKiB();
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
    const long memoryAtEnd = TestSupport::residentKiB();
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

constexpr int quickJudges = 7;

struct Quick
{
    bool ok = false;
    QVector<double> latencies;
    QVector<double> floors;
    long memoryAt10 = 0;
    long memoryAtEnd = 0;
    double seconds = 0;
};

// `total` performances of ten-athlete categories numbered from `firstCategory`.
Quick runQuick(TestCourt &court, Floor &floor, int total, int firstCategory)
{
    Quick q;
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    for (int category = firstCategory; done < total; ++category) {
        QStringList names;
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("Спортсмен %1-%2").arg(category).arg(i);
        court.addAthletes(QStringLiteral("Категория %1").arg(category), names, 1);
        for (int i = 0; i < 10 && done < total; ++i, ++done) {
            for (TerminalClient *t : court.terminals)
                t->clearReceived(); // the harness keeps no history
            court.click("start");
            const int id = court.console->performance().idvist;
            allReady(court);
            if (!gradeAll(court, id, i, &q.latencies)) {
                std::fprintf(stderr, "a grade was not echoed\n");
                return q;
            }
            for (int j = 0; j < quickJudges; ++j)
                q.floors << floor.sampleMs();
            TestCourt::waitUntil([&] { return court.button("prinat")->isEnabled(); });
            court.click("prinat");
            if (done + 1 == 10)
                q.memoryAt10 = TestSupport::residentKiB();
        }
    }
    q.memoryAtEnd = TestSupport::residentKiB();
    q.seconds = wall.elapsed() / 1000.0;
    q.ok = true;
    return q;
}

void report(const Quick &q, int total, bool memory = true)
{
    const double p50 = percentile(q.latencies, 0.50), p99 = percentile(q.latencies, 0.99);
    const double f50 = percentile(q.floors, 0.50), f99 = percentile(q.floors, 0.99);
    std::printf("performances: %d with %d judges, %.1f s\n", total, quickJudges, q.seconds);
    std::printf("grade-to-echo latency: p50 %.3f ms, p99 %.3f ms (%d grades)\n", p50, p99, int(q.latencies.size()));
    std::printf("floor (insert + select + loopback): p50 %.3f ms, p99 %.3f ms\n", f50, f99);
    std::printf("ratio to the floor: p50 %.2f, p99 %.2f (target p99 <= 3)\n", p50 / f50, p99 / f99);
    if (memory)
        std::printf("resident memory: %ld KiB after 10, %ld KiB after %d (%+.1f%%, target within 10%%)\n",
                    q.memoryAt10, q.memoryAtEnd, total,
                    100.0 * (q.memoryAtEnd - q.memoryAt10) / qMax(1L, q.memoryAt10));
}

// Phones holding the results page's event stream, on a thread of their own
// as they would be on devices of their own: they read and throw away.
class LiveClients
{
public:
    LiveClients(quint16 port, int count)
    {
        thread.start(QThread::IdlePriority);
        auto *owner = new QObject;
        owner->moveToThread(&thread);
        QMetaObject::invokeMethod(owner, [this, owner, port, count] {
            // These phones stand for devices of their own: on this machine they yield to the court.
            setpriority(PRIO_PROCESS, 0, 19);
            for (int i = 0; i < count; ++i) {
                auto *socket = new QTcpSocket(owner);
                QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
                    socket->write("GET /events HTTP/1.1\r\nHost: court\r\nAccept: text/event-stream\r\n\r\n");
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { bytes += socket->readAll().size(); });
                // As a browser's event source does: a refused or dropped stream is tried again.
                QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, port] {
                    socket->abort();
                    QTimer::singleShot(200, socket, [socket, port] { socket->connectToHost(QHostAddress::LocalHost, port); });
                });
                // Phones arrive one after another, not in one instant.
                QTimer::singleShot(10 * i, socket, [socket, port] { socket->connectToHost(QHostAddress::LocalHost, port); });
            }
        });
        QObject::connect(&thread, &QThread::finished, owner, &QObject::deleteLater);
    }
    ~LiveClients()
    {
        thread.quit();
        thread.wait();
    }
    long long received() const { return bytes.load(); }

private:
    QThread thread;
    std::atomic<long long> bytes{0};
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SettingsHelper().livePort(0); // a free port, never the hall's 8080
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--day")) {
        // The log as it is by default: its size per performance is one of the figures.
        if (!TestSupport::openTestDatabase()) {
            std::fprintf(stderr, "no database (run through scripts/bench.sh --day)\n");
            return 1;
        }
        return runDay(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3000);
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    const int total = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]).toInt() : 300;

    ScriptedDialogs silent;
    TestCourt court(quickJudges);
    if (!court.seatJudges()) {
        std::fprintf(stderr, "judges could not be seated\n");
        return 1;
    }
    Floor floor;
    const bool live = argc > 2 && QLatin1String(argv[1]) == QLatin1String("--live");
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
            phones.reset(new LiveClients(court.core->liveResults()->port(), clients));
            if (!TestCourt::waitUntil([&] { return court.core->liveResults()->openStreams() >= clients; }, 60000)) {
                std::fprintf(stderr, "only %d of %d event streams opened\n",
                             court.core->liveResults()->openStreams(), clients);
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
            received += phones->received();
            phones.reset();
            TestCourt::waitUntil([&] { return court.core->liveResults()->openStreams() == 0; }, 20000);
        }
    }
    std::printf("without page clients (%d blocks):\n", blocks);
    report(alone, performances, false);
    std::printf("with %d clients holding /events (%d blocks, %lld bytes of events received):\n", clients, blocks,
                received);
    report(watched, performances, false);
    const double ratio = percentile(watched.latencies, 0.99) / percentile(alone.latencies, 0.99);
    std::printf("grade-to-echo p99 with clients / without: %.2f (target <= 1.2)\n", ratio);
    return 0;
}
