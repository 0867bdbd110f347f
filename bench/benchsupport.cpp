/*
 * Supplies the benchmarks with a court to measure, the load to put on it and a floor to compare it
 * with. BenchCourt opens a court and seats judges' terminals over loopback; gradeAll() and
 * voteAll() then let those terminals mark through markAll(), which times each echo. LiveClients
 * and Attack run their sockets on threads of their own beside it. The calling thread must keep its
 * event loop turning while it waits, which is what waitUntil() is for, since the court or the
 * window may live there.
 */
#include "bench/benchsupport.h"

#include "base/logging.h"
#include "competition/judgeseats.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "store/sqlrequest.h"
#include "tools/terminalclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <memory>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace Bench {

// Takes the values by copy, as it sorts them, and picks the nearest one without interpolating. For
// 20 values and p = 0.95 the index is int(0.95 * 19 + 0.5) = 18, the second largest. An empty list
// gives 0, and a p outside 0 to 1 is held to the ends.
double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int index = qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1);
    return values.at(index);
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   51200 kB": past the six characters of the label and the
        // blanks, the first word is the number, here 51200. Without /proc or without this line the
        // result is -1.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested first, so one that already holds returns without running any event.
    // After that it is tested about every 5 ms, and slots of the calling thread may run in
    // between.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // As QTest::qWait does: the event loop runs, the process sleeps.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

namespace {
// The judges' terminals while they mark: a thread of their own, as devices of
// their own would have, so an echo is timed when it reaches the terminal and
// not when the window has finished what the grade changed.
QThread &judgeThread()
{
    struct Owned
    {
        Owned() { thread.start(); }
        ~Owned()
        {
            // A QThread must not be destroyed while it runs, so the end of the program asks its
            // loop to quit and waits for it.
            thread.quit();
            thread.wait();
        }
        QThread thread;
    };
    static Owned owned;
    return owned.thread;
}

// Each judge in turn sends (`give`) and is timed until the echo that holds its
// mark. A judge marks once the court has taken in the mark before, as the
// next judge's press comes seconds later on a real court; the time the court
// took for it (after its echo) goes to `settle`.
bool markAll(const QList<TerminalClient *> &judges, QVector<double> *latencies, QVector<double> *settle, QObject *court,
             const std::function<void(TerminalClient *, int judge)> &give)
{
    QThread *const home = QThread::currentThread();
    // An object can be pushed to another thread only from the one it lives in. So the caller sends
    // the terminals away here, and the judges' thread itself must send them back.
    for (TerminalClient *t : judges)
        t->moveToThread(&judgeThread());
    // -1 while the judges mark, then 1 if every echo came or 0 if one did not. It is set last, so
    // once the caller sees it the other thread no longer touches the lists below, and they need no
    // lock.
    std::atomic<int> outcome{-1};
    QVector<double> echoes, settled;
    QObject worker;
    worker.moveToThread(&judgeThread());
    QMetaObject::invokeMethod(&worker, [&] {
        bool ok = true;
        QElapsedTimer since;
        for (int j = 0; j < judges.size() && ok; ++j) {
            // The court has done what the news before asked of it: the layouts
            // one change sets off, each posting the next, and the repaint at
            // their end. A real judge presses seconds later.
            // With the court on a thread of its own: what it does after the
            // echo, then the window, then what the window asked of the court.
            auto drain = [](QObject *on) {
                // Waits until the other thread has run the passes, so that thread must be turning
                // its event loop; the caller does so in waitUntil(). Several passes are made
                // because handling one posted event may post another. Called for an object of the
                // current thread, it would deadlock.
                QMetaObject::invokeMethod(
                    on,
                    [] {
                        for (int pass = 0; pass < 10; ++pass)
                            QCoreApplication::sendPostedEvents();
                    },
                    Qt::BlockingQueuedConnection);
            };
            // When the court shares the application's thread, or none is given, a single drain
            // covers both.
            const bool apart = court && court->thread() != qApp->thread();
            if (apart)
                drain(court);
            drain(qApp);
            if (apart)
                drain(court);
            // The first judge has no echo before it, so a full round of 7 judges gives 7 latencies
            // but 6 settling times.
            if (j > 0)
                settled << since.nsecsElapsed() / 1e6;
            TerminalClient *t = judges[j];
            // Counted before the mark is sent: counted afterwards, a quick echo could already be
            // included.
            const int from = t->received().size();
            const int judge = j + 1;
            QElapsedTimer clock;
            clock.start();
            give(t, judge);
            const QJsonObject echo = t->waitFor(
                [judge](const QJsonObject &m) {
                    if (m.value(Protocol::command).toInt() != Protocol::Out::GradesEcho)
                        return false;
                    // An echo lists the marks of several judges, so one that does not yet hold
                    // this judge's number does not stop the clock.
                    for (const QJsonValue &g : m.value(QStringLiteral("ocenki")).toArray()) {
                        if (g.toObject().value(QStringLiteral("ocenki_nomsud")).toInt() == judge)
                            return true;
                    }
                    return false;
                },
                5000, from);
            // Noted even when the wait ran out, but then ok ends the loop and the caller's lists
            // stay as they were.
            echoes << clock.nsecsElapsed() / 1e6;
            since.start();
            ok = !echo.isEmpty();
        }
        // Sent home after a failure too, since the caller goes on using and finally deletes them.
        for (TerminalClient *t : judges)
            t->moveToThread(home);
        // The worker is on the caller's stack and is destroyed there, so it must leave this thread
        // before outcome lets the caller return.
        worker.moveToThread(home);
        outcome = ok ? 1 : 0;
    });
    if (!waitUntil([&] { return outcome.load() >= 0; }, 60000)) {
        std::fprintf(stderr, "the judges' thread did not finish marking\n");
        std::abort(); // the terminals cannot be taken back from a thread still using them
    }
    // A failed round adds nothing to the caller's lists, so the figures hold complete rounds only.
    if (outcome.load() != 1)
        return false;
    if (latencies)
        *latencies << echoes;
    if (settle)
        *settle << settled;
    return true;
}
} // namespace

// A grade from every judge of the running performance, each timed until its echo.
bool gradeAll(const QList<TerminalClient *> &judges, int id, int seed, QVector<double> *latencies,
              QVector<double> *settle, QObject *court)
{
    return markAll(judges, latencies, settle, court, [id, seed](TerminalClient *t, int judge) {
        const int j = judge - 1;
        // Marks vary with seed and judge yet repeat from run to run. With seed 3 the first three
        // judges send 33 and 50, 34 and 53, 35 and 56. For seeds from 0 the first stays within 30
        // to 39 and the second within 50 to 59.
        t->sendGrade(id, 30 + (seed + j) % 10, 50 + (seed * j) % 10);
    });
}

bool voteAll(const QList<TerminalClient *> &judges, int id, int seed, QVector<double> *latencies,
             QVector<double> *settle, QObject *court)
{
    return markAll(judges, latencies, settle, court, [id, seed](TerminalClient *t, int judge) {
        // Gives both split and unanimous rounds. Seed 2 steps by 3, so judges 1, 2 and 3 get 5, 8
        // and 11: no, yes, no. Seeds 1 and 4 step by 2, which keeps the parity: all vote no with
        // seed 1 and all yes with seed 4.
        t->sendVote(id, (seed + judge * (seed % 3 + 1)) % 2 == 0);
    });
}

bool allReady(const QList<TerminalClient *> &judges)
{
    // Judges are waited for in turn, each with its own limit, and the first one without the
    // message ends the check.
    for (TerminalClient *t : judges) {
        if (t->waitForCommand(Protocol::Out::AllReady, 5000).isEmpty())
            return false;
    }
    return true;
}

// Prepares the least a mark could cost: a small table and a bare loopback connection without the
// court in between. Port 0 lets the system choose one. The connection is accepted only when the
// event loop runs, hence the wait before peer is taken.
Floor::Floor()
{
    QSqlQuery(QStringLiteral("CREATE TEMPORARY TABLE bench_floor (a INT, b INT)"));
    listener.listen(QHostAddress::LocalHost, 0);
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    client.waitForConnected(5000);
    Bench::waitUntil([&] { return listener.hasPendingConnections(); });
    peer = listener.nextPendingConnection();
}

double Floor::sampleMs()
{
    // A reconnection (the settings sent again) loses a temporary table.
    QSqlQuery(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS bench_floor (a INT, b INT)"));
    // Started after the table is assured, so its creation is not timed.
    QElapsedTimer clock;
    clock.start();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO bench_floor (a, b) VALUES (?, ?)"));
    // A new number for each sample, so the SELECT below finds the row just written and not an
    // earlier one.
    insert.addBindValue(++counter);
    insert.addBindValue(42);
    insert.exec();
    QSqlQuery select;
    select.prepare(QStringLiteral("SELECT a, b FROM bench_floor WHERE a = ?"));
    select.addBindValue(counter);
    select.exec();
    select.next();
    // The round trip without the event loop: whatever the window has pending
    // (a repaint, the results page) is not part of the floor.
    client.write("{\"command\":3}");
    client.flush();
    QByteArray echo;
    // 13 is the length of {"command":3}. TCP may deliver it in pieces, so both ends wait until
    // they have it whole; a second of silence ends the wait.
    while (peer->bytesAvailable() < 13 && peer->waitForReadyRead(1000)) {
    }
    peer->write(peer->readAll());
    peer->flush();
    while (echo.size() < 13 && (client.bytesAvailable() > 0 || client.waitForReadyRead(1000)))
        echo += client.readAll();
    return clock.nsecsElapsed() / 1e6;
}

// Rows of earlier days, written with bound values in blocks.
void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    // One row's placeholders: three columns give "(?,?,?)". The table and column names go into the
    // statement as text, since SQL binds values only.
    const QString one = QStringLiteral("(")
                        + QStringList(QVector<QString>(columns.size(), QStringLiteral("?")).toList()).join(',')
                        + QStringLiteral(")");
    // Blocks keep the number of bound values per statement bounded: 1200 rows go out as 500, 500
    // and 200. A block that fails is reported and the next is still tried.
    for (int start = 0; start < rows.size(); start += 500) {
        const int count = qMin(500, rows.size() - start);
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(','))
                       + QStringList(QVector<QString>(count, one).toList()).join(','));
        // Values are bound row after row, in the order of the placeholders, so each row must hold
        // exactly one value per column.
        for (int r = start; r < start + count; ++r) {
            for (const QVariant &value : rows.at(r))
                insert.addBindValue(value);
        }
        if (!insert.exec())
            std::fprintf(stderr, "seeding %s: %s\n", qPrintable(table), qPrintable(insert.lastError().text()));
    }
}

// Finished performances of earlier days with their grades and ranking rows.
void seedHistory(int performances, int judges)
{
    QList<QVariantList> rows, grades, ranking;
    for (int i = 1; i <= performances; ++i) {
        // Forty performances to a category: number 40 is the last of the first category, and 41
        // opens the second as its athlete 1.
        const QString category = QStringLiteral("Вчера %1").arg((i - 1) / 40 + 1);
        const QString athlete = QStringLiteral("Спортсмен %1").arg(i);
        // The values stand in the order of the column names given to insertRows() below; a change
        // to one list needs the same change in the other.
        rows << QVariantList{i, (i - 1) % 40 + 1, 1, 0, 1, athlete, 2, category, 0, 1, 1, double(i)};
        // Made up but repeatable: performance 41 gets 32 and 51 from judge 1, and 33 and 52 from
        // judge 2.
        for (int j = 1; j <= judges; ++j)
            grades << QVariantList{i, j, 30 + (i + j) % 10, 50 + (i * j) % 10};
        ranking << QVariantList{
            i, 8000 + i % 900, 0, 8000 + i % 900, 0, 3500, 4500, 600, category, (i - 1) % 40 + 1, athlete, 1};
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
                "rang_sumteh", "rang_sumpres", "rang_sumobsh", "rang_category", "rang_athlethe_nomer", "rang_athlethe",
                "rang_tekKrug"},
               ranking);
}

qint64 logBytes = 0;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Counts what messageHandler() would add to the log file, the extra 1 being its newline,
    // without writing anything.
    logBytes += formatLogLine(type, context.category, message).toUtf8().size() + 1;
}

LiveClients::LiveClients(quint16 port, int count)
{
    thread.start(QThread::IdlePriority);
    // Has no parent, so it can be moved to the thread. The sockets are its children and must be
    // made where it lives, which is why the rest runs in a call queued to that thread.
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
            // Phones of a hall have addresses of their own: ten to an address
            // here, within what the page lets one address hold.
            const QHostAddress from(QStringLiteral("127.0.1.%1").arg(1 + i / 10));
            auto open = [socket, port, from] {
                socket->bind(from);
                socket->connectToHost(QHostAddress::LocalHost, port);
            };
            // abort() brings the socket back to its unconnected state, without which it could not
            // be bound and connected again.
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, open] {
                socket->abort();
                QTimer::singleShot(200, socket, open);
            });
            // Phones arrive one after another, not in one instant.
            QTimer::singleShot(10 * i, socket, open);
        }
    });
    // Deleted in its own thread as that ends, and the sockets and timers under it as well.
    QObject::connect(&thread, &QThread::finished, owner, &QObject::deleteLater);
}

LiveClients::~LiveClients()
{
    // The sockets' handlers use this object's members, so the thread must have ended before those
    // are destroyed.
    thread.quit();
    thread.wait();
}

bool Attack::parse(const QString &text, Kind *kind)
{
    static const QHash<QString, Kind> kinds{{QStringLiteral("flood"), Flood},
                                            {QStringLiteral("slowloris"), SlowRequests},
                                            {QStringLiteral("grades"), Grades},
                                            {QStringLiteral("joins"), Joins},
                                            {QStringLiteral("registrations"), Registrations},
                                            {QStringLiteral("halfframes"), HalfFrames}};
    // An unknown name leaves *kind as it was.
    if (!kinds.contains(text))
        return false;
    *kind = kinds.value(text);
    return true;
}

// Puts one kind of load on the court from loopback addresses other than the judges' and, all the
// while, times a plain request to the results page twice a second. As in LiveClients, everything
// lives under an owner on the object's own thread. The kinds differ in the port they use, the
// number of connections and what each of them sends.
Attack::Attack(Kind kind, quint16 terminalPort, quint16 pagePort)
{
    thread.start();
    auto *owner = new QObject;
    owner->moveToThread(&thread);
    QMetaObject::invokeMethod(owner, [this, owner, kind, terminalPort, pagePort] {
        // The strangers stand for machines of their own: on this machine they
        // yield to the court, so what is measured is what they cost the court.
        setpriority(PRIO_PROCESS, 0, 19);
        const QHostAddress stranger(QStringLiteral("127.0.0.2"));
        if (kind == Flood) {
            auto *socket = new QTcpSocket(owner);
            socket->bind(stranger);
            socket->connectToHost(QHostAddress::LocalHost, terminalPort);
            auto *timer = new QTimer(owner);
            int next = 0;
            // next is the lambda's own copy, kept from tick to tick because the lambda is mutable,
            // so no name is used twice: the first tick sends flood0 to flood63, the second starts
            // at flood64.
            QObject::connect(timer, &QTimer::timeout, owner, [this, socket, next]() mutable {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return;
                // 64 names every 100 ms: 640 a second.
                for (int i = 0; i < 64; ++i, ++next) {
                    socket->write("{\"command\":0,\"deviceName\":\"flood" + QByteArray::number(next) + "\"}");
                    ++messages;
                }
            });
            timer->start(100);
        } else if (kind == Grades || kind == Joins || kind == Registrations || kind == HalfFrames) {
            const int connections = kind == Grades || kind == Joins ? 30 : 200;
            for (int i = 0; i < connections; ++i) {
                // Addresses of their own, apart from the judges' 127.0.0.1.
                const QHostAddress from(kind == HalfFrames ? QStringLiteral("127.0.5.%1").arg(1 + i / 10)
                                                           : QStringLiteral("127.0.4.%1").arg(1 + i));
                auto *socket = new QTcpSocket(owner);
                auto open = [socket, from, terminalPort] {
                    // Clears what is left of the last connection, as only an unconnected socket
                    // can be bound again.
                    socket->abort();
                    socket->bind(from);
                    socket->connectToHost(QHostAddress::LocalHost, terminalPort);
                };
                // Shared by the two handlers below, so the numbering runs on through
                // reconnections: stranger5-1, then stranger5-2, whichever of them sends it.
                auto names = std::make_shared<int>(0);
                QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket, kind, i, names] {
                    if (kind == HalfFrames) {
                        // The object is left open after its last key. The timer then adds one
                        // digit at a time, so the number grows and the message never ends.
                        socket->write("{\"command\":2,\"nomersud\":1,\"idvistuplenie\":");
                    } else {
                        socket->write("{\"command\":0,\"deviceName\":\"stranger" + QByteArray::number(i) + "-"
                                      + QByteArray::number(++*names) + "\"}");
                    }
                    ++messages;
                });
                // Closed or refused: it comes back half a second later.
                QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                 [socket, open] { QTimer::singleShot(500, socket, open); });
                QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, open] {
                    // An error on a socket still connected is left to the disconnected handler
                    // above; this one serves attempts that never got through.
                    if (socket->state() != QAbstractSocket::ConnectedState)
                        QTimer::singleShot(500, socket, open);
                });
                auto *tick = new QTimer(socket);
                int performance = 0;
                QObject::connect(tick, &QTimer::timeout, socket, [this, socket, kind, i, names, performance]() mutable {
                    if (socket->state() != QAbstractSocket::ConnectedState)
                        return;
                    if (kind == HalfFrames) {
                        socket->write("1");
                        ++messages;
                        return;
                    }
                    if (kind == Registrations) {
                        socket->write("{\"command\":0,\"deviceName\":\"stranger" + QByteArray::number(i) + "-"
                                      + QByteArray::number(++*names) + "\"}");
                        ++messages;
                        return;
                    }
                    // Forged for every judge number and a run of performance ids.
                    QByteArray burst;
                    for (int n = 0; n < 32; ++n, ++performance) {
                        // The judge runs through 1 to 7 and the id through 1 to 2000. As 7 and
                        // 2000 share no factor, 14000 messages cover every pair, which at 32 every
                        // 100 ms takes a connection about 44 seconds.
                        const QByteArray judge = QByteArray::number(1 + performance % 7);
                        const QByteArray id = QByteArray::number(1 + performance % 2000);
                        burst += kind == Grades
                                     ? "{\"command\":2,\"nomersud\":" + judge + ",\"idvistuplenie\":" + id
                                           + ",\"ocenkiT\":10,\"ocenkiP\":10}"
                                     : "{\"command\":1,\"judgesNum\":" + judge + ",\"idperfomance\":" + id + "}";
                    }
                    socket->write(burst);
                    messages += 32;
                });
                // Registrations come to 5 a second on each of 200 connections, 1000 in all; grades
                // and joins to 320 on each of 30, 9600 in all.
                tick->start(kind == Registrations ? 200 : 100);
                // Spread over time: the last of 200 connections opens 995 ms after the first.
                QTimer::singleShot(5 * i, socket, open);
            }
        } else {
            for (int i = 0; i < 250; ++i) {
                auto *socket = new QTcpSocket(owner);
                auto open = [socket, stranger, pagePort] {
                    socket->abort();
                    socket->bind(stranger);
                    socket->connectToHost(QHostAddress::LocalHost, pagePort);
                };
                // The header ends without the blank line that would complete the request, so the
                // server is left waiting for the rest.
                QObject::connect(socket, &QTcpSocket::connected, socket,
                                 [socket] { socket->write("GET /api/now HTTP/1.1\r\nHost: court\r\n"); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                 [socket, open] { QTimer::singleShot(500, socket, open); });
                QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                                 [socket, open] { QTimer::singleShot(500, socket, open); });
                auto *line = new QTimer(socket);
                int n = 0;
                QObject::connect(line, &QTimer::timeout, socket, [this, socket, n]() mutable {
                    if (socket->state() == QAbstractSocket::ConnectedState) {
                        // A further header line every 4 seconds keeps the request going but still
                        // unfinished.
                        socket->write("X-Slow-" + QByteArray::number(++n) + ": a\r\n");
                        ++messages;
                    }
                });
                line->start(4000);
                QTimer::singleShot(4 * i, socket, open);
            }
        }
        // The phone of someone in the hall.
        auto *poll = new QTimer(owner);
        QObject::connect(poll, &QTimer::timeout, owner, [this, owner, pagePort] {
            auto *socket = new QTcpSocket(owner);
            auto *clock = new QElapsedTimer;
            // Started before the connection is made, so the time to be accepted counts as part of
            // the answer.
            clock->start();
            auto done = [this, socket, clock](double ms) {
                {
                    // The answers are written on this thread and read by pageAnswers() on the
                    // caller's.
                    std::lock_guard<std::mutex> lock(mutex);
                    answers << ms;
                }
                delete clock;
                socket->deleteLater();
            };
            QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
                socket->write("GET /api/now HTTP/1.1\r\nHost: court\r\nConnection: close\r\n\r\n");
            });
            // The reply and the time limit can both arrive before the socket is gone. The shared
            // flag lets only the first call done(), which deletes the clock.
            auto finished = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, clock, done, finished] {
                // The first bytes of a reply are enough, whatever its status. peek() leaves them
                // in the buffer, so a start that came in pieces is looked at again with the next
                // one.
                if (!*finished && socket->peek(16).startsWith("HTTP/1.1 ")) {
                    *finished = true;
                    done(clock->nsecsElapsed() / 1e6);
                }
            });
            // A request that got no answer, a refused connection included, enters the figures as
            // 10000 ms instead of dropping out of them. With the socket as its context, the timer
            // falls away once the socket is deleted.
            QTimer::singleShot(10000, socket, [done, finished] {
                if (!*finished) {
                    *finished = true;
                    done(10000);
                }
            });
            socket->connectToHost(QHostAddress::LocalHost, pagePort);
        });
        poll->start(500);
    });
    QObject::connect(&thread, &QThread::finished, owner, &QObject::deleteLater);
}

Attack::~Attack()
{
    thread.quit();
    thread.wait();
}

QVector<double> Attack::pageAnswers() const
{
    // Returns a copy made under the lock, so the caller can go through it while new answers are
    // still being added.
    std::lock_guard<std::mutex> lock(mutex);
    return answers;
}

BenchCourt::~BenchCourt()
{
    // Covers the terminals of an open() that failed halfway too, as each is listed before it
    // connects.
    qDeleteAll(terminals);
}

// Opens and configures the court, then brings in the judges one at a time, so that terminal
// "pult1" holds seat 1, "pult2" seat 2 and so on. The first step that fails ends it with false;
// what was set up by then stays until the destructor.
bool BenchCourt::open(int judges)
{
    if (court.open() != Court::Opening::Opened)
        return false;
    court.configure();
    court.takeUp();
    for (int n = 1; n <= judges; ++n) {
        auto *t = new TerminalClient(QStringLiteral("pult%1").arg(n));
        terminals << t;
        if (!t->connectToServer(QStringLiteral("127.0.0.1"), court.terminalServer()->serverPort()))
            return false;
        t->announceJudge();
        JudgeSeats *seats = court.judgeSeats();
        // The announcement travels over the socket and shows in the list of pending terminals only
        // later. Seating must wait for that, as it goes by the name in the list.
        const auto listed = [&] {
            for (const auto &entry : seats->pending()) {
                if (entry.second == t->name())
                    return true;
            }
            return false;
        };
        // Waiting for the assignment as well means that the terminal has been told its seat before
        // the next one connects or any marking starts.
        if (!waitUntil(listed) || seats->seatPending(t->name(), n) != JudgeSeats::Seating::Seated
            || t->waitForCommand(Protocol::Out::AssignJudge).isEmpty())
            return false;
    }
    return true;
}

void BenchCourt::addAthletes(const QString &category, const QStringList &names, const QJsonArray &athletes)
{
    QList<AthleteDetails> details;
    // Keeps the order of the array; an entry that is not an object is read as an empty one.
    for (const QJsonValue &athlete : athletes)
        details << AthleteDetails::fromJson(athlete.toObject());
    court.cutOffDay()->addList(category, names, details, 1, 0);
}

} // namespace Bench
