#pragma once

// What the benchmarks share: the floor a grade's echo is measured against,
// the history of earlier days, the log counted instead of written, phones on
// the results page, and small measuring helpers. Core only: no widgets.

#include <QHostAddress>
#include <QJsonArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <functional>
#include <mutex>

#include "competition/court.h"

class TerminalClient;

namespace Bench {

// The court as the program serves it, its judges seated and its lists added
// as the secretary's console would, without the console.
struct BenchCourt
{
    Court court{0};
    QList<TerminalClient *> terminals;

    ~BenchCourt();
    bool open(int judges);
    // `athletes`: their details (club, region…) line by line, as a list file gives them.
    void addAthletes(const QString &category, const QStringList &names, const QJsonArray &athletes = {});
};

double percentile(QVector<double> values, double p);
long residentKiB();
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// A grade from every judge (judge n is judges[n - 1]) of the running
// performance, each timed until the echo that holds it; the judges read on a
// thread of their own. `settle`: how long the court went on with each mark
// after its echo, before it could take the next. `court`: an object on the
// court's thread when that is not the window's.
bool gradeAll(const QList<TerminalClient *> &judges, int id, int seed, QVector<double> *latencies,
              QVector<double> *settle = nullptr, QObject *court = nullptr);
// A flag from every judge of the running bout (blue or red by `seed` and the
// judge), each timed until the echo that holds it.
bool voteAll(const QList<TerminalClient *> &judges, int id, int seed, QVector<double> *latencies,
             QVector<double> *settle = nullptr, QObject *court = nullptr);
// Every judge terminal heard "all ready".
bool allReady(const QList<TerminalClient *> &judges);

// One bare insert and one select on the same database, and one loopback round trip.
class Floor
{
public:
    Floor();
    double sampleMs();

private:
    QTcpServer listener;
    QTcpSocket client;
    QTcpSocket *peer = nullptr;
    int counter = 0;
};

// Rows of earlier days, written with bound values in blocks.
void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows);
// Finished performances of earlier days with their grades and ranking rows.
void seedHistory(int performances, int judges);

// What the program's log file would receive, counted and dropped.
extern qint64 logBytes;
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Phones holding the results page's event stream, on a thread of their own
// as they would be on devices of their own: they read and throw away.
class LiveClients
{
public:
    LiveClients(quint16 port, int count);
    ~LiveClients();
    long long received() const { return bytes.load(); }

private:
    QThread thread;
    std::atomic<long long> bytes{0};
};

// Strangers on the court's network, on a thread of their own from other
// addresses, each connection opening again when it is closed:
// - Flood: a registration flood at the terminal port from 127.0.0.2 (640 new
//   names a second);
// - SlowRequests: a slow-request attack on the results page (250 connections,
//   each sending one header line every 4 s);
// - Grades, Joins: 30 registered strangers, one per address, each sending 32
//   forged grades (or joins) for the judges' numbers every 100 ms;
// - Registrations: 200 addresses, each registering a new name every 200 ms;
// - HalfFrames: 200 connections from 20 addresses, each sending the start of
//   a message and then a byte of it every 100 ms, never finishing it.
// Meanwhile a phone from 127.0.0.1 asks the page for /api/now twice a second;
// its answer times are kept.
class Attack
{
public:
    enum Kind { Flood, SlowRequests, Grades, Joins, Registrations, HalfFrames };
    Attack(Kind kind, quint16 terminalPort, quint16 pagePort);
    ~Attack();
    static bool parse(const QString &text, Kind *kind);
    QVector<double> pageAnswers() const; // ms; a request not answered in 10 s counts 10 000
    long long sent() const { return messages.load(); }

private:
    QThread thread;
    std::atomic<long long> messages{0};
    mutable std::mutex mutex;
    QVector<double> answers;
};

} // namespace Bench
