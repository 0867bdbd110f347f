// Transport: accepting, reading in fair slices, writing under a cap, and
// retiring the court's terminal connections.

#include "server/servertcp.h"

#include "base/settingshelper.h"
#include "server/framing.h"
#include "server/protocol.h"
#include "store/databasewatch.h"
#include "store/sqlrequest.h"

#include <QDateTime>
#include <QDebug>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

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
    // Ids of a run never meet those an earlier run left in the database (a
    // row its end could not let go): each run begins at its own second.
    nextConnectionId = 1 + int(QDateTime::currentSecsSinceEpoch() % 100000) * 10000;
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
        // Connections of an earlier run are gone: none of them holds a seat
        // any more. Done again once the database answers, if it does not now.
        socketsCleared = devices.clearSockets(settingInt("SETTINGS_KORT"));
    }
    running = true;
    if (!capsSet) {
        // Half of what the results page leaves of the open files, so the
        // database and the log always find a descriptor.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
            connectionCap = int(qBound(64L, (long(files.rlim_cur) - 512) / 2, 1024L));
        else
            connectionCap = 1024;
    }
    sweepTimer->start(qBound(50, qMin(registrationTimeoutMs, silentTimeoutMs) / 4, 1000));
    retryTimer->start(5000);
    qInfo().noquote() << QStringLiteral("ServerTCP: terminals on port %1").arg(serverPort());
}

void ServerTCP::stopServer()
{
    close();
}

void ServerTCP::setConnectionCaps(int total, int perAddress, int unregisteredPerAddress)
{
    capsSet = true;
    connectionCap = qMax(1, total);
    perAddressCap = qMax(1, perAddress);
    unregisteredCap = qMax(1, unregisteredPerAddress);
}

void ServerTCP::incomingConnection(qintptr socketDescriptor)
{
    // Looked at before a socket object is made for it: a connection turned
    // away costs the court two system calls, however often it comes.
    sockaddr_storage peerAddress{};
    socklen_t length = sizeof(peerAddress);
    QHostAddress from;
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&peerAddress), &length) == 0)
        from.setAddress(reinterpret_cast<const sockaddr *>(&peerAddress));
    const QString address = addressText(from);
    if (!admit(address)) {
        ::close(int(socketDescriptor));
        return;
    }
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
    const int id = nextConnectionId++;
    clients.insert(id, socket);
    Peer &peer = peers[socket];
    peer.id = id;
    peer.address = address;
    peer.age.start();
    peer.heard.start();
}

QPair<QString, int> ServerTCP::terminalOfDevice(int idDevice) const
{
    for (const Peer &peer : peers) {
        if (idDevice > 0 && peer.device == idDevice && !peer.closing)
            return qMakePair(peer.name, peer.id);
    }
    return {};
}

int ServerTCP::idOf(QTcpSocket *socket) const
{
    const auto peer = peers.constFind(socket);
    return peer == peers.cend() ? -1 : peer->id;
}

bool ServerTCP::admit(const QString &address)
{
    int open = 0, fromThere = 0, unregistered = 0;
    for (const Peer &peer : qAsConst(peers)) {
        if (peer.closing)
            continue;
        ++open;
        if (peer.address == address) {
            ++fromThere;
            unregistered += peer.name.isEmpty() ? 1 : 0;
        }
    }
    // A judge's machine comes back after a drop: always let in, room made
    // among the connections that hold nothing when there is none.
    if (judgeAddresses.contains(address)) {
        if (fromThere >= perAddressCap)
            evictUnseated(address);
        if (open >= connectionCap + seatedReserve)
            evictUnseated(QString());
        return true;
    }
    RefusalWindow &refusals = refusalsByAddress[address];
    const auto turnAway = [&](const QString &why) {
        if (spend(refusals.log))
            qWarning().noquote() << QStringLiteral("ServerTCP: connection from %1 refused: %2").arg(address, why);
        return false;
    };
    if (refusals.barred && refusals.since.isValid() && refusals.since.elapsed() <= refusalWindowMs)
        return turnAway(QStringLiteral("too many refused messages from that address"));
    if (fromThere >= perAddressCap)
        return turnAway(QStringLiteral("%1 connections from that address already").arg(perAddressCap));
    if (unregistered >= unregisteredCap)
        return turnAway(
            QStringLiteral("%1 connections from that address have not said what they are").arg(unregisteredCap));
    if (open >= connectionCap && !evictUnseated(QString())) {
        // Every connection holds a seat or a role, or the busiest address is this one.
        return turnAway(QStringLiteral("%1 terminal connections already").arg(connectionCap));
    }
    return true;
}

bool ServerTCP::evictUnseated(const QString &address)
{
    QString from = address;
    if (from.isEmpty()) {
        // The address holding the most connections gives one up.
        QHash<QString, int> counts;
        int most = 0;
        for (const Peer &peer : qAsConst(peers)) {
            if (peer.closing || peer.seat > 0 || peer.role > 0)
                continue;
            const int count = ++counts[peer.address];
            if (count > most) {
                most = count;
                from = peer.address;
            }
        }
    }
    // Ids grow with time: the smallest is the oldest.
    QTcpSocket *oldest = nullptr;
    int oldestId = 0;
    for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
        if (it->closing || it->seat > 0 || it->role > 0 || it->address != from)
            continue;
        if (!oldest || it->id < oldestId) {
            oldestId = it->id;
            oldest = it.key();
        }
    }
    if (!oldest)
        return false;
    closeConnection(oldest, QStringLiteral("it holds no seat and room was needed"));
    return true;
}

void ServerTCP::closeConnection(QTcpSocket *socket, const QString &why)
{
    auto peer = peers.find(socket);
    if (peer == peers.end() || peer->closing)
        return;
    peer->closing = true;
    RefusalWindow &window = refusalsByAddress[peer->address];
    if (spend(window.log))
        qWarning().noquote()
            << QStringLiteral("ServerTCP: closing connection %1 from %2 - %3").arg(peer->id).arg(peer->address, why);
    closeLater(socket);
}

void ServerTCP::countRefusal(QTcpSocket *socket)
{
    auto peer = peers.find(socket);
    if (peer == peers.end())
        return;
    RefusalWindow &window = refusalsByAddress[peer->address];
    if (!window.since.isValid() || window.since.elapsed() > refusalWindowMs) {
        window.since.start();
        window.count = 0;
        window.barred = false;
    }
    if (++window.count <= refusalsPerWindow || peer->seat > 0 || peer->role > 0)
        return;
    // A stranger that keeps sending what is refused: its connections that hold
    // nothing go, and it may not come back for a whole window from now.
    window.barred = true;
    window.since.start();
    const QString address = peer->address;
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        if (it->address == address && it->seat == 0 && it->role <= 0)
            closeConnection(it.key(), QStringLiteral("more than %1 refused messages from that address within %2 s")
                                          .arg(refusalsPerWindow)
                                          .arg(refusalWindowMs / 1000));
    }
}

bool ServerTCP::isLive(int id) const
{
    const QTcpSocket *socket = clients.value(id);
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
    auto peer = peers.find(socket);
    if (!socket || peer == peers.end())
        return;
    if (peer->closing) {
        socket->readAll(); // going: what it sends now is not read
        return;
    }
    peer->input += socket->readAll();
    if (++peer->pieces > maxPiecesPerMessage && peer->seat == 0 && peer->role <= 0) {
        closeConnection(socket, QStringLiteral("a message of it came in more than %1 pieces").arg(maxPiecesPerMessage));
        countRefusal(socket);
        return;
    }
    processInput(socket);
}

void ServerTCP::processInput(QTcpSocket *socket)
{
    for (int handled = 0;; ++handled) {
        auto peer = peers.find(socket);
        if (peer == peers.end() || peer->closing)
            return; // retired or closed while a message was handled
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
            qWarning() << "ServerTCP: closing connection" << idOf(socket)
                       << "- more than 1 MiB of input that is not a message";
            peer->input.clear();
            peer->consumed = 0;
            peer->scan = Framing::Scan();
            closeLater(socket);
            return;
        }
        const Framing::Result next = Framing::nextObject(peer->input, peer->consumed, peer->scan);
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
        peer->heard.start();
        peer->pieces = 0;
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
        qWarning() << "ServerTCP: closing connection" << idOf(socket) << "- more than 1 MiB of output it does not read";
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
    countRefusal(socket);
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

void ServerTCP::flushLog(int id, LogBudget &budget, const char *what, QtMsgType level)
{
    if (budget.silent > 0) {
        const QString line = QStringLiteral("ServerTCP: %1 more %2 from connection %3 in the last %4 s")
                                 .arg(budget.silent)
                                 .arg(QLatin1String(what))
                                 .arg(id)
                                 .arg(logIntervalMs / 1000);
        if (level == QtWarningMsg)
            qWarning().noquote() << line;
        else
            qDebug().noquote() << line;
    }
    budget = LogBudget();
}

void ServerTCP::flushLogs(Peer &peer, bool due)
{
    const auto flushes = [due](const LogBudget &budget) {
        return budget.interval.isValid() && (!due || budget.interval.elapsed() >= logIntervalMs);
    };
    if (flushes(peer.refusals))
        flushLog(peer.id, peer.refusals, "messages refused", QtWarningMsg);
    if (flushes(peer.presses))
        flushLog(peer.id, peer.presses, "button presses", QtDebugMsg);
}

void ServerTCP::sweep()
{
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        flushLogs(*it, true);
        if (it->closing)
            continue;
        if (it->name.isEmpty() && it->age.elapsed() > registrationTimeoutMs) {
            closeConnection(it.key(),
                            QStringLiteral("it did not register within %1 s").arg(registrationTimeoutMs / 1000.0));
        } else if (it->role == 0 && it->seat == 0 && it->heard.elapsed() > silentTimeoutMs) {
            // A judge terminal waiting for a seat is kept while it says
            // something now and then; a silent one holds a connection for nothing.
            closeConnection(it.key(),
                            QStringLiteral("it holds no seat and said nothing for %1 s").arg(silentTimeoutMs / 1000.0));
        }
    }
    for (auto it = refusalsByAddress.begin(); it != refusalsByAddress.end();) {
        RefusalWindow &window = *it;
        if (window.log.interval.isValid() && window.log.interval.elapsed() >= logIntervalMs) {
            if (window.log.silent > 0)
                qWarning().noquote() << QStringLiteral("ServerTCP: %1 more connections from %2 refused or closed in "
                                                       "the last %3 s")
                                            .arg(window.log.silent)
                                            .arg(it.key())
                                            .arg(logIntervalMs / 1000);
            window.log = LogBudget();
        }
        // An address is forgotten once its window is over and nothing is left to say.
        const bool over = !window.since.isValid() || window.since.elapsed() > refusalWindowMs;
        if (over && !window.log.interval.isValid())
            it = refusalsByAddress.erase(it);
        else
            ++it;
    }
    for (auto it = registrations.begin(); it != registrations.end();) {
        if (it->since.elapsed() > registrationWindowMs)
            it = registrations.erase(it);
        else
            ++it;
    }
}

void ServerTCP::SendToCLient(QJsonObject obj)
{
    const QByteArray frame = Framing::encode(obj);
    // The judges' messages (a start, the grades, a stop) go to the terminals
    // the court seated: a connection that holds no seat learns nothing of the
    // performance and costs no write. "Disconnect" goes to every terminal.
    const bool everyone = obj.value(Protocol::command).toInt(-1) == Protocol::Out::DisconnectAll;
    // A copy: a flush can find a connection gone, and its removal changes the map.
    const QMap<int, QTcpSocket *> targets = clients;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        const int id = it.key();
        if (id == timekeeperSocket || id == participantsSocket || id == mainJudgeSocket || id == addJudgesSocket)
            continue;
        const auto peer = peers.constFind(it.value());
        if (peer == peers.cend() || peer->closing || peer->role > 0 || (!everyone && peer->seat == 0))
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
    // So does the join message of a terminal seated while a performance runs.
    const int command = obj.value(Protocol::command).toInt(-1);
    if (command == Protocol::Out::AssignJudge
        || ((command == Protocol::Out::Start || command == Protocol::Out::JoinAllReady)
            && obj.value(Protocol::nomersud).toInt() > 0))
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
        flushLogs(peer);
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
                devices.removeUnseated(peer.name, key);
            const Answer<int> released = sql ? devices.release(key) : Answer<int>{0, QStringLiteral("not started")};
            int judge = released.value;
            if (!released.ok()) {
                // The seat ends now all the same (its id is never handed out
                // again); the row is let go once the database answers.
                judge = peer.seat;
                if (sql && !pendingReleases.contains(key))
                    pendingReleases << key;
                qWarning().noquote() << QStringLiteral("ServerTCP: connection %1 (%2) gone while the database does "
                                                       "not answer: judge %3 is free, the row is let go later")
                                            .arg(key)
                                            .arg(peer.name)
                                            .arg(judge);
            }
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
