#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTcpServer>

#include "server/framing.h"
#include "store/devicerepository.h"
#include "store/graderepository.h"

class QSettings;
class QTcpSocket;
class QTimer;
class DatabaseWatch;
class SqlRequest;

// The court's terminal server: accepts the terminals' TCP connections, keeps
// them by a connection id of its own, reads their JSON messages, stores what
// they report and tells the active console by signals.
//
// A connection is never known by its socket descriptor: the system hands a
// closed descriptor to the next connection at once, and a record that outlived
// its connection (a release the database did not take) would then vouch for a
// stranger. The id is what the database keeps as device_socketConn and what
// messages carry as "socket"; it is never given twice while the program runs.
//
// The protocol has no authentication, so the server trusts a connection only
// as far as the court's own records allow: a judge number is held by the
// connection the operator (or that terminal's own reconnection) seated on it,
// grades count only for the running performance, and no connection can take
// more than its share of the server's time and memory.
class ServerTCP : public QTcpServer
{
    Q_OBJECT

public:
    explicit ServerTCP(QObject *parent = nullptr, quint16 port = 2323, const QHostAddress &address = QHostAddress::Any);
    ~ServerTCP() override;

    bool isRunning() const { return running; }
    // The port it listens on, or would.
    quint16 configuredPort() const { return port; }
    // The name and connection of a connected terminal by its device row
    // ("" when no connection registered it).
    QPair<QString, int> terminalOfDevice(int idDevice) const;
    // The ids of the connected terminals, ascending.
    QList<int> connectionIds() const { return clients.keys(); }
    QTcpSocket *clientSocket(int id) const { return clients.value(id); }

    // Messages handled per connection before the others get their turn.
    static constexpr int messagesPerTurn = 32;
    // Unsent output a connection may pile up before it is closed.
    static constexpr qint64 maxUnsentOutput = 1 << 20;
    // A connection that has not said what it is by then is closed.
    void setRegistrationTimeout(int milliseconds) { registrationTimeoutMs = milliseconds; }
    // A judge terminal that never got a seat and has said nothing for this long is closed.
    void setSilentTimeout(int milliseconds) { silentTimeoutMs = milliseconds; }

    // Terminal connections held at once, in all and from one address. The
    // total leaves the rest of the process's open files to the database, the
    // results page and the log; an address with a seated judge is always let
    // in (up to `seatedReserve` beyond the total), so a judge back after a drop
    // is never locked out by strangers.
    static constexpr int defaultMaxPerAddress = 16;
    static constexpr int seatedReserve = 32;
    int maxConnections() const { return connectionCap; }
    void setConnectionCaps(int total, int perAddress, int unregisteredPerAddress = maxUnregisteredPerAddress);
    // Messages refused from one address within `refusalWindowMs` before its
    // unseated connections are closed and it may not connect for as long
    // again. A terminal the court seated is never closed for its refusals.
    static constexpr int refusalsPerWindow = 30;
    static constexpr int refusalWindowMs = 10000;
    // Registrations one address may make in a window: a machine's terminals
    // after a network blip, far below a flood.
    static constexpr int registrationsPerWindow = 20;
    static constexpr int registrationWindowMs = 10000;
    // New terminals a second (and at once) from machines that seated no judge.
    static constexpr int registrationsPerSecond = 5;
    static constexpr int registrationBurst = 20;
    // Connections from one address that have not registered yet.
    static constexpr int maxUnregisteredPerAddress = 8;
    // Pieces a message of a connection without a seat may come in: a terminal
    // writes a message at once, a stranger trickling one byte at a time goes.
    static constexpr int maxPiecesPerMessage = 8;
    // Disconnections whose release the database has not taken yet.
    int waitingReleases() const { return pendingReleases.size(); }
    // Grades waiting for the database to answer again.
    int waitingGrades() const { return gradeQueue.size(); }

signals:
    void connect_judges(int idDevice);
    void sig_dickconnect(int numSud);
    // A judge joined the running performance: the judges ready for it now.
    void perfomance_judges(const QList<int> &ready);
    void send_nfc_label(QJsonObject obj);
    void read_ocenki();
    void connect_timekeeper(int idDevice);
    void connect_participants(int idDevice);
    void connect_main_judges(int idDevice);
    void connect_add_judges(int idDevice);
    void start_stop_timer();
    void send_participants();
    void reconnectJudges(QJsonObject obj);
    // A judge terminal asked (command 60) for judge number `judge` that it does
    // not get by itself (another address, or not its seat): it is to be listed
    // as pending with that request, for the secretary to give it back or not.
    void judgeSeatAsked(int idDevice, int judge, const QString &address);
    void updatePerfomance();
    // A registered terminal went away (its pending entry, if any, goes too).
    void terminalLeft(const QString &name, int socket);
    // The database stopped or started answering; grades kept meanwhile.
    void databaseState(bool answering, int waitingGrades);

public slots:
    void updateTime();
    void incomingConnection(qintptr socketDescriptor) override;
    void slotReadyRead();
    void startServer();
    void stopServer();
    // To every judge terminal the court seated (command 900: to every terminal but the devices).
    void SendToCLient(QJsonObject obj);
    void slotClientDisconnected();
    void SendToDevice(QJsonObject obj);
    // The court was configured again: every connected judge terminal either
    // keeps its seat (same court, a number the court has) or is listed as
    // pending anew.
    void reannounceTerminals();

private:
    // Lines one connection may cost the log: a few in full per interval, the
    // rest counted and said in one line.
    struct LogBudget
    {
        int logged = 0; // in the current interval
        int silent = 0;
        QElapsedTimer interval;
    };

    // What the server knows of one connection beyond its socket.
    struct Peer
    {
        int id = 0;              // the connection's id, never reused
        QString address;         // the peer's address as text
        QByteArray input;        // received, not yet handled
        int consumed = 0;        // bytes of `input` already handled
        Framing::Scan scan;      // how far the unfinished message in `input` was read
        int pieces = 0;          // reads since the last whole message
        bool closing = false;    // closed by the server, its disconnection not yet handled
        QString name;            // the name it registered with; empty until then
        int device = 0;          // its device row
        int role = -1;           // 0: a judge terminal; 20, 30, 40, 50: a device; -1: not yet
        int seat = 0;            // the judge number the court gave it (or gave back), as far as it knows
        bool superseded = false; // the same terminal came back on a newer connection
        bool scheduled = false;  // more input waits for the next turn
        QElapsedTimer age;
        QElapsedTimer heard; // since the last message
        LogBudget refusals;
        LogBudget presses; // button presses (command 300)
    };

    // Transport
    void processInput(QTcpSocket *socket);
    bool write(QTcpSocket *socket, const QByteArray &frame);
    void refuse(QTcpSocket *socket, const QString &why);
    // Whether one more line fits the budget; if not, it is counted.
    static bool spend(LogBudget &budget);
    // Says how many lines were counted instead of written, and starts afresh:
    // every budget of the peer, or (`due`) those whose interval is over.
    void flushLog(int id, LogBudget &budget, const char *what, QtMsgType level);
    void flushLogs(Peer &peer, bool due = false);
    void sweep();
    // Whether a new connection from `address` is let in; may close an unseated
    // connection of the busiest address to make room.
    bool admit(const QString &address);
    // Closes the oldest connection without a seat or a role from `address`
    // (any address: the one holding the most). False when there is none.
    bool evictUnseated(const QString &address);
    void closeConnection(QTcpSocket *socket, const QString &why);
    // A refusal counted against the sender's address; too many close it.
    void countRefusal(QTcpSocket *socket);
    // Rows of connections that ended while the database did not answer.
    void retryReleases();

    // Protocol
    void handleMessage(QTcpSocket *socket, const QJsonObject &message);
    // Whether the connection's address may register one more terminal now.
    bool mayRegister(QTcpSocket *socket, const QJsonObject &message);
    int registerTerminal(QTcpSocket *socket, const QJsonObject &message);
    // One handler per command of the terminals.
    void registerJudge(QTcpSocket *socket, const QJsonObject &message);
    // Registers a judge terminal without announcing it: its device id, or 0.
    int registerJudgeTerminal(QTcpSocket *socket, const QJsonObject &message);
    void onJoin(QTcpSocket *socket, const QJsonObject &message);
    void onGrade(QTcpSocket *socket, const QJsonObject &message);
    void onRegisterTimer(QTcpSocket *socket, const QJsonObject &message);
    void onTimerButton(QTcpSocket *socket, const QJsonObject &message);
    void onRegisterParticipants(QTcpSocket *socket, const QJsonObject &message);
    void onRegisterMainJudge(QTcpSocket *socket, const QJsonObject &message);
    void onRegisterCardTerminal(QTcpSocket *socket, const QJsonObject &message);
    void onCardRead(QTcpSocket *socket, const QJsonObject &message);
    void onRefreshPerformance(QTcpSocket *socket, const QJsonObject &message);
    void onButtonPress(QTcpSocket *socket, const QJsonObject &message);
    void reconnectJudge(QTcpSocket *socket, const QJsonObject &message);
    void registerDevice(QTcpSocket *socket, const QJsonObject &message, int command);
    // The message's name, or a name of its own when that name belongs to
    // another live connection; `known` the device row registering goes on
    // with (-1: to be looked up).
    QString withOwnName(QTcpSocket *socket, const QJsonObject &message, int *known);
    void replyJudgeNumber(QTcpSocket *socket);
    bool judgeIsBound(QTcpSocket *socket, int judge, const char *what);
    // Whether the court seated this connection on judge number `judge`: known
    // in memory, so a stranger's message costs no statement.
    bool holdsSeat(QTcpSocket *socket, int judge, const char *what);
    static bool isGrade(const QJsonValue &value);
    int idOf(QTcpSocket *socket) const;
    // The peer's address as text, IPv4 without its IPv6 mapping.
    static QString addressOf(QTcpSocket *socket);
    static QString addressText(const QHostAddress &address);
    int settingInt(const char *key);
    bool isLive(int id) const;

    // Grades while the database does not answer
    // A grade kept while the database did not answer: it was sent by the
    // connection holding that judge's seat then, and is stored for that seat.
    struct QueuedGrade
    {
        QJsonObject message;
        int connection = 0;
    };
    enum class Stored { Yes, Refused, Later };
    Stored storeGrade(QTcpSocket *socket, int id, const QJsonObject &message);
    // A grade as a terminal's message carries it.
    static JudgeGrade gradeOf(const QJsonObject &message);
    Stored storeKeptGrade(const QueuedGrade &grade);
    // Whether a seated judge's grade may wait for the database: a bounded
    // number per seat.
    bool mayWait(QTcpSocket *socket, int judge);
    void noteSeat(QTcpSocket *socket, int judge);
    void retryGrades();
    void onDatabaseChecked(bool answering, const QString &cause);
    void setDatabaseAnswering(bool answering, const QString &cause = QString());

    quint16 port;
    QHostAddress address;
    QTcpSocket *currentSocket = nullptr;
    bool running = false;
    QSettings *settings = nullptr;
    QByteArray buffer;
    QMap<int, QTcpSocket *> clients;
    QHash<QTcpSocket *, Peer> peers;
    struct RegistrationWindow
    {
        QElapsedTimer since;
        int count = 0;
    };
    QHash<QString, RegistrationWindow> registrations; // by address
    struct RefusalWindow
    {
        QElapsedTimer since;
        int count = 0;
        bool barred = false; // over the limit: no new connection until the window ends
        LogBudget log;       // lines about this address (refused connections)
    };
    QHash<QString, RefusalWindow> refusalsByAddress;
    int nextConnectionId = 1;
    int connectionCap = 256;
    int perAddressCap = defaultMaxPerAddress;
    int unregisteredCap = maxUnregisteredPerAddress;
    bool capsSet = false;
    QList<int> pendingReleases;   // connection ids
    QSet<QString> judgeAddresses; // machines a judge was seated from in this run
    QElapsedTimer registrationBudget;
    double registrationTokens = 0;
    bool socketsCleared = false; // the rows of an earlier run were let go
    SqlRequest *sql = nullptr;
    GradeRepository grades;
    DeviceRepository devices;
    QString storeError; // why the last grade waits for the database
    int timekeeperSocket = 0;
    int participantsSocket = 0;
    int mainJudgeSocket = 0;
    int addJudgesSocket = 0;

    int registrationTimeoutMs = 3000;
    int silentTimeoutMs = 5 * 60 * 1000;
    QTimer *sweepTimer = nullptr;
    QList<QueuedGrade> gradeQueue;
    QTimer *retryTimer = nullptr;
    DatabaseWatch *watch = nullptr;
    bool databaseAnswering = true;

    // Button presses (command 300): kept for the press log, nothing raises the counter.
    QTimer *timer = nullptr;
    int milliseconds = 0;
    int countSocket = 0;
    int firstClickBtn = 0;
};
