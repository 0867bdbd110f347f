#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <functional>

// A judge or device terminal that speaks the court protocol: it connects,
// announces itself, reads the server's "length;json" frames, and (as a judge)
// joins a started performance, grades when every judge is ready and leaves
// when told to. Rehearsals use it through zavo-terminal; tests use it as the
// real peer of the server.
class TerminalClient : public QObject
{
    Q_OBJECT

public:
    // How a judge grades once every judge is ready: fixed tenths, or random
    // tenths within [min, max]. An empty plan sends no grade by itself.
    struct GradePlan
    {
        bool enabled = false;
        int accuracyMin = 0, accuracyMax = 0;
        int presentationMin = 0, presentationMax = 0;
    };

    // How a judge votes in a flag bout once every judge is ready. A terminal
    // with a vote asks for its judge number when seated; the reply's "comand"
    // 6 says the court runs flag bouts, and from then on it votes instead of grading.
    enum class Vote { None, Blue, Red, Random };

    explicit TerminalClient(const QString &name, QObject *parent = nullptr);

    QString name() const { return m_name; }
    int judgeNumber() const { return m_judgeNumber; }
    int performance() const { return m_performance; }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &socket() { return m_socket; }

    void setAutoJoin(bool on) { m_autoJoin = on; }
    void setGradePlan(const GradePlan &plan) { m_plan = plan; }
    void setCard(const QString &card) { m_card = card; }
    void setVote(Vote vote) { m_vote = vote; }
    bool flagBouts() const { return m_flags; }

    bool connectToServer(const QString &host, quint16 port, int timeoutMs = 5000);
    // Connects from this local address (e.g. 127.0.0.2: another machine on loopback).
    void setLocalAddress(const QString &address) { m_localAddress = address; }
    void disconnectFromServer();

    // Messages of the protocol; each is written in one piece.
    void announceJudge();                                              // command 0
    void announceReconnect(int judgeNumber);                           // command 60
    void announceDevice(int command);                                  // 20, 30, 40 or 50
    void askJudgeNumber();                                             // command 2 with "nomersud" 0
    void sendCardRead(const QString &card);                            // command 51: a judge's card was read
    void join(int idPerformance);                                      // command 1
    void sendGrade(int idPerformance, int accuracy, int presentation); // command 2
    void sendVote(int idPerformance, bool blue);                       // command 2, one flag
    void send(const QJsonObject &message);
    void sendRaw(const QByteArray &bytes);

    // Everything received, in order.
    const QList<QJsonObject> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Waits (running the event loop) for a received message that matches;
    // looks at messages received from index `from` on. Returns it, or {} on timeout.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs = 5000, int from = 0);
    QJsonObject waitForCommand(int command, int timeoutMs = 5000, int from = 0);

    // One readable line for a message.
    static QString describe(const QJsonObject &message);

signals:
    void messageReceived(const QJsonObject &message);
    void gradeSent(int idPerformance, int accuracy, int presentation);
    void disconnected();

private:
    void onReadyRead();
    void handle(const QJsonObject &message);
    int pick(int min, int max);

    QString m_name;
    QTcpSocket m_socket;
    QString m_localAddress;
    QByteArray m_pending;
    QList<QJsonObject> m_received;
    int m_judgeNumber = 0;
    int m_performance = 0;
    int m_joined = 0;
    bool m_autoJoin = true;
    GradePlan m_plan;
    QString m_card;
    Vote m_vote = Vote::None;
    bool m_flags = false;
};
