#include "server/servertcp.h"

#include "app/settingshelper.h"
#include "db/sqlrequest.h"
#include "server/framing.h"

#include <QDebug>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

ServerTCP::ServerTCP(QObject *parent, quint16 port, const QHostAddress &address)
    : QTcpServer(parent)
    , port(port)
    , address(address)
{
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
    running = true;
    qWarning() << "startServer Start!";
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
    currentSocket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &ServerTCP::slotReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &ServerTCP::slotClientDisconnected);
    const int descriptor = int(socketDescriptor);
    if (QTcpSocket *old = clients.value(descriptor)) {
        old->disconnect(this);
        pendingInput.remove(old);
        old->deleteLater();
    }
    clients.insert(descriptor, socket);
}

int ServerTCP::descriptorOf(QTcpSocket *socket) const
{
    return clients.key(socket, -1);
}

int ServerTCP::settingInt(const char *key)
{
    // Settings written by the windows in this process are seen at once.
    return settings ? settings->value(QLatin1String(key)).toInt() : 0;
}

void ServerTCP::slotReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket || descriptorOf(socket) < 0)
        return;
    currentSocket = socket;
    pendingInput[socket] += socket->readAll();

    for (;;) {
        auto pending = pendingInput.find(socket);
        if (pending == pendingInput.end())
            return; // retired while a message was handled
        if (pending->size() > Framing::maxPendingInput) {
            qWarning() << "ServerTCP: closing descriptor" << descriptorOf(socket)
                       << "- more than 1 MiB of input that is not a message";
            pendingInput.erase(pending);
            socket->abort();
            return;
        }
        const Framing::Result next = Framing::nextObject(*pending);
        if (next.status == Framing::Status::NeedMore)
            return;
        buffer = pending->left(next.length);
        pending->remove(0, next.length);
        if (next.status == Framing::Status::Bad) {
            if (!buffer.trimmed().isEmpty())
                qWarning() << "ServerTCP: dropped input that is not a JSON object:"
                           << buffer.left(80);
            continue;
        }
        currentSocket = socket;
        handleMessage(socket, next.object);
    }
}

void ServerTCP::handleMessage(QTcpSocket *socket, const QJsonObject &message)
{
    const int command = message.value(QStringLiteral("command")).toInt();
    if (command > 60) {
        if (command == 100) {
            emit updatePerfomance();
        } else if (command == 300) {
            const int descriptor = int(socket->socketDescriptor());
            for (QTcpSocket *client : qAsConst(clients)) {
                if (client->socketDescriptor() == descriptor)
                    qWarning() << "SClient[i]->socketDescriptor() " << descriptor;
            }
            qWarning() << "countSocket " << countSocket;
            const int clickBtn = message.value(QStringLiteral("clickBtn")).toInt();
            if (countSocket > 1 && milliseconds == 0)
                firstClickBtn = clickBtn;
            else if (milliseconds >= 1 && milliseconds <= 999 && firstClickBtn >= 1
                     && firstClickBtn == clickBtn)
                qWarning() << "ServerTCP::slotReadyRead() clickBtn " << clickBtn;
        }
        return;
    }
    if (!sql)
        return;

    switch (command) {
    case 0:
        emit connect_judges(registerTerminal(socket, judgeRecord, message));
        break;
    case 1: {
        const int judge = message.value(QStringLiteral("judgesNum")).toInt();
        if (!judgeIsBound(socket, judge, "join"))
            return;
        emit perfomance_judges(sql->connectJudges(message));
        break;
    }
    case 2: {
        const int judge = message.value(QStringLiteral("nomersud")).toInt();
        if (judge == 0) {
            replyJudgeNumber(socket);
            return;
        }
        if (!judgeIsBound(socket, judge, "grade"))
            return;
        const QJsonValue accuracy = message.value(QStringLiteral("ocenkiT"));
        const QJsonValue presentation = message.value(QStringLiteral("ocenkiP"));
        if (!isGrade(accuracy) || !isGrade(presentation)) {
            qWarning() << "ServerTCP: grade refused, not a whole number from 0 to 100: judge"
                       << judge << "ocenkiT" << accuracy << "ocenkiP" << presentation;
            return;
        }
        sql->ocenkiAdd(message);
        emit read_ocenki();
        break;
    }
    case 20:
    case 30:
    case 40:
    case 50:
        registerDevice(socket, message, command);
        break;
    case 21:
        emit start_stop_timer();
        break;
    case 51:
        emit send_nfc_label(message);
        break;
    case 60: {
        const int id = registerTerminal(socket, judgeRecord, message);
        emit connect_judges(id);
        QJsonObject reconnect = message;
        reconnect.insert(QStringLiteral("device_socketConn"),
                         judgeRecord.value(QStringLiteral("device_socketConn")));
        emit reconnectJudges(reconnect);
        break;
    }
    default:
        break;
    }
}

int ServerTCP::registerTerminal(QTcpSocket *socket, QMap<QString, QString> &record,
                                const QJsonObject &message)
{
    record.insert(QStringLiteral("device_name"), message.value(QStringLiteral("deviceName")).toString());
    record.insert(QStringLiteral("device_socketConn"), QString::number(descriptorOf(socket)));
    return sql->addDevice(record);
}

void ServerTCP::registerDevice(QTcpSocket *socket, const QJsonObject &message, int command)
{
    const int descriptor = descriptorOf(socket);
    int id = 0;
    switch (command) {
    case 20:
        timekeeperSocket = descriptor;
        id = registerTerminal(socket, timekeeperRecord, message);
        emit connect_timekeeper(id);
        break;
    case 30:
        participantsSocket = descriptor;
        id = registerTerminal(socket, participantsRecord, message);
        emit connect_participants(id);
        break;
    case 40:
        mainJudgeSocket = descriptor;
        id = registerTerminal(socket, mainJudgeRecord, message);
        emit connect_main_judges(id);
        break;
    case 50:
        addJudgesSocket = descriptor;
        id = registerTerminal(socket, addJudgesRecord, message);
        emit connect_add_judges(id);
        return; // additional judges carry no role code
    }
    deviceRole.insert(QStringLiteral("numberJudges"), command);
    deviceRole.insert(QStringLiteral("kort"), settingInt("SETTINGS_KORT"));
    deviceRole.insert(QStringLiteral("socket"), descriptor);
    sql->updateDevice(deviceRole);
}

void ServerTCP::replyJudgeNumber(QTcpSocket *socket)
{
    QJsonObject reply;
    const int system = settingInt("SETTINGS_SYST");
    if (system == 3)
        reply.insert(QStringLiteral("comand"), 6);
    else if (system == 1 || system == 2)
        reply.insert(QStringLiteral("comand"), 2);
    // Only the asker hears the answer, and asking keeps its assignment.
    reply.insert(QStringLiteral("numSud"), sql->numSudOfSocket(descriptorOf(socket)));
    if (socket->socketDescriptor() != -1)
        socket->write(Framing::encode(reply));
    socket->flush();
}

bool ServerTCP::judgeIsBound(QTcpSocket *socket, int judge, const char *what)
{
    const int descriptor = descriptorOf(socket);
    if (judge > 0 && sql->judgeBound(descriptor, judge, settingInt("SETTINGS_KORT")))
        return true;
    qWarning() << "ServerTCP:" << what << "for judge" << judge << "from descriptor" << descriptor
               << "refused: that connection is not bound to this judge number on this court";
    return false;
}

bool ServerTCP::isGrade(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double grade = value.toDouble();
    return grade >= 0 && grade <= 100 && std::floor(grade) == grade;
}

void ServerTCP::SendToCLient(QJsonObject obj)
{
    const QByteArray frame = Framing::encode(obj);
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        const int descriptor = it.key();
        if (descriptor == timekeeperSocket || descriptor == participantsSocket
            || descriptor == mainJudgeSocket || descriptor == addJudgesSocket)
            continue;
        if (it.value()->socketDescriptor() == -1)
            continue;
        it.value()->write(frame);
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
    if (socket->socketDescriptor() != -1)
        socket->write(Framing::encode(obj));
    socket->flush();
}

void ServerTCP::slotClientDisconnected()
{
    const QList<int> keys = clients.keys();
    for (int key : keys) {
        QTcpSocket *socket = clients.value(key);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            continue;
        const int judge = sql ? sql->selNumSud(key) : 0;
        // A device's descriptor goes with it, so a later terminal that gets the
        // same number is not cut off from the judges' messages.
        for (int *device : {&timekeeperSocket, &participantsSocket, &mainJudgeSocket, &addJudgesSocket}) {
            if (*device == key)
                *device = 0;
        }
        emit sig_dickconnect(judge);
        socket->disconnect(this);
        socket->close();
        clients.remove(key);
        pendingInput.remove(socket);
        if (currentSocket == socket)
            currentSocket = nullptr;
        socket->deleteLater();
    }
}

void ServerTCP::updateTime()
{
    if (milliseconds <= 999) {
        milliseconds += 100;
        qWarning() << "ServerTCP::updateTime() milliseconds " << milliseconds;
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
