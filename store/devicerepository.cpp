/*
 * Tracks each terminal through three things on its row: the connection it is on, the seat it holds
 * now, and the seat remembered for its return. Enrolling ties a connection to a row without a
 * seat, and seating gives the seat to one terminal and takes it from the others, both held and
 * remembered. Letting go clears the connection and the current seat but not the remembered one,
 * which restore later matches by name, seat and address. Apart from these rows, the code keeps the
 * judges' readiness for a performance and a server lock that marks a court as taken.
 */
#include "store/devicerepository.h"

#include "store/transaction.h"

#include <QDebug>
#include <QPair>
#include <QSqlDatabase>

namespace {
QString courtLock(int court)
{
    // Claiming and releasing must build the same name, since the server knows the lock by its text
    // alone: court 3 gives "zavo_court_3".
    return QStringLiteral("zavo_court_%1").arg(court);
}

} // namespace

Answer<int> DeviceRepository::enroll(const QString &name, int socket, const QString &address, int known)
{
    Answer<int> answer;
    QString text = name;
    if (text.size() > 255) {
        // The column holds 255 characters: a longer name is cut, not refused.
        qWarning() << "Devices: terminal name cut to 255 characters:" << text.left(40) + QStringLiteral("...");
        text.truncate(255);
    }
    // A negative `known` asks for the lookup here, 0 goes straight to the INSERT, and a positive
    // id goes straight to the UPDATE.
    int id = known;
    if (id < 0) {
        // The lookup uses the name after the cut, because that is how a long name was stored.
        Statement found = exec(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ?"), {text});
        if (!found.ok()) {
            answer.error = found.error;
            return answer;
        }
        id = found.query.next() ? found.query.value(0).toInt() : 0;
    }
    // Never NULL: the column is NOT NULL, an unknown address is empty.
    const QString from = address.isNull() ? QStringLiteral("") : address;
    // The current seat is cleared, but the device_last… columns and device_seatAddress are left
    // alone, so restore can still find the seat after the terminal has enrolled again.
    if (id > 0) {
        const Statement update = exec(QStringLiteral("UPDATE device SET device_socketConn = ?, device_sudNum = 0, "
                                                     "device_courtNum = 0, device_address = ? WHERE iddevice = ?"),
                                      {socket, from, id});
        answer.error = update.error;
        answer.value = update.ok() ? id : 0;
        return answer;
    }
    // The seat columns are not named here and take the table's defaults.
    const Statement insert
        = exec(QStringLiteral("INSERT INTO device (device_name, device_socketConn, device_address) VALUES (?, ?, ?)"),
               {text, socket, from});
    answer.error = insert.error;
    answer.value = insert.ok() ? insert.query.lastInsertId().toInt() : 0;
    return answer;
}

// True means the statement ran; it does not tell whether a row was deleted.
bool DeviceRepository::removeUnseated(const QString &name, int socket)
{
    // Only a row of that connection that holds no seat and remembers none.
    return exec(QStringLiteral("DELETE FROM device WHERE device_name = ? AND device_socketConn = ? AND device_sudNum = "
                               "0 AND device_lastSudNum = 0"),
                {name, socket})
        .ok();
}

// Writes the current seat only. Unlike seat, it neither takes the seat from another row nor
// remembers it for a reconnection.
bool DeviceRepository::setSeat(int socket, int judge, int court)
{
    return exec(QStringLiteral("UPDATE device SET device_sudNum = ?, device_courtNum = ? WHERE device_socketConn = ?"),
                {judge, court, socket})
        .ok();
}

namespace {
// Reads the columns by position, so their order here must follow deviceColumns. When no row is
// found the answer is a default Device with id 0 and no error, which tells it apart from a failed
// query.
Answer<Device> firstDevice(QSqlQuery &query, const QString &error)
{
    Answer<Device> answer;
    answer.error = error;
    if (error.isEmpty() && query.next())
        answer.value = {query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt(),
                        query.value(3).toInt(), query.value(4).toInt()};
    return answer;
}
// Ends in WHERE: each caller adds its own condition with one placeholder.
const char *const deviceColumns = "SELECT iddevice, device_name, device_socketConn, device_sudNum, device_courtNum "
                                  "FROM device WHERE ";
} // namespace

Answer<Device> DeviceRepository::byId(int id)
{
    Statement run = exec(QLatin1String(deviceColumns) + QStringLiteral("iddevice = ?"), {id});
    return firstDevice(run.query, run.error);
}

Answer<Device> DeviceRepository::byName(const QString &name)
{
    Statement run = exec(QLatin1String(deviceColumns) + QStringLiteral("device_name = ?"), {name});
    return firstDevice(run.query, run.error);
}

Answer<Device> DeviceRepository::ofSocket(int socket)
{
    Statement run = exec(QLatin1String(deviceColumns) + QStringLiteral("device_socketConn = ?"), {socket});
    return firstDevice(run.query, run.error);
}

Answer<int> DeviceRepository::release(int socket)
{
    Answer<int> answer;
    // The seat has to be read before the UPDATE sets it to 0.
    Statement held = exec(QStringLiteral("SELECT device_sudNum FROM device WHERE device_socketConn = ?"), {socket});
    answer.error = held.error;
    // No row on this connection is not an error: the answer is 0 and nothing is written.
    if (!held.ok() || !held.query.next())
        return answer;
    // The number stays in the answer even if the UPDATE then fails, so the error must be looked at
    // too.
    answer.value = held.query.value(0).toInt();
    // Only this connection lets go of its seat: another terminal that holds the
    // same number keeps it. The seat stays remembered for the reconnection.
    answer.error = exec(QStringLiteral("UPDATE device SET device_socketConn = -1, device_sudNum = 0, "
                                       "device_courtNum = 0 WHERE device_socketConn = ?"),
                        {socket})
                       .error;
    return answer;
}

Answer<bool> DeviceRepository::holds(int socket, int judge, int court)
{
    Answer<bool> answer;
    Statement run = exec(QStringLiteral("SELECT COUNT(*) FROM device WHERE device_socketConn = ? AND "
                                        "device_sudNum = ? AND device_courtNum = ?"),
                         {socket, judge, court});
    answer.error = run.error;
    // A failed query also gives false; only the error tells it from a seat that is not held.
    answer.value = run.ok() && run.query.next() && run.query.value(0).toInt() > 0;
    return answer;
}

// Say terminal 4 on connection 9 is judge 2 of court 1 and terminal 7 is seated there. Terminal 4
// is reported as displaced with connection 9, its current and remembered seats are set to 0, and
// terminal 7 gets 2 and 1 in both pairs. Terminal 4 therefore cannot get the seat back through
// restore.
DeviceRepository::Seating DeviceRepository::seat(const QString &name, int socket, int judge, int court)
{
    Seating seating;
    // Name and connection must both match, so a request from a connection the terminal has since
    // left seats nobody.
    Statement own = exec(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ? AND device_socketConn = ?"),
                         {name, socket});
    seating.error = own.error;
    const int id = own.ok() && own.query.next() ? own.query.value(0).toInt() : 0;
    // An unknown terminal returns with an empty error; a failed lookup returns with its text.
    if (id == 0)
        return seating;
    Transaction transaction;
    if (!transaction.isOpen()) {
        seating.error = QStringLiteral("the database does not answer");
        return seating;
    }
    // The holder must be read before the first step clears its seat. The terminal's own row is
    // excluded, so seating it again in the same place displaces nobody, and a row without a
    // connection loses the seat without being reported.
    Statement holder = exec(QStringLiteral("SELECT iddevice, device_name, device_socketConn FROM device WHERE "
                                           "device_sudNum = ? AND device_courtNum = ? AND iddevice <> ? AND "
                                           "device_socketConn <> -1"),
                            {judge, court, id});
    if (holder.ok() && holder.query.next())
        seating.displaced = {holder.query.value(0).toInt(), holder.query.value(1).toString(),
                             holder.query.value(2).toInt(), judge, court};
    // Each step must hold: a seat half moved would leave two holders or none.
    const QList<QPair<QString, QVariantList>> steps{
        {QStringLiteral("UPDATE device SET device_sudNum = 0, device_courtNum = 0 WHERE device_sudNum = ? AND "
                        "device_courtNum = ? AND iddevice <> ?"),
         {judge, court, id}},
        {QStringLiteral("UPDATE device SET device_lastSudNum = 0, device_lastCourtNum = 0 WHERE device_lastSudNum = ? "
                        "AND device_lastCourtNum = ? AND iddevice <> ?"),
         {judge, court, id}},
        // The seat comes back by itself only to this terminal from this address.
        {QStringLiteral("UPDATE device SET device_sudNum = ?, device_courtNum = ?, device_lastSudNum = ?, "
                        "device_lastCourtNum = ?, device_seatAddress = device_address WHERE iddevice = ?"),
         {judge, court, judge, court, id}}};
    // An error from the holder lookup counts as a failed step: no UPDATE runs then. Otherwise the
    // first failure ends the loop, before the commit.
    QString failed = holder.error;
    for (int k = 0; k < steps.size() && failed.isEmpty(); ++k)
        failed = exec(steps.at(k).first, steps.at(k).second).error;
    if (!failed.isEmpty()) {
        seating.error = failed;
        // Nobody lost a seat if the move was not committed, so the caller must not be told of a
        // displaced terminal.
        seating.displaced = Device();
        return seating;
    }
    seating.seated = transaction.commit();
    if (!seating.seated) {
        seating.error = QStringLiteral("the seat could not be stored");
        seating.displaced = Device();
    }
    return seating;
}

DeviceRepository::Restored DeviceRepository::restore(const QString &name, const QString &address, int socket, int judge,
                                                     int court)
{
    Restored restored;
    // Forgotten seats are stored as 0, so the lower bounds keep them from matching. An empty
    // address is refused because it stands for an unknown one and would match any other unknown
    // one.
    if (judge < 1 || judge > 7 || court < 1 || address.isEmpty())
        return restored;
    // Compares the remembered seat, not the current one. If seat has given the place to another
    // terminal meanwhile, the remembered pair was set to 0 and this finds nothing.
    Statement held
        = exec(QStringLiteral("SELECT iddevice, device_socketConn FROM device WHERE device_name = ? AND "
                              "device_lastSudNum = ? AND device_lastCourtNum = ? AND device_seatAddress = ?"),
               {name, judge, court, address});
    restored.error = held.error;
    if (!held.ok() || !held.query.next())
        return restored;
    const int id = held.query.value(0).toInt();
    // Taken before the UPDATE writes the new connection over it. It may be other than -1, since
    // the old connection need not have been let go first.
    restored.previousSocket = held.query.value(1).toInt();
    // The remembered seat and its address are not touched, so the same terminal can be restored
    // again after the next break.
    restored.error = exec(QStringLiteral("UPDATE device SET device_socketConn = ?, device_sudNum = ?, "
                                         "device_courtNum = ?, device_address = ? WHERE iddevice = ?"),
                          {socket, judge, court, address, id})
                         .error;
    restored.id = restored.error.isEmpty() ? id : 0;
    return restored;
}

bool DeviceRepository::clearSockets(int court, const QList<int> &live)
{
    QString keep;
    // The court comes first because its placeholder stands before those of the live connections.
    QVariantList binds{court};
    for (int id : live) {
        // For live connections 5 and 8 this builds " AND device_socketConn NOT IN (?, ?)". An
        // empty list adds nothing, as SQL does not accept an empty NOT IN ().
        keep += keep.isEmpty() ? QStringLiteral(" AND device_socketConn NOT IN (?") : QStringLiteral(", ?");
        binds << id;
    }
    if (!keep.isEmpty())
        keep += QLatin1Char(')');
    // Court 0 is included so that connections without a seat are let go as well. Remembered seats
    // stay.
    return exec(QStringLiteral("UPDATE device SET device_socketConn = -1, device_sudNum = 0, device_courtNum = 0 "
                               "WHERE device_socketConn <> -1 AND device_courtNum IN (0, ?)")
                    + keep,
                binds)
        .ok();
}

Answer<QList<int>> DeviceRepository::join(int performance, int judge, bool keepGrade)
{
    Answer<QList<int>> answer;
    // Stores the error of each statement as it runs and says whether to stop, so the caller gets
    // the error of the first one that failed.
    auto failed = [&answer](const Statement &run) {
        answer.error = run.error;
        return !run.ok();
    };
    // Deleting before the INSERT leaves one readiness row for the judge, however often they join.
    if (failed(exec(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ? AND nomersud = ?"),
                    {performance, judge})))
        return answer;
    if (!keepGrade
        && failed(exec(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
                       {performance, judge})))
        return answer;
    // Judge 0 is never entered as ready: the call ends after the deletions with an empty list.
    if (judge == 0)
        return answer;
    if (failed(exec(QStringLiteral("INSERT INTO sudgotov (vistuplenie_idvistuplenie, nomersud) VALUES (?, ?)"),
                    {performance, judge})))
        return answer;
    Statement ready
        = exec(QStringLiteral("SELECT nomersud FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"), {performance});
    answer.error = ready.error;
    while (ready.ok() && ready.query.next())
        answer.value << ready.query.value(0).toInt();
    return answer;
}

Answer<int> DeviceRepository::readyCount(int performance)
{
    Answer<int> answer;
    Statement run
        = exec(QStringLiteral("SELECT COUNT(*) FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"), {performance});
    answer.error = run.error;
    // A failed query also counts as 0, with the error set.
    answer.value = run.ok() && run.query.next() ? run.query.value(0).toInt() : 0;
    return answer;
}

bool DeviceRepository::claimCourt(int court)
{
    // The lock lives as long as this program's database session: a copy that
    // was killed leaves nothing behind.
    Statement mine = exec(QStringLiteral("SELECT IS_USED_LOCK(?) = CONNECTION_ID()"), {courtLock(court)});
    if (mine.ok() && mine.query.next() && mine.query.value(0).toInt() == 1)
        return true;
    // A free lock makes the check above NULL, which reads as 0 and leads here. The timeout of 0
    // answers at once: 1 when the lock is taken, 0 when another session holds it. The check comes
    // first because the server may count repeated locks of one session, and a single release would
    // then not free the court.
    Statement taken = exec(QStringLiteral("SELECT GET_LOCK(?, 0)"), {courtLock(court)});
    return taken.ok() && taken.query.next() && taken.query.value(0).toInt() == 1;
}

void DeviceRepository::releaseCourt(int court)
{
    // The server frees the lock only for the session that took it, so this must run on the same
    // connection as claimCourt.
    exec(QStringLiteral("SELECT RELEASE_LOCK(?)"), {courtLock(court)});
}
