#pragma once

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QTcpServer>

class QSettings;
class QTcpSocket;
class QTimer;
class SqlRequest;

// The court's terminal server: accepts the terminals' TCP connections, keeps
// them by socket descriptor, reads their JSON messages, stores what they
// report and tells the active console by signals.
class ServerTCP : public QTcpServer
{
    Q_OBJECT

public:
    explicit ServerTCP(QObject *parent = nullptr, quint16 port = 2323,
                       const QHostAddress &address = QHostAddress::Any);
    ~ServerTCP() override;

    bool isRunning() const { return running; }
    // The descriptors of the connected terminals, ascending.
    QList<int> clientDescriptors() const { return clients.keys(); }
    QTcpSocket *clientSocket(int descriptor) const { return clients.value(descriptor); }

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
    void updatePerfomance();

public slots:
    void updateTime();
    void incomingConnection(qintptr socketDescriptor) override;
    void slotReadyRead();
    void startServer();
    void stopServer();
    void SendToCLient(QJsonObject obj);
    void slotClientDisconnected();
    void SendToDevice(QJsonObject obj);

private:
    void handleMessage(QTcpSocket *socket, const QJsonObject &message);
    int registerTerminal(QTcpSocket *socket, QMap<QString, QString> &record,
                         const QJsonObject &message);
    void registerDevice(QTcpSocket *socket, const QJsonObject &message, int command);
    void replyJudgeNumber(QTcpSocket *socket);
    bool judgeIsBound(QTcpSocket *socket, int judge, const char *what);
    static bool isGrade(const QJsonValue &value);
    int descriptorOf(QTcpSocket *socket) const;
    int settingInt(const char *key);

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
    // Unparsed input of each connection: a message may arrive in pieces or
    // several in one read.
    QHash<QTcpSocket *, QByteArray> pendingInput;
    SqlRequest *sql = nullptr;
    int timekeeperSocket = 0;
    int participantsSocket = 0;
    int mainJudgeSocket = 0;
    int addJudgesSocket = 0;

    // Button presses (command 300): kept for the press log, nothing raises the counter.
    QTimer *timer = nullptr;
    int milliseconds = 0;
    int countSocket = 0;
    int firstClickBtn = 0;
};
