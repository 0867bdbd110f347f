/*
 * Keeps the records of judge terminals, judges, readiness and court settings through the shared
 * run() and `query` members. A statement leaves its rows on `query` and the next run() replaces
 * them, so a method reads what it needs before issuing another statement. A terminal is found by
 * its socket number once it has been registered by name, and releasing it sets the socket to -1
 * and its judge number and court to 0. Registration therefore comes before seating, and seating
 * before any check of the seat.
 */
#include "db/sqlrequest.h"

#include "db/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// Devices, judges and court settings

int SqlRequest::addDevice(const QMap<QString, QString> &map)
{
    // The name identifies a terminal across connections. A known name keeps its row and id but
    // takes the new socket and loses its judge number and court, so it has to be seated again; an
    // unknown name gets a new row.
    const QString name = map.value(QStringLiteral("device_name"));
    const QString socket = map.value(QStringLiteral("device_socketConn"));
    run(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ?"), {name});
    if (query.next()) {
        // Read before the UPDATE below, because run() reuses `query` and the selected row is then
        // gone.
        const int id = query.value(QStringLiteral("iddevice")).toInt();
        run(QStringLiteral("UPDATE device SET device_socketConn = ? , device_sudNum = '0' , "
                           "device_courtNum = '0' WHERE iddevice = ?"),
            {socket, id});
        return id;
    }
    run(QStringLiteral("INSERT INTO device (device_name, device_socketConn) VALUES(?, ?)"),
        {name, socket});
    // LAST_INSERT_ID() is kept per connection by the server, so inserts made by other clients do
    // not disturb it. It has to follow the INSERT on this same connection.
    run(QStringLiteral("SELECT iddevice FROM device WHERE iddevice = LAST_INSERT_ID()"));
    return firstInt("iddevice");
}

// The row is found by socket, so a socket that was not registered matches nothing and no row
// changes. A key missing from the map is bound as 0.
void SqlRequest::updateDevice(const QMap<QString, int> &map)
{
    run(QStringLiteral("UPDATE device SET device_sudNum = ?, device_courtNum = ? "
                       "WHERE device_socketConn = ?"),
        {map.value(QStringLiteral("numberJudges")), map.value(QStringLiteral("kort")),
         map.value(QStringLiteral("socket"))});
}

// An unknown id gives an empty object, while a released terminal is still found, with socket -1.
QJsonObject SqlRequest::deviceSelect(int id)
{
    run(QStringLiteral("SELECT * FROM device WHERE iddevice = ?"), {id});
    if (!query.next())
        return {};
    return {{"device_name", query.value(QStringLiteral("device_name")).toString()},
            {"device_socketConn", query.value(QStringLiteral("device_socketConn")).toInt()}};
}

// This also writes: the judge number is read first because the release that follows resets it to
// 0. A result of 0 means either that the socket has no row or that its terminal had no judge
// number.
int SqlRequest::selNumSud(int socket)
{
    run(QStringLiteral("SELECT device_sudNum FROM device WHERE device_socketConn = ?"), {socket});
    if (!query.next())
        return 0;
    const int number = query.value(QStringLiteral("device_sudNum")).toInt();
    if (number == 0) {
        // A terminal without a judge number releases only itself; releasing
        // "every device with number 0" would cut every waiting terminal loose.
        run(QStringLiteral("UPDATE device SET device_socketConn = '-1' , device_sudNum = '0' , "
                           "device_courtNum = '0' WHERE device_socketConn = ?"),
            {socket});
    } else {
        run(QStringLiteral("UPDATE device SET device_socketConn = '-1' , device_sudNum = '0' , "
                           "device_courtNum = '0' WHERE device_sudNum = ?"),
            {number});
    }
    return number;
}

int SqlRequest::numSudOfSocket(int socket)
{
    run(QStringLiteral("SELECT device_sudNum FROM device WHERE device_socketConn = ?"), {socket});
    return firstInt("device_sudNum");
}

// All three values must match in one row. With socket 12 seated as judge 3 on court 1, asking for
// judge 3 on court 2 counts 0 rows and gives false.
bool SqlRequest::judgeBound(int socket, int judge, int court)
{
    run(QStringLiteral("SELECT COUNT(*) as bound FROM device WHERE device_socketConn = ? AND "
                       "device_sudNum = ? AND device_courtNum = ?"),
        {socket, judge, court});
    return firstInt("bound") > 0;
}

// Counts by court alone, without looking at the judge number. Released and newly registered
// terminals drop out because their court is set to 0.
int SqlRequest::countJudges(int court)
{
    run(QStringLiteral("SELECT COUNT(*) as judgesCount FROM device WHERE device_courtNum = ?"),
        {court});
    return firstInt("judgesCount");
}

// Removes the judge's earlier mark and grades for this performance before marking the judge again,
// so a repeated call leaves one mark and the judge has to grade anew. The answer lists all judges
// now marked for the performance.
QJsonObject SqlRequest::connectJudges(const QJsonObject &object)
{
    const int judge = object.value(QStringLiteral("judgesNum")).toInt();
    const int performance = object.value(QStringLiteral("idperfomance")).toInt();
    run(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ? AND  nomersud = ?"),
        {performance, judge});
    run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
        {performance, judge});
    // Judge 0, which is also what a missing "judgesNum" reads as, is not marked; the two deletions
    // above have already run for it.
    if (judge == 0)
        return {};
    run(QStringLiteral("INSERT INTO sudgotov (vistuplenie_idvistuplenie, nomersud) VALUES (?, ?)"),
        {performance, judge});
    run(QStringLiteral("SELECT nomersud FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"),
        {performance});
    QJsonObject result;
    // Each judge becomes a numbered key holding a one-element array: rows 3 and 1 give "judges0":
    // [{"nomersud": 3}] and "judges1": [{"nomersud": 1}]. The statement has no ORDER BY, so the
    // numbering says nothing about judge order.
    for (int i = 0; query.next(); ++i) {
        const QJsonObject entry{{"nomersud", query.value(QStringLiteral("nomersud")).toInt()}};
        result.insert(QStringLiteral("judges") + QString::number(i), QJsonArray{entry});
    }
    return result;
}

// Counts rows, which equals the number of judges as long as connectJudges deletes a judge's old
// row before inserting the new one.
int SqlRequest::countJudgesPerfomance(int idPerfomance)
{
    run(QStringLiteral("SELECT COUNT(*) as judgesCount FROM sudgotov "
                       "WHERE vistuplenie_idvistuplenie = ?"),
        {idPerfomance});
    return firstInt("judgesCount");
}

// Keeps one row per court: an existing row is updated and keeps its id, otherwise a row is
// inserted. Either way the row's id is returned.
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
        // Selected again because the UPDATE replaced the earlier result on `query`.
        run(select, {court});
        return firstInt("idsettings");
    }
    run(QStringLiteral("INSERT INTO settings (settings_kort, settings_sys, settings_count_judges, "
                       "settings_vid) VALUES(?, ?, ?, ?)"),
        {court, map.value(QStringLiteral("system")), map.value(QStringLiteral("countJudges")),
         map.value(QStringLiteral("vidSport"))});
    run(QStringLiteral("SELECT idsettings FROM settings WHERE idsettings = LAST_INSERT_ID()"));
    return firstInt("idsettings");
}

// The keys "0", "1" and "2" are column positions: id, name and card, all sent as strings. An empty
// list can mean no judges or a failed statement; lastFailed() tells them apart.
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

// An "idSudi" of 0, or none at all, adds a judge; any other id rewrites the name and card of that
// judge.
bool SqlRequest::addTableJudges(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    const QString name = object.value(QStringLiteral("fioLabel")).toString();
    const QString card = object.value(QStringLiteral("idNFC")).toString();
    if (id == 0)
        return run(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES (?, ?)"),
                   {name, card});
    return run(QStringLiteral("UPDATE sudi SET sudi_fio = ?, sudi_karta = ? WHERE idsudi = ?"),
               {name, card, id});
}

bool SqlRequest::delJudges(const QJsonObject &object)
{
    // A missing or non-numeric id reads as 0 and is refused here without a statement being sent.
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    if (id < 1)
        return false;
    return run(QStringLiteral("DELETE FROM sudi WHERE idsudi = ?"), {id});
}
