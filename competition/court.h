#pragma once

#include "base/settingshelper.h"
#include "competition/boutday.h"
#include "competition/cutoffday.h"
#include "competition/draws.h"
#include "competition/flagsday.h"
#include "competition/judges.h"
#include "competition/performancequeue.h"
#include "competition/protocolwriters.h"
#include "competition/rankings.h"
#include "competition/reportwriter.h"
#include "store/dayarchive.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

class IpMonitor;
class JudgeSeats;
class LiveFeed;
class LiveResults;
class ServerTCP;
class SqlRequest;
class QTimer;

namespace ZAVO {
class PerformanceRun;
}

// One court of the competition, with or without a window: the terminal server,
// the data store, the judges' seats, the running performance of the
// configured system and the results page, wired together. A grade goes from the
// terminal server into the store and back to the terminals without leaving the
// court; the consoles only show what it reports and give it the secretary's
// commands.
class Court : public QObject
{
    Q_OBJECT

public:
    explicit Court(quint16 terminalPort = 2323, QObject *parent = nullptr);
    ~Court() override;

    ServerTCP *terminalServer() const { return server; }
    SqlRequest *store() const { return sql; }
    IpMonitor *addressMonitor() const { return ipMonitor; }
    LiveResults *liveResults() const { return live; }
    LiveFeed *liveFeed() const { return feed; }
    // The run and the seats of the configured system; nullptr before configure().
    ZAVO::PerformanceRun *performanceRun() const { return run; }
    JudgeSeats *judgeSeats() const { return seats; }
    // The day of the configured system: the cut-off one (also hapkido's), the
    // side-by-side one, the flag bouts'; nullptr for the others.
    CutOffDay *cutOffDay() const { return day; }
    BoutDay *boutDay() const { return bouts; }
    FlagsDay *flagsDay() const { return flags; }
    // The judges' register and round panels, the draw, the results.
    Judges *judges() { return &judgeRegister; }
    Draws *draws() { return &lots; }
    Rankings *rankings() { return &results; }
    // The consoles' lists of performances and the queue's order.
    PerformanceQueue *queue() { return &performances; }
    // The way a window commands the court: `work` runs with the court on the
    // court's thread, and what it returns goes to `done` on the main thread,
    // unless `context` is gone by then. From the court's own thread both run at
    // once. Replies come in the order of the requests.
    template <typename Work, typename Done>
    void request(QObject *context, Work work, Done done);
    // A command with nothing to answer.
    template <typename Work>
    void request(Work work)
    {
        request(this, std::move(work), [] {});
    }
    // Requests whose answer has not been handed over yet.
    int requestsInFlight() const { return inFlight->load(); }

    // How the protocols are painted, from a program that can; none: not written.
    void setProtocolWriters(const ProtocolWriters &writers);
    // Protocols given to be painted and not yet reported (any thread may ask).
    int reportsPending() const { return painter.pending(); }

    bool databaseConnected() const;

    // What the window shows of the court, taken at once.
    struct Status
    {
        bool databaseConnected = false;
        bool terminalsListening = false;
        quint16 terminalPort = 0; // the port configured for the terminals
        QString terminalError;    // why the port is not open
        int terminalConnections = 0;
        bool running = false; // a performance is on the terminals
        bool liveListening = false;
        QString liveAddress; // "" when the page is off
        QString addresses;   // the machine's addresses, as the title says them
        int cardTerminal = 0;
    };
    Status status() const;
    // Whether the database answers now (at most its time-out; at once "no"
    // while it is known to be down): asked before a step that must be stored.
    static bool databaseAnswers();
    // The court this program serves (0: none).
    int servedCourt() const { return claimedCourt; }

    enum class Opening { Opened, Taken, PortClosed };
    // Serves the court of the settings: claims it in the database (one copy
    // per court), opens the results page (when enabled) and the terminals' port.
    Opening open();
    // Serves the court configured in the settings with no window at all:
    // false (and said in the log) when it is not configured or cannot be served.
    bool serveConfigured();
    // Stores the court's configuration with the database's settings.
    bool saveConfiguration();
    // A new run and new seats for the configured sport, system and judges.
    void configure();
    // Everything listens: the performance running when the program stopped is
    // taken up again and the connected terminals are seated anew.
    void takeUp();
    // The court is stopped from the window: no terminal is served any more.
    void stopServing();
    // Every terminal is sent away and every seat is free.
    void disconnectAllTerminals();

    bool liveEnabled() const { return settings.liveEnabledBool(); }
    // Starts or stops the results page as the settings say; false when its
    // port could not be opened.
    bool startLiveResults();
    // The results page's address on the court's network ("" when it is off).
    QString liveAddress() const;
    // The lists changed (added, deleted, drawn): the results page follows.
    void listsChanged();
    // A round's ranking changed after its acceptances (a result corrected).
    void rankingChanged(const QString &category, int round);

    // Hapkido's devices and the card terminal: 0 while none is connected.
    int timekeeperTerminal() const { return timekeeperSocket; }
    int participantsTerminal() const { return participantsSocket; }
    int mainJudgeTerminal() const { return mainJudgeSocket; }
    int cardTerminal() const { return cardSocket; }
    // The participants display shows a category round's list, or who performs now.
    void sendParticipantsList(const QString &category, int round);
    void sendParticipantsNext(int number);
    // The main judge's terminal starts or stops its timer.
    void toggleMainJudgeTimer();
    // A message for one terminal (its "socket").
    void sendToTerminal(const QJsonObject &message);

    // The day's archive: a copy of the database into the archive folder of the
    // settings, written now (the terminals are served meanwhile), and a regular
    // copy every `archiveIntervalMs` while performances are run, of which the
    // last few are kept.
    DayArchive::Result archiveNow(DayArchive::Kind kind);
    static QString archiveFolder();
    static constexpr int archiveIntervalMs = 30 * 60 * 1000;
    void setArchiveInterval(int ms);

signals:
    void configured();
    // Readiness of judges for the running performance, before the run counts it.
    void judgesReady(const QList<int> &judges);
    // A terminal seated while every judge was ready grades at once.
    void joinedAllReady();
    void databaseState(bool answering, int waitingGrades);
    void terminalLeft(const QString &name, int socket);
    void cardTerminalChanged(int socket);
    void cardRead(const QJsonObject &message);
    void participantsDisplayConnected();
    void liveAddressChanged();
    void archiveWritten(const DayArchive::Result &result);

private:
    void periodicArchive();

    void wireServer();
    void wireRun();
    void performanceDone();
    int deviceSocket(int idDevice);

    SettingsHelper settings;
    ServerTCP *server;
    SqlRequest *sql;
    IpMonitor *ipMonitor;
    LiveResults *live;
    LiveFeed *feed;
    ZAVO::PerformanceRun *run = nullptr;
    JudgeSeats *seats = nullptr;
    CutOffDay *day = nullptr;
    BoutDay *bouts = nullptr;
    FlagsDay *flags = nullptr;
    ProtocolWriters writers;
    ReportWriter painter;
    // Performances accepted since freed memory was last handed back.
    int doneSinceTrim = 0;
    static constexpr int trimEvery = 20;
    Judges judgeRegister;
    Draws lots;
    Rankings results;
    PerformanceQueue performances;
    int claimedCourt = 0;
    int timekeeperSocket = 0;
    int participantsSocket = 0;
    int mainJudgeSocket = 0;
    int cardSocket = 0;
    DayArchive *archive;
    QTimer *archiveTimer;
    bool performedSinceCopy = false;
    // Shared with the answers on their way: they may arrive after the court is gone.
    std::shared_ptr<std::atomic<int>> inFlight = std::make_shared<std::atomic<int>>(0);
};

template <typename Work, typename Done>
void Court::request(QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &, Court &>;
    if (QThread::currentThread() == thread()) {
        if constexpr (std::is_void_v<Result>) {
            work(*this);
            done();
        } else {
            done(work(*this));
        }
        return;
    }
    // The guard is only read on the main thread, where `context` lives and dies.
    QPointer<QObject> guard(context);
    ++*inFlight;
    QMetaObject::invokeMethod(
        this,
        [this, guard, work = std::move(work), done = std::move(done), count = inFlight]() mutable {
            if constexpr (std::is_void_v<Result>) {
                work(*this);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guard, done, count]() mutable {
                        // Counted out first: what the answer asks for next is counted in.
                        --*count;
                        if (guard)
                            done();
                    },
                    Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guard, done, count, result = work(*this)]() mutable {
                        // Counted out first: what the answer asks for next is counted in.
                        --*count;
                        if (guard)
                            done(result);
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}
