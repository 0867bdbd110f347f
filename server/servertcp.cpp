// Transport: accepting, reading in fair slices, writing under a cap, and
// retiring the court's terminal connections.

#include "server/servertcp.h"

#include "app/settingshelper.h"
#include "db/databasewatch.h"
#include "db/sqlrequest.h"
#include "server/framing.h"
#include "server/protocol.h"

#include <QDebug>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Refusals and button presses of one connection logged in full per interval;
// the rest are counted.
constexpr int logLinesPerInterval = 5;
constexpr int logIntervalMs = 10000;

// Closes a connection once the current handler has returned, so no list the
// server is walking changes under it.
void closeLater(QTcpSocket *socket)
{
    QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
}
} // namespace

ServerTCP::ServerTCP(QObject *parent, quint16 port, const QHostAddress &address)
    : QTcpServer(parent)
    , port(port)
    , address(address)
    , sweepTimer(new QTimer(this))
    , retryTimer(new QTimer(this))
    , watch(new DatabaseWatch(this))
{
    connect(sweepTimer, &QTimer::timeout, this, &ServerTCP::sweep);
    connect(retryTimer, &QTimer::timeout, watch, &DatabaseWatch::check);
    connect(watch, &DatabaseWatch::checked, this, &ServerTCP::onDatabaseChecked);
}

ServerTCP::~ServerTCP()
{
    for (QTcpSocket *socket : qAsConst(clients)) {
        socket->disconnect(this);
        delete socket;
    }
    delete sql;
    delete settings;
}

void ServerTCP::startServer()
{
    if (!listen(address, port)) {
        qWarning() << "startServer Error!!!";
        return;
    }
    delete sql;
    sql = new SqlRequest;
    delete settings;
    settings = new QSettings(QString::fromLatin1(SettingsHelper::organisationName),
                             QString::fromLatin1(SettingsHelper::applicationName));
    if (!running) {
        // Connections of an earlier run are gone: a descriptor the system hands
        // out again must not inherit a judge's seat.
        sql->clearSockets(settingInt("SETTINGS_KORT"));
    }
    running = true;
    sweepTimer->start(qBound(50, registrationTimeoutMs / 4, 1000));
    retryTimer->start(5000);
    qInfo().noquote() << QStringLiteral("ServerTCP: terminals on port %1").arg(serverPort());
}

void ServerTCP::stopServer()
{
    close();
}

void ServerTCP::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Small frames go out at once: without this, an echo written right after
    // another waits for the terminal's delayed acknowledgement (tens of ms).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A terminal that vanished without closing (power, Wi-Fi) is noticed.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    currentSocket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &ServerTCP::slotReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &ServerTCP::slotClientDisconnected);
    const int descriptor = int(socketDescriptor);
    if (QTcpSocket *old = clients.value(descriptor)) {
        old->disconnect(this);
        peers.remove(old);
        old->deleteLater();
    }
    clients.insert(descriptor, socket);
    peers[socket].age.start();
}

int ServerTCP::descriptorOf(QTcpSocket *socket) const
{
    return clients.key(socket, -1);
}

bool ServerTCP::isLive(int descriptor) const
{
    const QTcpSocket *socket = clients.value(descriptor);
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

int ServerTCP::settingInt(const char *key)
{
    // Settings written by the windows in this process are seen at once.
    return settings ? settings->value(QLatin1String(key)).toInt() : 0;
}

void ServerTCP::slotReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket || !peers.contains(socket))
        return;
    peers[socket].input += socket->readAll();
    processInput(socket);
}

void ServerTCP::processInput(QTcpSocket *socket)
{
    for (int handled = 0;; ++handled) {
        auto peer = peers.find(socket);
        if (peer == peers.end())
            return; // retired while a message was handled
        if (handled == messagesPerTurn) {
            // The others get their turn first; this connection goes on after them.
            if (!peer->scheduled) {
                peer->scheduled = true;
                QPointer<QTcpSocket> later(socket);
                QTimer::singleShot(0, this, [this, later] {
                    if (!later || !peers.contains(later))
                        return;
                    peers[later].scheduled = false;
                    processInput(later);
                });
            }
            break;
        }
        if (peer->input.size() - peer->consumed > Framing::maxPendingInput) {
            qWarning() << "ServerTCP: closing descriptor" << descriptorOf(socket)
                       << "- more than 1 MiB of input that is not a message";
            peer->input.clear();
            peer->consumed = 0;
            closeLater(socket);
            return;
        }
        const Framing::Result next = Framing::nextObject(peer->input, peer->consumed);
        if (next.status == Framing::Status::NeedMore)
            break;
        buffer = peer->input.mid(peer->consumed, next.length);
        peer->consumed += next.length;
        if (next.status == Framing::Status::Bad) {
            if (!buffer.trimmed().isEmpty())
                refuse(socket, QStringLiteral("ServerTCP: dropped input that is not a JSON object: ")
                                   + QString::fromUtf8(buffer.left(80)));
            continue;
        }
        currentSocket = socket;
        handleMessage(socket, next.object);
    }
    // Handled bytes are dropped once per slice, not once per message.
    auto peer = peers.find(socket);
    if (peer != peers.end() && peer->consumed > 0) {
        peer->input.remove(0, peer->consumed);
        peer->consumed = 0;
    }
}

bool ServerTCP::write(QTcpSocket *socket, const QByteArray &frame)
{
    if (!socket || socket->socketDescriptor() == -1 || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket->bytesToWrite() + frame.size() > maxUnsentOutput) {
        qWarning() << "ServerTCP: closing descriptor" << descriptorOf(socket)
                   << "- more than 1 MiB of output it does not read";
        closeLater(socket);
        return false;
    }
    socket->write(frame);
    return true;
}

void ServerTCP::refuse(QTcpSocket *socket, const QString &why)
{
    auto peer = peers.find(socket);
    if (peer == peers.end() || spend(peer->refusals))
        qWarning().noquote() << why;
}

bool ServerTCP::spend(LogBudget &budget)
{
    if (!budget.interval.isValid())
        budget.interval.start();
    if (budget.logged < logLinesPerInterval) {
        ++budget.logged;
        return true;
    }
    ++budget.silent;
    return false;
}

void ServerTCP::flushLog(QTcpSocket *socket, LogBudget &budget, const char *what, QtMsgType level)
{
    if (budget.silent > 0) {
        const QString line = QStringLiteral("ServerTCP: %1 more %2 from descriptor %3 in the last %4 s")
                                 .arg(budget.silent)
                                 .arg(QLatin1String(what))
                                 .arg(descriptorOf(socket))
                                 .arg(logIntervalMs / 1000);
        if (level == QtWarningMsg)
            qWarning().noquote() << line;
        else
            qDebug().noquote() << line;
    }
    budget = LogBudget();
}

void ServerTCP::flushLogs(QTcpSocket *socket, Peer &peer, bool due)
{
    const auto flushes = [due](const LogBudget &budget) {
        return budget.interval.isValid() && (!due || budget.interval.elapsed() >= logIntervalMs);
    };
    if (flushes(peer.refusals))
        flushLog(socket, peer.refusals, "messages refused", QtWarningMsg);
    if (flushes(peer.presses))
        flushLog(socket, peer.presses, "button presses", QtDebugMsg);
}

void ServerTCP::sweep()
{
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        flushLogs(it.key(), *it, true);
        if (it->name.isEmpty() && it->age.isValid() && it->age.elapsed() > registrationTimeoutMs) {
            qWarning() << "ServerTCP: closing descriptor" << descriptorOf(it.key()) << "- it did not register within"
                       << registrationTimeoutMs / 1000.0 << "s";
            it->age.invalidate();
            closeLater(it.key());
        }
    }
}

void ServerTCP::SendToCLient(QJsonObject obj)
{
    const QByteArray frame = Framing::encode(obj);
    // A copy: a flush can find a connection gone, and its removal changes the map.
    const QMap<int, QTcpSocket *> targets = clients;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        const int descriptor = it.key();
        if (descriptor == timekeeperSocket || descriptor == participantsSocket || descriptor == mainJudgeSocket
            || descriptor == addJudgesSocket)
            continue;
        // On the wire now, not after whatever the window does with the same news.
        if (write(it.value(), frame))
            it.value()->flush();
    }
}

void ServerTCP::SendToDevice(QJsonObject obj)
{
    const QJsonValue target = obj.value(QStringLiteral("socket"));
    if (target.isUndefined() || target.isNull())
        return;
    QTcpSocket *socket = clients.value(target.toInt());
    if (!socket)
        return;
    // The court seats a terminal by telling it its number: from then on the
    // server knows the seat without asking the database.
    if (obj.value(Protocol::command).toInt(-1) == Protocol::Out::AssignJudge)
        noteSeat(socket, obj.value(Protocol::nomersud).toInt());
    if (write(socket, Framing::encode(obj)))
        socket->flush();
}

void ServerTCP::slotClientDisconnected()
{
    const QList<int> keys = clients.keys();
    for (int key : keys) {
        QTcpSocket *socket = clients.value(key);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            continue;
        Peer peer = peers.take(socket);
        flushLogs(socket, peer);
        // A device's descriptor goes with it, so a later terminal that gets the
        // same number is not cut off from the judges' messages.
        for (int *device : {&timekeeperSocket, &participantsSocket, &mainJudgeSocket, &addJudgesSocket}) {
            if (*device == key)
                *device = 0;
        }
        // A connection replaced by the same terminal's newer one holds nothing
        // any more: its end releases nothing.
        if (!peer.superseded) {
            // A judge terminal that never held a seat leaves no row behind.
            if (sql && !peer.name.isEmpty() && peer.role <= 0 && peer.seat == 0)
                sql->removeUnseatedDevice(peer.name, key);
            const int judge = sql ? sql->selNumSud(key) : 0;
            emit sig_dickconnect(judge);
            if (!peer.name.isEmpty())
                emit terminalLeft(peer.name, key);
        }
        socket->disconnect(this);
        socket->close();
        clients.remove(key);
        if (currentSocket == socket)
            currentSocket = nullptr;
        socket->deleteLater();
    }
}

void ServerTCP::updateTime()
{
    if (milliseconds <= 999) {
        milliseconds += 100;
        qDebug() << "ServerTCP::updateTime() milliseconds " << milliseconds;
        return;
    }
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    milliseconds = 0;
    countSocket = 0;
    firstClickBtn = 0;
}
