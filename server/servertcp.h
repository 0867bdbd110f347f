#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>

class QSettings;
class QTcpSocket;
class QTimer;
class DatabaseWatch;
class SqlRequest;

// The court's terminal server: accepts the terminals' TCP connections, keeps
// them by socket descriptor, reads their JSON messages, stores what they
// report and tells the active console by signals.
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
    // The descriptors of the connected terminals, ascending.
    QList<int> clientDescriptors() const { return clients.keys(); }
    QTcpSocket *clientSocket(int descriptor) const { return clients.value(descriptor); }

    // Messages handled per connection before the others get their turn.
    static constexpr int messagesPerTurn = 32;
    // Unsent output a connection may pile up before it is closed.
    static constexpr qint64 maxUnsentOutput = 1 << 20;
    // A connection that has not said what it is by then is closed.
    void setRegistrationTimeout(int milliseconds) { registrationTimeoutMs = milliseconds; }
    // Grades waiting for the database to answer again.
    int waitingGrades() const { return gradeQueue.size(); }

signals:
    void connect_judges(int idDevice);
    void sig_dickconnect(int numSud);
    void perfomance_judges(QJsonObject obj);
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
        QByteArray input;        // received, not yet handled
        int consumed = 0;        // bytes of `input` already handled
        QString name;            // the name it registered with; empty until then
        int role = -1;           // 0: a judge terminal; 20, 30, 40, 50: a device; -1: not yet
        int seat = 0;            // the judge number the court gave it (or gave back), as far as it knows
        bool superseded = false; // the same terminal came back on a newer connection
        bool scheduled = false;  // more input waits for the next turn
        QElapsedTimer age;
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
    void flushLog(QTcpSocket *socket, LogBudget &budget, const char *what, QtMsgType level);
    void flushLogs(QTcpSocket *socket, Peer &peer, bool due = false);
    void sweep();

    // Protocol
    void handleMessage(QTcpSocket *socket, const QJsonObject &message);
    // Whether the connection's address may register one more terminal now.
    bool mayRegister(QTcpSocket *socket, const QJsonObject &message);
    int registerTerminal(QTcpSocket *socket, QMap<QString, QString> &record, const QJsonObject &message);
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
    // The message under a name of its own when its name belongs to another live connection.
    QJsonObject withOwnName(QTcpSocket *socket, const QJsonObject &message);
    void replyJudgeNumber(QTcpSocket *socket);
    bool judgeIsBound(QTcpSocket *socket, int judge, const char *what);
    static bool isGrade(const QJsonValue &value);
    int descriptorOf(QTcpSocket *socket) const;
    // The peer's address as text, IPv4 without its IPv6 mapping.
    static QString addressOf(QTcpSocket *socket);
    int settingInt(const char *key);
    bool isLive(int descriptor) const;

    // Grades while the database does not answer
    struct QueuedGrade
    {
        QJsonObject message;
        QPointer<QTcpSocket> socket;
        int descriptor = 0;
    };
    enum class Stored { Yes, Refused, Later };
    Stored storeGrade(QTcpSocket *socket, int descriptor, const QJsonObject &message);
    // Whether a grade may wait for the database: only from a connection the
    // court seated on that judge number, and a bounded number per seat.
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
    QMap<QString, QString> judgeRecord;
    QMap<QString, QString> timekeeperRecord;
    QMap<QString, QString> participantsRecord;
    QMap<QString, QString> mainJudgeRecord;
    QMap<QString, QString> addJudgesRecord;
    QMap<QString, int> deviceRole;
    QMap<int, QTcpSocket *> clients;
    QHash<QTcpSocket *, Peer> peers;
    struct RegistrationWindow
    {
        QElapsedTimer since;
        int count = 0;
    };
    QHash<QString, RegistrationWindow> registrations; // by address
    SqlRequest *sql = nullptr;
    int timekeeperSocket = 0;
    int participantsSocket = 0;
    int mainJudgeSocket = 0;
    int addJudgesSocket = 0;

    int registrationTimeoutMs = 60000;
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
