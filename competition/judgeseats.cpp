/*
 * Tracks which judge terminals wait for a number and which already sit on one, and tells consoles
 * about changes. A terminal enters the waiting list through announce and gets a seat through
 * seatPending or giveBack, while terminalBack puts a reconnected one straight on its old number.
 * Both ways store the seat in the device repository first and then update the maps in memory. A
 * changed map is followed by publish with the whole view and then by the narrower signal, so a
 * slot on that signal already has the new view.
 */
#include "competition/judgeseats.h"

#include "competition/performancerun.h"
#include "server/protocol.h"
#include "store/graderepository.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"

#include <QDebug>
#include <QTimer>

JudgeSeats::JudgeSeats(int judges, SqlRequest *store, QObject *parent)
    : QObject(parent)
    , sql(store)
    , judgeCount(qBound(0, judges, 7))
    , holderTimer(new QTimer(this))
{
    holderTimer->setSingleShot(true);
    holderTimer->setInterval(300);
    connect(holderTimer, &QTimer::timeout, this, &JudgeSeats::lookUpCardHolders);
}

JudgeSeats::~JudgeSeats() = default;

void JudgeSeats::setRun(ZAVO::PerformanceRun *performanceRun)
{
    run = performanceRun;
}

void JudgeSeats::announce(const QString &device, int socket, int asks, const QString &address)
{
    deviceSockets.insert(device, socket);
    // A terminal announced again is listed once: its older entry (and what it
    // asked for then) goes first.
    removePending(device);
    // The request is stored after removePending because that call erases the request under the
    // same name. A number outside the court is dropped: with 5 judges, a terminal asking for 7 is
    // listed without a request.
    if (asks >= 1 && asks <= judgeCount)
        requests.insert(device, {asks, address});
    waiting.append(qMakePair(socket, device));
    publish();
    emit pendingAdded(socket, device);
}

QPair<QString, int> JudgeSeats::announceDevice(int idDevice, int asks, const QString &address)
{
    const Device device = devices.byId(idDevice).value;
    const QString name = device.name;
    const int socket = device.id > 0 ? device.socket : 0;
    announce(name, socket, asks, address);
    return qMakePair(name, socket);
}

void JudgeSeats::removePending(const QString &device)
{
    requests.remove(device);
    for (int row = 0; row < waiting.size(); ++row) {
        // The first match is enough, since announce removes an older entry before it appends. The
        // emitted row is the position before removal, so a list kept in step can drop the same
        // row.
        if (waiting.at(row).second == device) {
            waiting.removeAt(row);
            publish();
            emit pendingRemoved(row);
            return;
        }
    }
}

void JudgeSeats::removeIfPending(const QString &device, int socket)
{
    for (const auto &entry : qAsConst(waiting)) {
        // The socket must match as well: if the terminal is already listed again on socket 9, the
        // late drop of socket 5 leaves that entry alone.
        if (entry.second == device && entry.first == socket) {
            removePending(device);
            return;
        }
    }
}

void JudgeSeats::clearPending()
{
    waiting.clear();
    requests.clear();
    publish();
    emit pendingChanged();
}

DeviceRepository::Seating JudgeSeats::store(int n, const QString &device, int socket)
{
    const DeviceRepository::Seating seating = devices.seat(device, socket, n, SettingsHelper().kortInt());
    // A terminal that loses its seat while connected waits to be seated again.
    if (seating.seated && seating.displaced.id > 0)
        announce(seating.displaced.name, seating.displaced.socket);
    return seating;
}

void JudgeSeats::takeSeat(int n, const QString &device)
{
    // The same terminal coming back to its seat keeps the card holder's name already found.
    if (seatedDevice.value(n) != device)
        holders.remove(n); // another terminal: the card holder is not known yet
    seatedDevice.insert(n, device);
    publish();
    emit seated(n, device);
}

JudgeSeats::Seating JudgeSeats::seatPending(const QString &device, int n)
{
    const int socket = deviceSockets.value(device);
    const DeviceRepository::Seating stored = store(n, device, socket);
    if (!stored.seated) {
        // An error text means the write failed, and the terminal stays pending so that it can be
        // tried again. A refusal without an error drops the entry.
        if (!stored.error.isEmpty())
            return Seating::NoDatabase;
        removePending(device);
        return Seating::Gone;
    }
    emit assignment(QJsonObject{
        {Protocol::command, Protocol::Out::AssignJudge}, {Protocol::nomersud, n}, {Protocol::socket, socket}});
    removePending(device);
    takeSeat(n, device);
    if (run && run->isRunning())
        run->join(n, socket);
    return Seating::Seated;
}

JudgeSeats::Seating JudgeSeats::giveBack(const QString &device)
{
    // Copied by value, because seatPending erases the stored request before the log line reads it.
    // Judge 0 is the default for a device without a request; announce stores none below 1.
    const Request request = requests.value(device);
    if (request.judge == 0)
        return Seating::Gone;
    const Seating result = seatPending(device, request.judge);
    if (result == Seating::Seated)
        qInfo().noquote() << QStringLiteral("JudgeSeats: judge number %1 given back to %2 from %3 by the secretary")
                                 .arg(request.judge)
                                 .arg(device, request.address);
    return result;
}

void JudgeSeats::seat(int n, const QString &device, int socket, bool announceNumber)
{
    store(n, device, socket);
    if (announceNumber)
        emit assignment(QJsonObject{
            {Protocol::command, Protocol::Out::AssignJudge}, {Protocol::nomersud, n}, {Protocol::socket, socket}});
    removePending(device);
    takeSeat(n, device);
}

void JudgeSeats::terminalBack(const QJsonObject &message)
{
    // A missing number reads as 0 and is turned away by the range check below. The socket is
    // expected as text, hence toString before toInt.
    const int n = message.value(Protocol::nomersud).toInt();
    const int socket = message.value(QStringLiteral("device_socketConn")).toString().toInt();
    if (n < 1 || n > judgeCount)
        return; // no judge number of this court to come back to: it stays pending
    const bool running = run && run->isRunning();
    seat(n, message.value(Protocol::deviceName).toString(), socket, !running);
    if (running)
        run->join(n, socket);
}

void JudgeSeats::release(int judge)
{
    if (judge < 1 || judge > judgeCount)
        return;
    seatedDevice.remove(judge);
    holders.remove(judge);
    publish();
    emit released(judge);
}

void JudgeSeats::releaseAll()
{
    for (int n = 1; n <= judgeCount; ++n)
        release(n);
}

void JudgeSeats::showCardHolders(int idPerformance)
{
    holderPerformance = idPerformance;
    // A running timer is not restarted, so a steady flow of grades cannot postpone the lookup
    // beyond 300 ms. The id stored last is the one looked up.
    if (!holderTimer->isActive())
        holderTimer->start();
}

void JudgeSeats::lookUpCardHolders()
{
    const QMap<int, QString> names = GradeRepository().cardHolders(holderPerformance);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // Names already shown and seats without a terminal are skipped, so repeated lookups stay
        // silent.
        if (holders.value(it.key()) == it.value() || !seatedDevice.contains(it.key()))
            continue;
        holders.insert(it.key(), it.value());
        publish();
        emit cardHolderKnown(it.key(), it.value());
    }
}

void JudgeSeats::expectPanelOf(const QString &category, int round)
{
    panelCategory = category;
    panelRound = round;
    // Read at every start: a panel edited on another court's console counts too.
    QMap<int, QString> names = JudgeRepository().panel(category, round);
    for (auto it = names.begin(); it != names.end();) {
        if (it.key() > judgeCount)
            it = names.erase(it); // a seat this court does not have
        else
            ++it;
    }
    if (names == expected)
        return;
    expected = names;
    publish();
    emit expectedChanged();
}

void JudgeSeats::panelSaved(const QString &category, int round)
{
    // Round 0 means that no panel has been asked for yet.
    if (panelRound != 0 && category == panelCategory && round == panelRound)
        expectPanelOf(category, round);
}

JudgeSeats::View JudgeSeats::currentView() const
{
    View now;
    now.judges = judgeCount;
    now.pending = waiting;
    // Consoles get just the number asked for; the address stays here for the log.
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        now.requests.insert(it.key(), it.value().judge);
    now.seated = seatedDevice;
    now.holders = holders;
    now.expected = expected;
    return now;
}

void JudgeSeats::publish()
{
    emit view(currentView());
}
