// zavo-bench: a cut-off competition with 7 simulated judges over loopback.
//
// Prints the grade-to-echo latency (a terminal sends a grade until it receives
// the echo of the stored grades, command 3) beside the floor measured in the
// same run (one bare insert plus one select on the same database, plus one
// loopback round trip), their ratio, and the resident memory after 10 and
// after 300 performances. Run it through scripts/bench.sh.

#include "app/startup.h"
#include "cutoff/cutofwindow.h"
#include "server/servertcp.h"
#include "tests/support/court.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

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
        Court::waitUntil([&] { return listener.hasPendingConnections(); });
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::initResources();
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;

    ScriptedDialogs silent;
    const int judges = 7;
    Court court(judges);
    if (!court.seatJudges()) {
        std::fprintf(stderr, "judges could not be seated\n");
        return 1;
    }
    Floor floor;
    QVector<double> latencies;
    QVector<double> floors;
    long memoryAt10 = 0;
    QElapsedTimer wall;
    wall.start();

    int done = 0;
    for (int category = 1; done < total; ++category) {
        QStringList names;
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("Спортсмен %1-%2").arg(category).arg(i);
        court.addAthletes(QStringLiteral("Категория %1").arg(category), names, 1);
        for (int i = 0; i < 10 && done < total; ++i, ++done) {
            QList<int> marks;
            for (TerminalClient *t : court.terminals) {
                t->clearReceived(); // the harness keeps no history
                marks << 0;
            }
            court.click("start");
            const int id = court.console->performance().idvist;
            for (int j = 0; j < judges; ++j)
                court.terminals[j]->waitForCommand(2, 5000, marks[j]);
            for (int j = 0; j < judges; ++j) {
                TerminalClient *t = court.terminals[j];
                const int from = t->received().size();
                const int judge = j + 1;
                QElapsedTimer clock;
                clock.start();
                t->sendGrade(id, 30 + (i + j) % 10, 50 + (i * j) % 10);
                const QJsonObject echo = t->waitFor(
                    [judge](const QJsonObject &m) {
                        if (m.value("command").toInt() != 3)
                            return false;
                        for (const QJsonValue &g : m.value("ocenki").toArray()) {
                            if (g.toObject().value("ocenki_nomsud").toInt() == judge)
                                return true;
                        }
                        return false;
                    },
                    5000, from);
                if (echo.isEmpty()) {
                    std::fprintf(stderr, "no echo for judge %d\n", judge);
                    return 1;
                }
                latencies << clock.nsecsElapsed() / 1e6;
                floors << floor.sampleMs();
            }
            Court::waitUntil([&] { return court.button("prinat")->isEnabled(); });
            court.click("prinat");
            if (done + 1 == 10)
                memoryAt10 = TestSupport::residentKiB();
        }
    }
    const long memoryAtEnd = TestSupport::residentKiB();

    const double p50 = percentile(latencies, 0.50), p99 = percentile(latencies, 0.99);
    const double f50 = percentile(floors, 0.50), f99 = percentile(floors, 0.99);
    std::printf("performances: %d with %d judges, %.1f s\n", total, judges, wall.elapsed() / 1000.0);
    std::printf("grade-to-echo latency: p50 %.3f ms, p99 %.3f ms (%d grades)\n", p50, p99, int(latencies.size()));
    std::printf("floor (insert + select + loopback): p50 %.3f ms, p99 %.3f ms\n", f50, f99);
    std::printf("ratio to the floor: p50 %.2f, p99 %.2f (target p99 <= 3)\n", p50 / f50, p99 / f99);
    std::printf("resident memory: %ld KiB after 10, %ld KiB after %d (%+.1f%%, target within 10%%)\n", memoryAt10,
                memoryAtEnd, total, 100.0 * (memoryAtEnd - memoryAt10) / memoryAt10);
    return 0;
}
