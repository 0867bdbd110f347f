/*
 * Plays a judge's terminal, or another device, over TCP with JSON messages. Incoming bytes collect
 * in a buffer, are cut into frames and reach handle(), which records each message, announces it
 * and then reacts as a terminal would: it takes its judge number, joins a performance and sends a
 * grade or a flag vote. What it sends by itself depends on the grade plan, the vote setting and
 * the auto-join switch. Tests can send messages directly as well, and wait for replies with
 * waitFor(), which searches the recorded messages.
 */
#include "tools/terminalclient.h"

#include <QJsonArray>

#include "server/framing.h"
#include "server/protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTimer>

TerminalClient::TerminalClient(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_socket(this) // moves with the terminal to another thread
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &TerminalClient::onReadyRead);
    // Passed on as this object's own signal, which waitFor() also listens to.
    connect(&m_socket, &QTcpSocket::disconnected, this, &TerminalClient::disconnected);
}

bool TerminalClient::connectToServer(const QString &host, quint16 port, int timeoutMs)
{
    // Half a message left from the previous connection would otherwise be joined to the first
    // bytes of the new one.
    m_pending.clear();
    // With a local address set, the connection must come from that address, so a failed bind gives
    // up before connecting.
    if (!m_localAddress.isEmpty() && !m_socket.bind(QHostAddress(m_localAddress)))
        return false;
    m_socket.connectToHost(host, port);
    if (!m_socket.waitForConnected(timeoutMs))
        return false;
    // Sends small messages at once instead of letting TCP collect them.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TerminalClient::disconnectFromServer()
{
    m_socket.disconnectFromHost();
    // With nothing left to write the socket may already be unconnected here, and waiting is only
    // valid while it is still closing.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(2000);
}

void TerminalClient::send(const QJsonObject &message)
{
    sendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void TerminalClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void TerminalClient::announceJudge()
{
    send({{Protocol::command, Protocol::In::RegisterJudge}, {Protocol::deviceName, m_name}});
}

void TerminalClient::announceReconnect(int judgeNumber)
{
    // The number is taken over without waiting for a reply, so later joins and grades carry it
    // straight away.
    m_judgeNumber = judgeNumber;
    send({{Protocol::command, Protocol::In::ReconnectJudge},
          {Protocol::deviceName, m_name},
          {Protocol::nomersud, judgeNumber}});
}

void TerminalClient::sendVote(int idPerformance, bool blue)
{
    // A vote travels as a grade of 1 and 0: blue is sent as 1/0, the other side as 0/1.
    sendGrade(idPerformance, blue ? 1 : 0, blue ? 0 : 1);
}

void TerminalClient::sendCardRead(const QString &card)
{
    send({{Protocol::command, Protocol::In::CardRead}, {Protocol::deviceName, m_name}, {"idLabel", card}});
}

void TerminalClient::announceDevice(int command)
{
    send({{Protocol::command, command}, {Protocol::deviceName, m_name}});
}

void TerminalClient::askJudgeNumber()
{
    // Judge number 0 turns the grade message into a question. The answer carries numSud and is
    // dealt with at the top of handle().
    send({{Protocol::command, Protocol::In::Grade}, {Protocol::nomersud, 0}});
}

void TerminalClient::join(int idPerformance)
{
    send({{Protocol::command, Protocol::In::Join},
          {Protocol::judgesNum, m_judgeNumber},
          {Protocol::idperfomance, idPerformance}});
}

void TerminalClient::sendGrade(int idPerformance, int accuracy, int presentation)
{
    send({{Protocol::command, Protocol::In::Grade},
          {Protocol::nomersud, m_judgeNumber},
          {Protocol::idvistuplenie, idPerformance},
          {Protocol::sudiKarta, m_card},
          {Protocol::ocenkiT, accuracy},
          {Protocol::ocenkiP, presentation}});
    emit gradeSent(idPerformance, accuracy, presentation);
}

void TerminalClient::onReadyRead()
{
    // TCP keeps no message borders. If one and a half messages arrive, the first is handled and
    // the half stays in the buffer until the next readyRead.
    m_pending += m_socket.readAll();
    for (;;) {
        const Framing::Result next = Framing::nextFrame(m_pending);
        if (next.status == Framing::Status::NeedMore)
            return;
        // Removed before handling, so a slot that runs the event loop and brings control back here
        // does not meet the same frame again. A frame that is neither complete nor waiting for
        // more is dropped unhandled.
        m_pending.remove(0, next.length);
        if (next.status == Framing::Status::Complete)
            handle(next.object);
    }
}

int TerminalClient::pick(int min, int max)
{
    // Both ends are included: bounded(n) gives 0 to n-1, so 30 and 35 make bounded(6), 0 to 5, and
    // a result from 30 to 35. A maximum not above the minimum gives the minimum.
    return max > min ? min + int(QRandomGenerator::global()->bounded(max - min + 1)) : min;
}

void TerminalClient::handle(const QJsonObject &message)
{
    // Recorded before the signal goes out, because waitFor() wakes on the signal and then looks in
    // this list.
    m_received.append(message);
    emit messageReceived(message);

    // The judge-number reply carries its code under "comand".
    if (message.contains(Protocol::numSud)) {
        m_judgeNumber = message.value(Protocol::numSud).toInt();
        // Decides whether later "ready" messages are answered with a vote or with a grade.
        m_flags = message.value(Protocol::comand).toInt() == Protocol::Out::Flags;
        return;
    }
    // A message without a code becomes -1 and falls to the default, where 0 could be mistaken for
    // a real command.
    switch (message.value(Protocol::command).toInt(-1)) {
    case Protocol::Out::AssignJudge:
        m_judgeNumber = message.value(QStringLiteral("nomersud")).toInt();
        if (m_vote != Vote::None)
            askJudgeNumber(); // the reply says whether the court runs flag bouts
        break;
    case Protocol::Out::Start:
        // A start goes to every terminal, also when it is the join message of
        // another judge: join each performance once, keep our own number.
        m_performance = message.value(QStringLiteral("idvist")).toInt();
        // If performance 7 is announced three times, the first start sets m_joined to 7 and the
        // other two send nothing.
        if (m_autoJoin && m_judgeNumber > 0 && m_performance > 0 && m_joined != m_performance) {
            m_joined = m_performance;
            join(m_performance);
        }
        break;
    case Protocol::Out::JoinAllReady:
        // Sent to this terminal alone: every judge is ready, grade at once.
        m_performance = message.value(QStringLiteral("idvist")).toInt();
        m_judgeNumber = message.value(QStringLiteral("nomersud")).toInt();
        // Joins even if it has joined before, unlike the start above. Noting the performance keeps
        // a later start for it from causing one more join.
        if (m_autoJoin && m_judgeNumber > 0 && m_performance > 0) {
            m_joined = m_performance;
            join(m_performance);
        }
        // A vote goes before the grade plan, but only after the court has said that it runs flag
        // bouts. A terminal with neither just joins.
        if (m_flags && m_vote != Vote::None && m_judgeNumber > 0)
            sendVote(m_performance, m_vote == Vote::Blue || (m_vote == Vote::Random && pick(0, 1) == 1));
        else if (m_plan.enabled && m_judgeNumber > 0)
            sendGrade(m_performance, pick(m_plan.accuracyMin, m_plan.accuracyMax),
                      pick(m_plan.presentationMin, m_plan.presentationMax));
        break;
    case Protocol::Out::AllReady:
        // This message is not asked for a performance: the number comes from the last start or
        // join. After a stop it is 0, so nothing is sent.
        if (m_flags && m_vote != Vote::None && m_judgeNumber > 0 && m_performance > 0) {
            sendVote(m_performance, m_vote == Vote::Blue || (m_vote == Vote::Random && pick(0, 1) == 1));
            break;
        }
        if (m_plan.enabled && m_judgeNumber > 0 && m_performance > 0)
            sendGrade(m_performance, pick(m_plan.accuracyMin, m_plan.accuracyMax),
                      pick(m_plan.presentationMin, m_plan.presentationMax));
        break;
    case Protocol::Out::Stop:
        m_performance = 0;
        // Forgotten as well, so the same performance can be joined again when it is started anew.
        m_joined = 0;
        break;
    case Protocol::Out::DisconnectAll:
        m_socket.disconnectFromHost();
        break;
    default:
        break;
    }
}

QJsonObject TerminalClient::waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs, int from)
{
    QElapsedTimer clock;
    clock.start();
    // Goes on from where the last pass ended, so no message is tested twice. `from` lets a caller
    // leave out messages received before its own action.
    int checked = from;
    for (;;) {
        for (; checked < m_received.size(); ++checked) {
            if (match(m_received.at(checked)))
                return m_received.at(checked);
        }
        // The limit covers the whole wait and not each message: with 5000 ms allowed and 1200
        // gone, the next sleep lasts at most 3800.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return {};
        // Sleep in the event loop until a message arrives or the time is up.
        QEventLoop loop;
        // The three connections only wake the loop. After a disconnect the list is searched once
        // more and the wait goes on until its time is up. Each pass has its own loop, and the
        // connections end with it.
        connect(this, &TerminalClient::messageReceived, &loop, &QEventLoop::quit);
        connect(this, &TerminalClient::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QJsonObject TerminalClient::waitForCommand(int command, int timeoutMs, int from)
{
    return waitFor([command](const QJsonObject &m) { return m.value(Protocol::command).toInt(-1) == command; },
                   timeoutMs, from);
}

QString TerminalClient::describe(const QJsonObject &message)
{
    const QString compact = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    // Tested first, as in handle(), because this reply is recognised by its key and not by a
    // command code.
    if (message.contains(QStringLiteral("numSud")))
        return QStringLiteral("judge number %1  %2").arg(message.value("numSud").toInt()).arg(compact);
    const int command = message.value(Protocol::command).toInt(-1);
    QString what;
    switch (command) {
    case Protocol::Out::AssignJudge:
        what = QStringLiteral("judge number assigned: %1").arg(message.value("nomersud").toInt());
        break;
    case Protocol::Out::Start:
    case Protocol::Out::JoinAllReady:
        // The call with three strings fills %1 to %3 together, then each number takes the lowest
        // place left, so the order of these calls must follow the text.
        what = QStringLiteral("%1 %2 (%3, round %4, form %5/%6) performance %7")
                   .arg(command == Protocol::Out::Start ? "start" : "join", message.value("sportsmen").toString(),
                        message.value("kategoria").toString())
                   .arg(message.value("krugNomer").toInt())
                   .arg(message.value("pokaz").toInt())
                   .arg(message.value("kolPhum").toInt())
                   .arg(message.value("idvist").toInt());
        break;
    case Protocol::Out::AllReady:
        what = QStringLiteral("all judges ready");
        break;
    case Protocol::Out::GradesEcho:
        what = QStringLiteral("grades stored: %1").arg(message.value("ocenkiCount").toInt());
        break;
    case Protocol::Out::Stop:
        what = QStringLiteral("performance %1 stopped").arg(message.value("idvitup").toInt());
        break;
    case Protocol::Out::CancelJudge:
        what = QStringLiteral("grades of judge %1 cancelled").arg(message.value("delNomerSud").toInt());
        break;
    case Protocol::Out::MainJudgeTimer:
        what = QStringLiteral("countdown started or switched (main judge)");
        break;
    case Protocol::Out::ParticipantsList:
        what = QStringLiteral("participants of %1: %2")
                   .arg(message.value("categoria").toString())
                   .arg(message.value("participants").toArray().size());
        break;
    case Protocol::Out::ParticipantsNext:
        what = QStringLiteral("now performing: number %1").arg(message.value("nomer").toInt());
        break;
    case Protocol::Out::WriteCard:
        what = QStringLiteral("write card for %1").arg(message.value("fioJudgesLabel").toString());
        break;
    case Protocol::Out::JudgeSaved:
        what = QStringLiteral("judge saved: %1 (id %2, card %3)")
                   .arg(message.value("fioLabel").toString())
                   .arg(message.value("idSudi").toInt())
                   .arg(message.value("idNFC").toString());
        break;
    case Protocol::Out::DisconnectAll:
        what = QStringLiteral("disconnect");
        break;
    default:
        // A code not listed above is shown by its number, and a message without one as -1. The
        // full JSON is added below in both cases.
        what = QStringLiteral("command %1").arg(command);
        break;
    }
    return what + QStringLiteral("  ") + compact;
}
