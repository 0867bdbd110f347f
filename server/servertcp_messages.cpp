// The terminal protocol: registration and judge seats, joins and grades, and
// the grades kept while the database does not answer.

#include "server/servertcp.h"

#include "server/framing.h"
#include "server/protocol.h"
#include "store/database.h"
#include "store/sqlrequest.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// How often the database is looked at: answering, and while it does not.
constexpr int checkWhileAnsweringMs = 5000;
constexpr int checkWhileSilentMs = 2000;
// A whole day of grades of a court is far below this.
constexpr int maxWaitingGrades = 20000;
// A judge gives one grade per form; a seat's share of the queue is far above that.
constexpr int maxWaitingPerSeat = 64;
} // namespace

void ServerTCP::handleMessage(QTcpSocket *socket, const QJsonObject &message)
{
    using Handler = void (ServerTCP::*)(QTcpSocket *, const QJsonObject &);
    using namespace Protocol::In;
    static const QHash<int, Handler> handlers{
        {RegisterJudge, &ServerTCP::registerJudge},
        {Join, &ServerTCP::onJoin},
        {Grade, &ServerTCP::onGrade},
        {RegisterTimer, &ServerTCP::onRegisterTimer},
        {TimerButton, &ServerTCP::onTimerButton},
        {RegisterParticipants, &ServerTCP::onRegisterParticipants},
        {RegisterMainJudge, &ServerTCP::onRegisterMainJudge},
        {RegisterCardTerminal, &ServerTCP::onRegisterCardTerminal},
        {CardRead, &ServerTCP::onCardRead},
        {ReconnectJudge, &ServerTCP::reconnectJudge},
        {RefreshPerformance, &ServerTCP::onRefreshPerformance},
        {ButtonPress, &ServerTCP::onButtonPress},
    };
    const Handler handler = handlers.value(message.value(Protocol::command).toInt(), nullptr);
    // Every command but these two needs the database; unknown ones are ignored.
    if (!handler || (!sql && handler != &ServerTCP::onRefreshPerformance && handler != &ServerTCP::onButtonPress))
        return;
    (this->*handler)(socket, message);
}

void ServerTCP::onRefreshPerformance(QTcpSocket *, const QJsonObject &)
{
    emit updatePerfomance();
}

void ServerTCP::onButtonPress(QTcpSocket *socket, const QJsonObject &message)
{
    // A terminal may send presses as fast as the network carries them: the
    // log gets a few per interval and a count, not a line per press.
    auto peer = peers.find(socket);
    const bool logged = peer == peers.end() || spend(peer->presses);
    const int clickBtn = message.value(Protocol::clickBtn).toInt();
    if (logged)
        qDebug().noquote() << QStringLiteral("ServerTCP: button %1 pressed on connection %2 (press counter %3)")
                                  .arg(clickBtn)
                                  .arg(idOf(socket))
                                  .arg(countSocket);
    if (countSocket > 1 && milliseconds == 0)
        firstClickBtn = clickBtn;
    else if (milliseconds >= 1 && milliseconds <= 999 && firstClickBtn >= 1 && firstClickBtn == clickBtn && logged)
        qDebug() << "ServerTCP::slotReadyRead() clickBtn " << clickBtn;
}

void ServerTCP::onJoin(QTcpSocket *socket, const QJsonObject &message)
{
    const int judge = message.value(Protocol::judgesNum).toInt();
    if (!holdsSeat(socket, judge, "join") || !judgeIsBound(socket, judge, "join"))
        return;
    // Joining deletes the judge's grade of that performance: only the
    // running one may be joined.
    const int performance = message.value(Protocol::idperfomance).toInt();
    if (!sql->performanceRunning(performance)) {
        refuse(socket, QStringLiteral("ServerTCP: join of judge %1 for performance %2 refused: it is not "
                                      "the running performance")
                           .arg(judge)
                           .arg(performance));
        return;
    }
    // A flag stays raised when its judge joins the bout again (a terminal
    // back after a drop): the vote it gave still counts.
    const Answer<QList<int>> ready
        = devices.join(performance, message.value(Protocol::judgesNum).toInt(), settingInt("SETTINGS_SYST") == 3);
    if (ready.ok() && !ready.value.isEmpty())
        emit perfomance_judges(ready.value);
}

void ServerTCP::onGrade(QTcpSocket *socket, const QJsonObject &message)
{
    const int judge = message.value(Protocol::nomersud).toInt();
    if (judge == 0) {
        replyJudgeNumber(socket);
        return;
    }
    const QJsonValue accuracy = message.value(Protocol::ocenkiT);
    const QJsonValue presentation = message.value(Protocol::ocenkiP);
    if (!isGrade(accuracy) || !isGrade(presentation)) {
        refuse(socket, QStringLiteral("ServerTCP: grade refused, not a whole number from 0 to 100: judge %1 "
                                      "ocenkiT %2 ocenkiP %3")
                           .arg(judge)
                           .arg(accuracy.toVariant().toString(), presentation.toVariant().toString()));
        return;
    }
    // A flag bout's vote is one flag: blue (ocenkiT 1) or red (ocenkiP 1).
    if (settingInt("SETTINGS_SYST") == 3 && accuracy.toInt() + presentation.toInt() != 1) {
        refuse(socket, QStringLiteral("ServerTCP: flag vote of judge %1 refused: one flag, blue or red, not "
                                      "ocenkiT %2 ocenkiP %3")
                           .arg(judge)
                           .arg(accuracy.toInt())
                           .arg(presentation.toInt()));
        return;
    }
    // A connection not even registered holds no seat either.
    if (!holdsSeat(socket, judge, "grade"))
        return;
    const int id = idOf(socket);
    // Grades keep their order: while some wait, a new one waits behind them.
    const Stored stored = gradeQueue.isEmpty() && databaseAnswering ? storeGrade(socket, id, message) : Stored::Later;
    if (stored == Stored::Yes) {
        emit read_ocenki();
    } else if (stored == Stored::Later && mayWait(socket, judge)) {
        gradeQueue.append({message, id});
        qWarning().noquote() << QStringLiteral("ServerTCP: grade of judge %1 for performance %2 kept until the "
                                               "database answers (%3 waiting)")
                                    .arg(judge)
                                    .arg(message.value(Protocol::idvistuplenie).toInt())
                                    .arg(gradeQueue.size());
        setDatabaseAnswering(false, storeError);
    }
}

void ServerTCP::onTimerButton(QTcpSocket *, const QJsonObject &)
{
    emit start_stop_timer();
}

void ServerTCP::onCardRead(QTcpSocket *socket, const QJsonObject &message)
{
    // Only the registered card terminal reads cards into the register.
    const int connection = idOf(socket);
    if (addJudgesSocket == 0 || connection != addJudgesSocket) {
        refuse(socket, QStringLiteral("ServerTCP: card read from connection %1 refused: it is not the card terminal")
                           .arg(connection));
        return;
    }
    emit send_nfc_label(message);
}

void ServerTCP::onRegisterTimer(QTcpSocket *socket, const QJsonObject &message)
{
    registerDevice(socket, message, Protocol::In::RegisterTimer);
}

void ServerTCP::onRegisterParticipants(QTcpSocket *socket, const QJsonObject &message)
{
    registerDevice(socket, message, Protocol::In::RegisterParticipants);
}

void ServerTCP::onRegisterMainJudge(QTcpSocket *socket, const QJsonObject &message)
{
    registerDevice(socket, message, Protocol::In::RegisterMainJudge);
}

void ServerTCP::onRegisterCardTerminal(QTcpSocket *socket, const QJsonObject &message)
{
    registerDevice(socket, message, Protocol::In::RegisterCardTerminal);
}

bool ServerTCP::mayRegister(QTcpSocket *socket, const QJsonObject &message)
{
    // Counted before anything else is looked at: a refused registration costs
    // the court no statement.
    const QString address = addressOf(socket);
    RegistrationWindow &window = registrations[address];
    if (!window.since.isValid() || window.since.elapsed() > registrationWindowMs) {
        window.since.start();
        window.count = 0;
    }
    if (++window.count > registrationsPerWindow) {
        refuse(socket, QStringLiteral("ServerTCP: registration of %1 from %2 refused: more than %3 registrations from "
                                      "that address within %4 s")
                           .arg(message.value(Protocol::deviceName).toString().left(255), address)
                           .arg(registrationsPerWindow)
                           .arg(registrationWindowMs / 1000));
        return false;
    }
    // A registration costs the database a few statements: strangers from many
    // addresses share a budget a second. A machine that seated a judge is not
    // held to it, so judges come back after a drop whatever else arrives, nor
    // is a machine's first registration in the window, so a new terminal is
    // listed however busy the others keep the budget.
    if (judgeAddresses.contains(address) || window.count == 1)
        return true;
    if (!registrationBudget.isValid()) {
        registrationBudget.start();
        registrationTokens = registrationBurst;
    }
    registrationTokens = qMin(double(registrationBurst),
                              registrationTokens + registrationBudget.restart() * registrationsPerSecond / 1000.0);
    if (registrationTokens >= 1) {
        registrationTokens -= 1;
        return true;
    }
    refuse(socket, QStringLiteral("ServerTCP: registration of %1 from %2 refused: more than %3 new terminals a "
                                  "second from machines that seated no judge")
                       .arg(message.value(Protocol::deviceName).toString().left(255), address)
                       .arg(registrationsPerSecond));
    return false;
}

int ServerTCP::registerTerminal(QTcpSocket *socket, const QJsonObject &message)
{
    int known = -1;
    const QString name = withOwnName(socket, message, &known);
    const QString address = addressOf(socket);
    const int connection = idOf(socket);
    // One connection is one terminal: registering under another name replaces
    // its earlier name, which goes from the pending list and, never seated,
    // from the devices.
    const Peer before = peers.value(socket);
    if (!before.name.isEmpty() && before.name != name) {
        if (before.seat == 0)
            devices.removeUnseated(before.name, connection);
        emit terminalLeft(before.name, connection);
    }
    // A session the driver opened again needs its 4-byte text back, which
    // only a name beyond the basic plane (an emoji) needs.
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); }))
        Database::answers();
    const Answer<int> enrolled = devices.enroll(name, connection, address, known);
    const int id = enrolled.value;
    if (id > 0 && peers.contains(socket)) {
        peers[socket].name = name;
        peers[socket].device = id;
    } else if (id <= 0)
        qWarning().noquote() << "ServerTCP: terminal" << name << "could not be registered:" << enrolled.error;
    return id;
}

QString ServerTCP::withOwnName(QTcpSocket *socket, const QJsonObject &message, int *known)
{
    const int connection = idOf(socket);
    const QString name = message.value(QStringLiteral("deviceName")).toString().left(255);
    const Answer<Device> row = devices.byName(name);
    // The row found is the one registering goes on with: no second look.
    *known = row.ok() ? row.value.id : -1;
    const int holder = row.value.id > 0 ? row.value.socket : -1;
    if (holder != connection && isLive(holder)) {
        *known = -1;
        // The name belongs to a terminal that is still here: it keeps its row,
        // its seat or its role, and the newcomer gets a row of its own under a
        // name the secretary can tell apart.
        const QString apart = QStringLiteral("%1 (%2)").arg(name).arg(connection);
        qWarning().noquote() << "ServerTCP: a second terminal calls itself" << name << "- listed as" << apart;
        return apart;
    }
    return name;
}

void ServerTCP::registerJudge(QTcpSocket *socket, const QJsonObject &message)
{
    if (!mayRegister(socket, message))
        return;
    const int id = registerJudgeTerminal(socket, message);
    if (id > 0)
        emit connect_judges(id);
}

int ServerTCP::registerJudgeTerminal(QTcpSocket *socket, const QJsonObject &message)
{
    if (peers.contains(socket) && peers.value(socket).role > 0) {
        refuse(socket, QStringLiteral("ServerTCP: connection %1 is a device (%2): it cannot become a judge terminal")
                           .arg(idOf(socket))
                           .arg(peers.value(socket).role));
        return 0;
    }
    const int id = registerTerminal(socket, message);
    if (id > 0 && peers.contains(socket))
        peers[socket].role = 0;
    return qMax(id, 0);
}

void ServerTCP::reconnectJudge(QTcpSocket *socket, const QJsonObject &message)
{
    const int connection = idOf(socket);
    const QString name = message.value(QStringLiteral("deviceName")).toString().left(255);
    const int judge = message.value(QStringLiteral("nomersud")).toInt();
    const QString address = addressOf(socket);
    if (peers.value(socket).role > 0) {
        refuse(socket, QStringLiteral("ServerTCP: connection %1 is a device (%2): it cannot take a judge's seat")
                           .arg(connection)
                           .arg(peers.value(socket).role));
        return;
    }
    if (!mayRegister(socket, message))
        return;
    const int judges = settingInt("SETTINGS_KSUD");
    const DeviceRepository::Restored restored
        = judge <= judges ? devices.restore(name, address, connection, judge, settingInt("SETTINGS_KORT"))
                          : DeviceRepository::Restored();
    const int id = restored.id;
    const int previous = restored.previousSocket;
    if (id == 0) {
        // Only the terminal that held that seat on this court, from the
        // address it was seated from, gets it back by itself: anyone else (the
        // terminal on another machine, or a stranger using its name) is a new
        // terminal for the secretary, who may give it the seat it asks for.
        // Nothing is taken from the seat's holder meanwhile.
        const int pendingId = registerJudgeTerminal(socket, message);
        if (pendingId == 0)
            return;
        if (judge >= 1 && judge <= judges) {
            qWarning().noquote() << "ServerTCP:" << name << "from" << address << "asks for judge number" << judge
                                 << "it did not hold on this court from there: listed as pending with that request";
            emit judgeSeatAsked(pendingId, judge, address);
        } else {
            qWarning().noquote() << "ServerTCP:" << name << "from" << address << "asks for judge number" << judge
                                 << "which this court does not have: listed as pending";
            emit connect_judges(pendingId);
        }
        return;
    }
    peers[socket].name = name;
    peers[socket].device = id;
    peers[socket].role = 0;
    noteSeat(socket, judge);
    if (previous != connection && isLive(previous)) {
        // Roaming: the terminal is back on a new connection before its old one
        // was noticed gone. The new one takes the seat; the old one is closed.
        QTcpSocket *old = clients.value(previous);
        peers[old].superseded = true;
        qWarning() << "ServerTCP:" << name << "came back on connection" << connection << "- its older connection"
                   << previous << "is closed";
        QMetaObject::invokeMethod(old, &QTcpSocket::abort, Qt::QueuedConnection);
    }
    // A flag judge must know it judges flags before it is brought into the
    // running bout: it hears what it would have heard asking for its number.
    if (settingInt("SETTINGS_SYST") == 3)
        replyJudgeNumber(socket);
    emit connect_judges(id);
    QJsonObject reconnect = message;
    reconnect.insert(QStringLiteral("device_socketConn"), QString::number(connection));
    emit reconnectJudges(reconnect);
}

void ServerTCP::reannounceTerminals()
{
    if (!sql)
        return;
    const int court = settingInt("SETTINGS_KORT");
    const int judges = settingInt("SETTINGS_KSUD");
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        const int connection = it.key();
        if (!isLive(connection) || peers.value(it.value()).name.isEmpty() || connection == timekeeperSocket
            || connection == participantsSocket || connection == mainJudgeSocket || connection == addJudgesSocket)
            continue;
        const Device device = devices.ofSocket(connection).value;
        const int id = device.id;
        const int judge = device.judge;
        if (id == 0)
            continue;
        emit connect_judges(id);
        if (judge >= 1 && judge <= judges && device.court == court) {
            noteSeat(it.value(), judge);
            emit reconnectJudges({{Protocol::command, Protocol::In::ReconnectJudge},
                                  {"deviceName", device.name},
                                  {"nomersud", judge},
                                  {"device_socketConn", QString::number(connection)}});
        } else if (judge != 0) {
            devices.setSeat(connection, 0, 0);
            peers[it.value()].seat = 0; // pending again: it hears the judges' messages no more
        }
    }
}

void ServerTCP::registerDevice(QTcpSocket *socket, const QJsonObject &message, int command)
{
    if (!mayRegister(socket, message))
        return;
    const int connection = idOf(socket);
    int *holder = command == Protocol::In::RegisterTimer          ? &timekeeperSocket
                  : command == Protocol::In::RegisterParticipants ? &participantsSocket
                  : command == Protocol::In::RegisterMainJudge    ? &mainJudgeSocket
                                                                  : &addJudgesSocket;
    const int role = peers.value(socket).role;
    if (role == 0 || (role > 0 && role != command)) {
        // A judge terminal stays a judge terminal, a device what it announced first.
        refuse(socket,
               QStringLiteral("ServerTCP: connection %1 announces itself as device %2 but is %3: refused")
                   .arg(connection)
                   .arg(command)
                   .arg(role == 0 ? QStringLiteral("a judge terminal") : QStringLiteral("device %1").arg(role)));
        return;
    }
    if (*holder != 0 && *holder != connection && isLive(*holder)) {
        QTcpSocket *old = clients.value(*holder);
        if (addressOf(old) != addressOf(socket)) {
            // The role belongs to a device that is still here, on another machine.
            refuse(socket, QStringLiteral("ServerTCP: connection %1 announces itself as device %2, which connection "
                                          "%3 is: refused")
                               .arg(connection)
                               .arg(command)
                               .arg(*holder));
            return;
        }
        // The same machine on a new connection: the device came back before its
        // old connection was noticed gone. The old one is closed.
        peers[old].superseded = true;
        QMetaObject::invokeMethod(old, &QTcpSocket::abort, Qt::QueuedConnection);
    }
    const int id = registerTerminal(socket, message);
    if (id <= 0)
        return;
    *holder = connection;
    if (peers.contains(socket))
        peers[socket].role = command;
    switch (command) {
    case Protocol::In::RegisterTimer:
        emit connect_timekeeper(id);
        break;
    case Protocol::In::RegisterParticipants:
        emit connect_participants(id);
        break;
    case Protocol::In::RegisterMainJudge:
        emit connect_main_judges(id);
        break;
    case Protocol::In::RegisterCardTerminal:
        emit connect_add_judges(id);
        return; // additional judges carry no role code
    }
    devices.setSeat(connection, command, settingInt("SETTINGS_KORT"));
}

void ServerTCP::replyJudgeNumber(QTcpSocket *socket)
{
    QJsonObject reply;
    const int system = settingInt("SETTINGS_SYST");
    if (system == 3)
        reply.insert(Protocol::comand, Protocol::Out::Flags);
    else if (system == 1 || system == 2)
        reply.insert(Protocol::comand, Protocol::Out::Grades);
    // Only the asker hears the answer, and asking keeps its assignment. The
    // court knows its seats: a question costs no statement.
    const auto peer = peers.constFind(socket);
    reply.insert(QStringLiteral("numSud"), peer == peers.cend() ? 0 : peer->seat);
    if (write(socket, Framing::encode(reply)))
        socket->flush();
}

bool ServerTCP::holdsSeat(QTcpSocket *socket, int judge, const char *what)
{
    const auto peer = peers.constFind(socket);
    if (judge > 0 && peer != peers.cend() && peer->seat == judge)
        return true;
    refuse(socket, QStringLiteral("ServerTCP: %1 for judge %2 from connection %3 refused: that connection holds no "
                                  "seat of this judge number")
                       .arg(QLatin1String(what))
                       .arg(judge)
                       .arg(idOf(socket)));
    return false;
}

bool ServerTCP::judgeIsBound(QTcpSocket *socket, int judge, const char *what)
{
    const int connection = idOf(socket);
    if (judge > 0 && devices.holds(connection, judge, settingInt("SETTINGS_KORT")).value)
        return true;
    refuse(socket, QStringLiteral("ServerTCP: %1 for judge %2 from connection %3 refused: that connection is not "
                                  "bound to this judge number on this court")
                       .arg(QLatin1String(what))
                       .arg(judge)
                       .arg(connection));
    return false;
}

QString ServerTCP::addressOf(QTcpSocket *socket)
{
    return addressText(socket->peerAddress());
}

QString ServerTCP::addressText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

bool ServerTCP::isGrade(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double grade = value.toDouble();
    return grade >= 0 && grade <= 100 && std::floor(grade) == grade;
}

// ---------------------------------------------------------------------------
// Grades while the database does not answer

JudgeGrade ServerTCP::gradeOf(const QJsonObject &message)
{
    return {message.value(Protocol::nomersud).toInt(), message.value(Protocol::ocenkiT).toInt(),
            message.value(Protocol::ocenkiP).toInt()};
}

ServerTCP::Stored ServerTCP::storeGrade(QTcpSocket *socket, int connection, const QJsonObject &message)
{
    const JudgeGrade grade = gradeOf(message);
    const int judge = grade.judge;
    const int performance = message.value(Protocol::idvistuplenie).toInt();
    const QString card = message.value(Protocol::sudiKarta).toString();
    const int court = settingInt("SETTINGS_KORT");
    // The usual case costs one statement; only a refusal looks up its cause.
    const GradeRepository::Stored stored = grades.fromSeat(performance, grade, card, connection, court, &storeError);
    if (stored == GradeRepository::Stored::Failed)
        return Stored::Later;
    if (stored == GradeRepository::Stored::Yes) {
        noteSeat(socket, judge);
        return Stored::Yes;
    }
    const Answer<bool> bound = devices.holds(connection, judge, court);
    storeError = bound.error;
    if (!bound.ok())
        return Stored::Later;
    if (!bound.value) {
        refuse(socket, QStringLiteral("ServerTCP: grade for judge %1 from connection %2 refused: that connection "
                                      "is not bound to this judge number on this court")
                           .arg(judge)
                           .arg(connection));
        return Stored::Refused;
    }
    noteSeat(socket, judge);
    const bool runningNow = sql->performanceRunning(performance);
    if (sql->lastFailed()) {
        storeError = sql->lastError();
        return Stored::Later;
    }
    if (!runningNow) {
        refuse(socket, QStringLiteral("ServerTCP: grade of judge %1 for performance %2 refused: it is not the "
                                      "running performance")
                           .arg(judge)
                           .arg(performance));
        return Stored::Refused;
    }
    // Seated and running, yet not stored: the two changed between the statements; stored now.
    if (grades.store(performance, grade, card))
        return Stored::Yes;
    storeError = QStringLiteral("the grade was not stored");
    return Stored::Later;
}

void ServerTCP::noteSeat(QTcpSocket *socket, int judge)
{
    // Every stored grade confirms the seat: only a change costs a look at the others.
    if (!socket || !peers.contains(socket) || peers.value(socket).seat == judge)
        return;
    if (judge > 0)
        judgeAddresses.insert(peers.value(socket).address);
    // A number is held by one connection: whoever had it before holds none.
    for (auto it = peers.begin(); it != peers.end(); ++it) {
        if (it.key() != socket && judge != 0 && it->seat == judge)
            it->seat = 0;
    }
    peers[socket].seat = judge;
}

bool ServerTCP::mayWait(QTcpSocket *socket, int judge)
{
    int waiting = 0;
    for (const QueuedGrade &queued : qAsConst(gradeQueue))
        waiting += queued.message.value(Protocol::nomersud).toInt() == judge ? 1 : 0;
    if (waiting >= maxWaitingPerSeat || gradeQueue.size() >= maxWaitingGrades) {
        refuse(socket, QStringLiteral("ServerTCP: grade of judge %1 dropped: %2 of its grades (%3 in all) already "
                                      "wait for the database")
                           .arg(judge)
                           .arg(waiting)
                           .arg(gradeQueue.size()));
        return false;
    }
    return true;
}

void ServerTCP::onDatabaseChecked(bool answering, const QString &cause)
{
    if (!answering) {
        // Seen from the watch's own connection; statements on the window's
        // thread learn it from their own failure (once).
        setDatabaseAnswering(false, cause);
        return;
    }
    retryGrades();
}

void ServerTCP::retryGrades()
{
    if (!sql)
        return;
    // The watch found the server answering: this look costs no wait (and a
    // session the driver opened again gets its 4-byte text back).
    if (!Database::answers()) {
        setDatabaseAnswering(false, QStringLiteral("the database does not answer"));
        return;
    }
    int stored = 0;
    while (!gradeQueue.isEmpty()) {
        const Stored result = storeKeptGrade(gradeQueue.first());
        if (result == Stored::Later)
            break;
        if (result == Stored::Yes)
            ++stored;
        gradeQueue.removeFirst();
    }
    if (stored > 0) {
        qWarning() << "ServerTCP:" << stored << "kept grades stored";
        emit read_ocenki(); // the console reads them back and echoes them now
    }
    if (gradeQueue.isEmpty())
        retryReleases();
    setDatabaseAnswering(gradeQueue.isEmpty());
}

ServerTCP::Stored ServerTCP::storeKeptGrade(const QueuedGrade &grade)
{
    // The seat was checked when the grade came; what the connection did since
    // (gone, its row let go) does not take the grade from the judge.
    const GradeRepository::Stored result
        = grades.kept(grade.message.value(Protocol::idvistuplenie).toInt(), gradeOf(grade.message),
                      grade.message.value(Protocol::sudiKarta).toString());
    if (result == GradeRepository::Stored::Failed)
        return Stored::Later;
    if (result == GradeRepository::Stored::Yes)
        return Stored::Yes;
    qWarning().noquote() << QStringLiteral("ServerTCP: kept grade of judge %1 for performance %2 (connection %3) not "
                                           "stored: it is not the running performance any more")
                                .arg(grade.message.value(Protocol::nomersud).toInt())
                                .arg(grade.message.value(Protocol::idvistuplenie).toInt())
                                .arg(grade.connection);
    return Stored::Refused;
}

void ServerTCP::retryReleases()
{
    if (!socketsCleared) {
        // Only rows of no connection of this run: ids of this run are live or
        // were let go by their own release.
        socketsCleared = devices.clearSockets(settingInt("SETTINGS_KORT"), clients.keys());
    }
    while (!pendingReleases.isEmpty()) {
        if (!devices.release(pendingReleases.first()).ok())
            return;
        qInfo().noquote() << QStringLiteral("ServerTCP: the seat of connection %1, gone while the database did not "
                                            "answer, let go in the database")
                                 .arg(pendingReleases.first());
        pendingReleases.removeFirst();
    }
}

void ServerTCP::setDatabaseAnswering(bool answering, const QString &cause)
{
    if (answering != databaseAnswering) {
        databaseAnswering = answering;
        if (answering)
            qWarning() << "ServerTCP: the database answers again";
        else
            qWarning().noquote() << "ServerTCP: the database does not answer:" << cause;
        retryTimer->start(answering ? checkWhileAnsweringMs : checkWhileSilentMs);
    }
    emit databaseState(answering, gradeQueue.size());
}
