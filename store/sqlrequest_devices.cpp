/*
 * Keeps the rows of judges' terminals (which connection a terminal has, which judge number and
 * court it holds, and which seat it may get back), along with ready marks, court settings, the
 * list of judges and a lock per court. A terminal is registered by addDevice, seated by seatJudge,
 * let go by selNumSud or clearSockets, and may return through restoreSeat. In a device row,
 * connection -1 means not connected and judge or court 0 means no seat, while the remembered seat
 * lives in separate columns that letting go does not touch. The methods share the members query
 * and failed, and each run() replaces the previous result, so values needed later are copied out
 * first.
 */
#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// Devices, judges and court settings

int SqlRequest::addDevice(const QMap<QString, QString> &map, int known)
{
    QString name = map.value(QStringLiteral("device_name"));
    if (name.size() > 255) {
        // The column holds 255 characters: a longer name is cut, not refused.
        qWarning() << "SqlRequest: terminal name cut to 255 characters:" << name.left(40) + QStringLiteral("...");
        // The cut comes before the search by name, so the lookup uses the same text that is
        // stored; otherwise a long-named terminal would not find its own row when it returns.
        name.truncate(255);
    }
    const QString socket = map.value(QStringLiteral("device_socketConn"));
    // Never NULL: the column is NOT NULL, an unknown address is empty.
    const QString address = map.value(QStringLiteral("device_address"), QStringLiteral(""));
    // Three cases: a negative id means the caller has not looked, so the row is searched by name;
    // 0 goes straight to the INSERT; a positive id updates that row. For example, -1 searches
    // first, while 7 updates row 7 without a search.
    int id = known;
    if (id < 0) {
        run(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ?"), {name});
        id = query.next() ? query.value(QStringLiteral("iddevice")).toInt() : 0;
    }
    if (id > 0) {
        // The new connection starts without a seat, but device_lastSudNum and device_lastCourtNum
        // are left alone: restoreSeat needs them to give the seat back. The name is not rewritten
        // here, even when the row was chosen by id.
        if (!run(QStringLiteral("UPDATE device SET device_socketConn = ? , device_sudNum = '0' , "
                                "device_courtNum = '0', device_address = ? WHERE iddevice = ?"),
                 {socket, address, id}))
            return 0;
        return id;
    }
    if (!run(QStringLiteral("INSERT INTO device (device_name, device_socketConn, device_address) VALUES(?, ?, ?)"),
             {name, socket, address}))
        return 0;
    return insertedId();
}

// A row with judge number 0 but a remembered number 3 stays, because deleting it would lose the
// seat that restoreSeat looks for.
void SqlRequest::removeUnseatedDevice(const QString &name, int socket)
{
    // Only a row of that connection that holds no seat and remembers none.
    run(QStringLiteral("DELETE FROM device WHERE device_name = ? AND device_socketConn = ? AND device_sudNum = 0 AND "
                       "device_lastSudNum = 0"),
        {name, socket});
}

// A key missing from the map reads as 0, so a map that has only "socket" clears the seat of that
// connection. The remembered seat is not written here, so a seat given this way cannot be restored
// on the strength of this call.
void SqlRequest::updateDevice(const QMap<QString, int> &map)
{
    run(QStringLiteral("UPDATE device SET device_sudNum = ?, device_courtNum = ? "
                       "WHERE device_socketConn = ?"),
        {map.value(QStringLiteral("numberJudges")), map.value(QStringLiteral("kort")),
         map.value(QStringLiteral("socket"))});
}

QJsonObject SqlRequest::deviceSelect(int id)
{
    run(QStringLiteral("SELECT * FROM device WHERE iddevice = ?"), {id});
    if (!query.next())
        return {};
    return {{"device_name", query.value(QStringLiteral("device_name")).toString()},
            {"device_socketConn", query.value(QStringLiteral("device_socketConn")).toInt()}};
}

// Despite its name this changes data: it returns the judge number and then releases the connection
// and the seat. A second call for the same connection finds no row and returns 0. Use
// numSudOfSocket to look without releasing.
int SqlRequest::selNumSud(int socket)
{
    run(QStringLiteral("SELECT device_sudNum FROM device WHERE device_socketConn = ?"), {socket});
    if (!query.next())
        return 0;
    // Copied out before the UPDATE, which replaces the result held in query.
    const int number = query.value(QStringLiteral("device_sudNum")).toInt();
    // Only this connection lets go of its seat: another terminal that holds the
    // same number keeps it. The seat stays remembered for the reconnection.
    run(QStringLiteral("UPDATE device SET device_socketConn = '-1' , device_sudNum = '0' , "
                       "device_courtNum = '0' WHERE device_socketConn = ?"),
        {socket});
    return number;
}

int SqlRequest::numSudOfSocket(int socket)
{
    run(QStringLiteral("SELECT device_sudNum FROM device WHERE device_socketConn = ?"), {socket});
    return firstInt("device_sudNum");
}

// Connection, judge number and court must all match in one row: a terminal seated as judge 3 on
// court 1 is not bound as judge 3 on court 2.
bool SqlRequest::judgeBound(int socket, int judge, int court)
{
    run(QStringLiteral("SELECT COUNT(*) as bound FROM device WHERE device_socketConn = ? AND "
                       "device_sudNum = ? AND device_courtNum = ?"),
        {socket, judge, court});
    return firstInt("bound") > 0;
}

// Rows let go by selNumSud or clearSockets have court 0, so they drop out of the count for their
// former court.
int SqlRequest::countJudges(int court)
{
    run(QStringLiteral("SELECT COUNT(*) as judgesCount FROM device WHERE device_courtNum = ?"), {court});
    return firstInt("judgesCount");
}

// Gives a seat to one terminal and takes it from the others. The caller may pass null for
// displaced; otherwise it is written only if a connected terminal held the seat, so it should hold
// a recognisable default beforehand. It is filled before the commit and therefore means something
// only when the method returns true.
bool SqlRequest::seatJudge(const QString &name, int socket, int judge, int court, QPair<QString, int> *displaced)
{
    run(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ? AND device_socketConn = ?"), {name, socket});
    // Name and connection together pick the row, so a request carrying the name of a terminal that
    // has since reconnected elsewhere finds nothing and is refused.
    const int id = firstInt("iddevice");
    if (id == 0)
        return false;
    Transaction transaction;
    // The former holder has to be read before the next UPDATE clears its judge number and court.
    // Rows with connection -1 are passed over, as there is nobody there to tell.
    run(QStringLiteral("SELECT device_name, device_socketConn FROM device WHERE device_sudNum = ? AND "
                       "device_courtNum = ? AND iddevice <> ? AND device_socketConn <> -1"),
        {judge, court, id});
    if (displaced && query.next())
        *displaced = qMakePair(query.value(0).toString(), query.value(1).toInt());
    run(QStringLiteral("UPDATE device SET device_sudNum = 0, device_courtNum = 0 WHERE device_sudNum = ? AND "
                       "device_courtNum = ? AND iddevice <> ?"),
        {judge, court, id});
    // The remembered seat is taken from the others as well. Without this, a displaced terminal
    // could reconnect and claim the same seat again through restoreSeat.
    run(QStringLiteral("UPDATE device SET device_lastSudNum = 0, device_lastCourtNum = 0 WHERE "
                       "device_lastSudNum = ? AND device_lastCourtNum = ? AND iddevice <> ?"),
        {judge, court, id});
    // The seat comes back by itself only to this terminal from this address.
    run(QStringLiteral("UPDATE device SET device_sudNum = ?, device_courtNum = ?, device_lastSudNum = ?, "
                       "device_lastCourtNum = ?, device_seatAddress = device_address WHERE iddevice = ?"),
        {judge, court, judge, court, id});
    return !failed && transaction.commit();
}

// Puts a reconnecting terminal back on its seat if name, judge number, court and the address saved
// by seatJudge all agree. Returns the row's id, or 0 if nothing was restored. previousSocket is
// written unconditionally, so it must not be null.
int SqlRequest::restoreSeat(const QString &name, const QString &address, int socket, int judge, int court,
                            int *previousSocket)
{
    *previousSocket = -1;
    // Judge or court 0 stands for no remembered seat and would match rows that have none. An empty
    // address is refused because addDevice stores unknown addresses as empty, and two unknown
    // addresses must not count as the same one.
    if (judge < 1 || judge > 7 || court < 1 || address.isEmpty())
        return 0;
    run(QStringLiteral("SELECT iddevice, device_socketConn FROM device WHERE device_name = ? AND "
                       "device_lastSudNum = ? AND device_lastCourtNum = ? AND device_seatAddress = ?"),
        {name, judge, court, address});
    if (!query.next())
        return 0;
    // Both values are taken before the UPDATE overwrites the connection. previousSocket stays -1
    // if the row had already been let go; another number is the connection the row held until now.
    const int id = query.value(0).toInt();
    *previousSocket = query.value(1).toInt();
    run(QStringLiteral("UPDATE device SET device_socketConn = ?, device_sudNum = ?, device_courtNum = ?, "
                       "device_address = ? WHERE iddevice = ?"),
        {socket, judge, court, address, id});
    return failed ? 0 : id;
}

// Read-only, unlike selNumSud: the seat stays with the connection. An unknown connection gives an
// empty object.
QJsonObject SqlRequest::deviceOfSocket(int socket)
{
    run(QStringLiteral("SELECT iddevice, device_name, device_sudNum, device_courtNum FROM device "
                       "WHERE device_socketConn = ?"),
        {socket});
    if (!query.next())
        return {};
    return {{"iddevice", query.value(0).toInt()},
            {"device_name", query.value(1).toString()},
            {"device_sudNum", query.value(2).toInt()},
            {"device_courtNum", query.value(3).toInt()}};
}

QJsonObject SqlRequest::deviceOfName(const QString &name)
{
    run(QStringLiteral("SELECT device_socketConn, device_sudNum, iddevice FROM device WHERE device_name = ?"), {name});
    if (!query.next())
        return {};
    return {{"device_socketConn", query.value(0).toInt()},
            {"device_sudNum", query.value(1).toInt()},
            {"iddevice", query.value(2).toInt()}};
}

// Lets go of connections that are not in live, on the given court and on court 0, where terminals
// without a seat are. Terminals of other courts are not touched. With an empty live list no
// exception is added and every connected row in those two groups is cleared.
void SqlRequest::clearSockets(int court, const QList<int> &live)
{
    QString keep;
    QVariantList binds{court};
    // One placeholder is added per connection: live {5, 9} gives " AND device_socketConn NOT IN
    // (?, ?)" with the values court, 5, 9. The court must stay first, because its placeholder
    // stands before this clause.
    for (int id : live) {
        keep += keep.isEmpty() ? QStringLiteral(" AND device_socketConn NOT IN (?") : QStringLiteral(", ?");
        binds << id;
    }
    if (!keep.isEmpty())
        keep += QLatin1Char(')');
    run(QStringLiteral("UPDATE device SET device_socketConn = -1, device_sudNum = 0, device_courtNum = 0 "
                       "WHERE device_socketConn <> -1 AND device_courtNum IN (0, ?)")
            + keep,
        binds);
}

// Marks a judge as ready for a performance and returns who is ready. The old mark is deleted
// before the new one is inserted, so repeating the call does not add a second mark for the same
// judge. Unless keepGrade is set, the judge's grade for that performance is deleted too.
QJsonObject SqlRequest::connectJudges(const QJsonObject &object, bool keepGrade)
{
    const int judge = object.value(QStringLiteral("judgesNum")).toInt();
    const int performance = object.value(QStringLiteral("idperfomance")).toInt();
    run(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ? AND  nomersud = ?"),
        {performance, judge});
    if (!keepGrade)
        run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
            {performance, judge});
    // A missing or non-numeric judgesNum also reads as 0; no mark is added for it.
    if (judge == 0)
        return {};
    run(QStringLiteral("INSERT INTO sudgotov (vistuplenie_idvistuplenie, nomersud) VALUES (?, ?)"),
        {performance, judge});
    run(QStringLiteral("SELECT nomersud FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"), {performance});
    QJsonObject result;
    // The keys number the rows, not the judges: if judges 2 and 5 are ready, the result has
    // "judges0" and "judges1", and the judge number is inside each one-element array. The query
    // sets no order, so the position says nothing.
    for (int i = 0; query.next(); ++i) {
        const QJsonObject entry{{"nomersud", query.value(QStringLiteral("nomersud")).toInt()}};
        result.insert(QStringLiteral("judges") + QString::number(i), QJsonArray{entry});
    }
    return result;
}

int SqlRequest::countJudgesPerfomance(int idPerfomance)
{
    run(QStringLiteral("SELECT COUNT(*) as judgesCount FROM sudgotov "
                       "WHERE vistuplenie_idvistuplenie = ?"),
        {idPerfomance});
    return firstInt("judgesCount");
}

// Updates the court's settings row if there is one and inserts it otherwise, returning the row's
// id either way.
int SqlRequest::settingsAdd(const QMap<QString, QString> &map)
{
    const QString court = map.value(QStringLiteral("court"));
    const QString select = QStringLiteral("SELECT * FROM settings WHERE settings_kort = ?");
    run(select, {court});
    if (query.next()) {
        run(QStringLiteral("UPDATE settings SET settings_sys = ? , settings_count_judges = ? , "
                           "settings_vid = ? WHERE settings_kort = ?"),
            {map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
             map.value(QStringLiteral("vidSport")), court});
        // The UPDATE has replaced the earlier result, so the row is selected again to read its id.
        run(select, {court});
        return firstInt("idsettings");
    }
    run(QStringLiteral("INSERT INTO settings (settings_kort, settings_sys, settings_count_judges, "
                       "settings_vid) VALUES(?, ?, ?, ?)"),
        {court, map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
         map.value(QStringLiteral("vidSport"))});
    // LAST_INSERT_ID() belongs to this database session, so an insert by another client cannot
    // slip in between.
    run(QStringLiteral("SELECT idsettings FROM settings WHERE idsettings = LAST_INSERT_ID()"));
    return firstInt("idsettings");
}

// The keys "0", "1" and "2" stand for id, name and card, and even the id is sent as text. An empty
// table gives an empty array under "sudi".
QJsonObject SqlRequest::selectJudgesTable()
{
    run(QStringLiteral("SELECT * FROM sudi"));
    QJsonArray judges;
    while (query.next()) {
        judges.append(QJsonObject{{"0", query.value(QStringLiteral("idsudi")).toString()},
                                  {"1", query.value(QStringLiteral("sudi_fio")).toString()},
                                  {"2", query.value(QStringLiteral("sudi_karta")).toString()}});
    }
    return {{"sudi", judges}};
}

bool SqlRequest::addTableJudges(const QJsonObject &object)
{
    return saveJudge(object) != 0;
}

// An id of 0, or a missing one, adds a judge; any other id changes that row. The result is the
// judge's id, with 0 kept for failure, which is what addTableJudges tests.
int SqlRequest::saveJudge(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    const QString name = object.value(QStringLiteral("fioLabel")).toString();
    const QString card = object.value(QStringLiteral("idNFC")).toString();
    if (id == 0)
        return run(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES (?, ?)"), {name, card}) ? insertedId()
                                                                                                          : 0;
    return run(QStringLiteral("UPDATE sudi SET sudi_fio = ?, sudi_karta = ? WHERE idsudi = ?"), {name, card, id}) ? id
                                                                                                                  : 0;
}

bool SqlRequest::delJudges(const QJsonObject &object)
{
    // A missing or non-numeric id reads as 0 and is refused before any statement runs.
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    if (id < 1)
        return false;
    return run(QStringLiteral("DELETE FROM sudi WHERE idsudi = ?"), {id});
}

// If several judges have the same card, the one with the lowest id is taken, so the answer does
// not vary between calls.
QJsonObject SqlRequest::judgeOfCard(const QString &card)
{
    run(QStringLiteral("SELECT idsudi, sudi_fio FROM sudi WHERE sudi_karta = ? ORDER BY idsudi LIMIT 1"), {card});
    if (!query.next())
        return {};
    return {{"idsudi", query.value(0).toInt()}, {"sudi_fio", query.value(1).toString()}};
}

namespace {
// claimCourt and releaseCourt must use the same name, so both build it here: court 2 gives
// "zavo_court_2". MySQL's named locks are shared across the whole server, not kept per database.
QString courtLock(int court)
{
    return QStringLiteral("zavo_court_%1").arg(court);
}
} // namespace

// Returns true if this session holds the court's lock afterwards. Asking first makes repeated
// claims harmless: where the server lets a session stack GET_LOCK, a second one would need a
// second release, and releaseCourt releases once. For a free lock IS_USED_LOCK gives NULL, which
// reads as 0 and leads on to GET_LOCK.
bool SqlRequest::claimCourt(int court)
{
    // The lock lives as long as this program's database session: a copy that
    // was killed leaves nothing behind.
    run(QStringLiteral("SELECT IS_USED_LOCK(?) = CONNECTION_ID()"), {courtLock(court)});
    if (query.next() && query.value(0).toInt() == 1)
        return true;
    // Timeout 0 means no waiting: if another session holds the lock, the answer is 0 at once.
    run(QStringLiteral("SELECT GET_LOCK(?, 0)"), {courtLock(court)});
    return query.next() && query.value(0).toInt() == 1;
}

// RELEASE_LOCK frees only a lock held by this session, so a call for a court claimed elsewhere
// changes nothing.
void SqlRequest::releaseCourt(int court)
{
    run(QStringLiteral("SELECT RELEASE_LOCK(?)"), {courtLock(court)});
}
