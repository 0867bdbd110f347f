#include "db/sqlrequest.h"

#include "db/database.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

namespace {

const QString performanceColumns = QStringLiteral(
    "select idvistuplenie, vistuplenie_nomer, vistuplenie_activno, vistuplenie_zaversheno, "
    "vistuplenie_sort, vistuplenie_pokaz, vistuplenie_krugNomer, vistuplenie_sportsmen, "
    "phumse_name, vistuplenie_kategoria, vistuplenie_pred, phumse_idphumse, vistuplenie_count "
    "from vistuplenie left outer join phumse on phumse.idphumse=vistuplenie.phumse_idphumse");

const QString rowInsert = QStringLiteral(
    "INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_activno, "
    "vistuplenie_zaversheno, vistuplenie_sportsmen, phumse_idphumse, vistuplenie_kategoria, "
    "vistuplenie_pred, vistuplenie_krugNomer, vistuplenie_count) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Ranking order; the performance id settles full ties so that the listing,
// the places and the next round always agree with each other.
const QString rankingOrder = QStringLiteral(
    "rang_tot DESC, rang_sumpres DESC, rang_sumobsh DESC, vistuplenie_idvistuplenie");

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Rolls back unless committed: a list is stored whole or not at all.
class Transaction
{
public:
    Transaction()
        : db(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false))
        , open(db.transaction())
    {
    }
    ~Transaction()
    {
        if (open)
            db.rollback();
    }
    bool commit()
    {
        if (!open)
            return false;
        open = false;
        return db.commit();
    }

private:
    QSqlDatabase db;
    bool open;
};

} // namespace

SqlRequest::SqlRequest()
    : query(unopened)
{
}

SqlRequest::~SqlRequest()
{
    delete database;
}

void SqlRequest::connectDB()
{
    if (!database)
        database = new Database;
    database->connDataPult();
    query = QSqlQuery(unopened);
    connected = true;
}

void SqlRequest::discDB()
{
    if (database)
        database->discData();
}

bool SqlRequest::isConnected() const
{
    return connected
           && QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false)
                  .isOpen();
}

bool SqlRequest::run(const QString &sql, const QVariantList &binds)
{
    query.clear();
    return execStatement(query, sql, binds);
}

int SqlRequest::firstInt(const char *column)
{
    return query.next() ? query.value(QString::fromLatin1(column)).toInt() : 0;
}

int SqlRequest::insertedId()
{
    return query.lastInsertId().toInt();
}

// ---------------------------------------------------------------------------
// Devices, judges and court settings

int SqlRequest::addDevice(const QMap<QString, QString> &map)
{
    const QString name = map.value(QStringLiteral("device_name"));
    const QString socket = map.value(QStringLiteral("device_socketConn"));
    run(QStringLiteral("SELECT iddevice FROM device WHERE device_name = ?"), {name});
    if (query.next()) {
        const int id = query.value(QStringLiteral("iddevice")).toInt();
        run(QStringLiteral("UPDATE device SET device_socketConn = ? , device_sudNum = '0' , "
                           "device_courtNum = '0' WHERE iddevice = ?"),
            {socket, id});
        return id;
    }
    run(QStringLiteral("INSERT INTO device (device_name, device_socketConn) VALUES(?, ?)"),
        {name, socket});
    run(QStringLiteral("SELECT iddevice FROM device WHERE iddevice = LAST_INSERT_ID()"));
    return firstInt("iddevice");
}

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

bool SqlRequest::judgeBound(int socket, int judge, int court)
{
    run(QStringLiteral("SELECT COUNT(*) as bound FROM device WHERE device_socketConn = ? AND "
                       "device_sudNum = ? AND device_courtNum = ?"),
        {socket, judge, court});
    return firstInt("bound") > 0;
}

int SqlRequest::countJudges(int court)
{
    run(QStringLiteral("SELECT COUNT(*) as judgesCount FROM device WHERE device_courtNum = ?"),
        {court});
    return firstInt("judgesCount");
}

QJsonObject SqlRequest::connectJudges(const QJsonObject &object)
{
    const int judge = object.value(QStringLiteral("judgesNum")).toInt();
    const int performance = object.value(QStringLiteral("idperfomance")).toInt();
    run(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ? AND  nomersud = ?"),
        {performance, judge});
    run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
        {performance, judge});
    if (judge == 0)
        return {};
    run(QStringLiteral("INSERT INTO sudgotov (vistuplenie_idvistuplenie, nomersud) VALUES (?, ?)"),
        {performance, judge});
    run(QStringLiteral("SELECT nomersud FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"),
        {performance});
    QJsonObject result;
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
    const int id = object.value(QStringLiteral("idSudi")).toInt();
    if (id < 1)
        return false;
    return run(QStringLiteral("DELETE FROM sudi WHERE idsudi = ?"), {id});
}

// ---------------------------------------------------------------------------
// Performance queue

QJsonObject SqlRequest::startVistup(int system)
{
    run(performanceColumns
        + QStringLiteral(" where (vistuplenie_activno=0 or vistuplenie_activno=1) and "
                         "vistuplenie_zaversheno=0 order by vistuplenie_sort, idvistuplenie limit 1"));
    if (!query.next())
        return {};

    const int id = query.value(QStringLiteral("idvistuplenie")).toInt();
    const QString formName = query.value(QStringLiteral("phumse_name")).toString();
    QJsonObject result;
    if (system >= 1 && system <= 4) {
        result.insert(QStringLiteral("nomer"), query.value(QStringLiteral("vistuplenie_nomer")).toInt());
        result.insert(QStringLiteral("sportsmen"),
                      query.value(QStringLiteral("vistuplenie_sportsmen")).toString());
        result.insert(QStringLiteral("kategoria"),
                      query.value(QStringLiteral("vistuplenie_kategoria")).toString());
        result.insert(QStringLiteral("idvist"), id);
        result.insert(QStringLiteral("system"), system);
    }
    if (system >= 1 && system <= 3) {
        result.insert(QStringLiteral("pokaz"), query.value(QStringLiteral("vistuplenie_pokaz")).toInt());
        result.insert(QStringLiteral("krugNomer"),
                      query.value(QStringLiteral("vistuplenie_krugNomer")).toInt());
        result.insert(QStringLiteral("idphumse"), query.value(QStringLiteral("phumse_idphumse")).toInt());
        result.insert(QStringLiteral("idvistpred"),
                      query.value(QStringLiteral("vistuplenie_pred")).toInt());
        const int forms = query.value(QStringLiteral("vistuplenie_count")).toInt();
        result.insert(QStringLiteral("kolPhum"), forms);
        if (forms == 1) {
            result.insert(QStringLiteral("phumse"), QStringLiteral("1: ") + formName);
        } else if (forms == 2) {
            run(QStringLiteral("select phumse_idphumse, phumse_name from vistuplenie left outer "
                               "join phumse on phumse.idphumse=vistuplenie.phumse_idphumse "
                               "where idvistuplenie = ?"),
                {id + 1});
            const QString second = query.next() ? query.value(1).toString() : QString();
            result.insert(QStringLiteral("phumse"),
                          QStringLiteral("1: ") + formName + QStringLiteral(" | 2: ") + second);
        }
    }
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=1 WHERE idvistuplenie=?"), {id});
    return result;
}

void SqlRequest::stopVistup(const QJsonObject &object)
{
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=0 WHERE vistuplenie_zaversheno = 0 "
                       "AND idvistuplenie=?"),
        {object.value(QStringLiteral("idvitup")).toInt()});
}

QPair<int, int> SqlRequest::numberRound(const QString &category, const int &round)
{
    auto count = [&](const QString &sql, const char *failure, int *result) {
        query.clear();
        if (!query.prepare(sql)) {
            qWarning() << failure << query.lastError().text();
            return false;
        }
        query.bindValue(QStringLiteral(":value"), category);
        query.bindValue(QStringLiteral(":round"), round);
        if (!query.exec() || !query.next()) {
            qWarning() << failure << query.lastError().text();
            return false;
        }
        *result = query.value(0).toInt();
        return true;
    };
    int all = 0;
    int finished = 0;
    if (!count(QStringLiteral("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_kategoria = :value "
                              "and vistuplenie_krugNomer = :round"),
               "Ошибка в запросе 1:", &all))
        return {-1, -1};
    if (!count(QStringLiteral("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_zaversheno = 1 and "
                              "vistuplenie_kategoria = :value and vistuplenie_krugNomer = :round"),
               "Ошибка в запросе 2:", &finished))
        return {-1, -1};
    return {all, finished};
}

QJsonObject SqlRequest::selectParticipants(const QString &category, int round)
{
    run(QStringLiteral("SELECT phumse_name FROM zovazi.vistuplenie left outer join phumse on "
                       "phumse.idphumse=vistuplenie.phumse_idphumse where vistuplenie_kategoria = ? "
                       "and vistuplenie_krugNomer = ? group by phumse_name"),
        {category, round});
    int forms = 0;
    while (query.next())
        ++forms;
    run(QStringLiteral(
            "SELECT vistuplenie_nomer, vistuplenie_sportsmen, GROUP_CONCAT(phumse_name SEPARATOR ', ') "
            "AS phumse, SUM(vistuplenie_zaversheno) as zaversheno, SUM(vistuplenie_activno) as "
            "activno FROM zovazi.vistuplenie left outer join phumse on "
            "phumse.idphumse=vistuplenie.phumse_idphumse where vistuplenie_kategoria = ? and "
            "vistuplenie_krugNomer = ? group by vistuplenie_nomer, vistuplenie_sportsmen"),
        {category, round});
    QJsonArray participants;
    while (query.next()) {
        participants.append(QJsonObject{
            {"nomer", query.value(QStringLiteral("vistuplenie_nomer")).toInt()},
            {"sportsmen", query.value(QStringLiteral("vistuplenie_sportsmen")).toString()},
            {"zaversheno", query.value(QStringLiteral("zaversheno")).toInt()},
            {"activno", query.value(QStringLiteral("activno")).toInt()},
            {"phumse", query.value(QStringLiteral("phumse")).toString()}});
    }
    return {{"countPhumse", forms}, {"participants", participants}};
}

void SqlRequest::delAllPerfomance()
{
    run(QStringLiteral("DELETE FROM vistuplenie WHERE TRUE;"));
}

int SqlRequest::kolPhumKatek(const QJsonObject &object)
{
    run(QStringLiteral("SELECT COUNT(*) as kolPhum from vistuplenie where (vistuplenie_zaversheno = 0 "
                       "or vistuplenie_zaversheno = 1) and vistuplenie_nomer = ? and "
                       "vistuplenie_krugNomer = ? and vistuplenie_sportsmen = ? and "
                       "vistuplenie_kategoria = ?"),
        {object.value(QStringLiteral("nomer")).toInt(), object.value(QStringLiteral("krugNomer")).toInt(),
         object.value(QStringLiteral("sportsmen")).toString(),
         object.value(QStringLiteral("kategoria")).toString()});
    return firstInt("kolPhum");
}

void SqlRequest::updatePerfomance(const QJsonObject &object)
{
    auto text = [&](const char *key) { return object.value(QLatin1String(key)).toString(); };
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno = ? , vistuplenie_zaversheno = ? , "
                       "vistuplenie_sort = ? , vistuplenie_pokaz = ? , vistuplenie_sportsmen = ? "
                       "WHERE idvistuplenie = ?"),
        {text("2"), text("3"), text("4"), text("5"), text("7"), text("0")});
}

void SqlRequest::delPerfomance(int id)
{
    run(QStringLiteral("DELETE FROM vistuplenie WHERE idvistuplenie = ?"), {id});
}

void SqlRequest::delTwoVistup(int first, int second)
{
    run(QStringLiteral("DELETE FROM vistuplenie WHERE idvistuplenie = ?"), {first});
    run(QStringLiteral("DELETE FROM vistuplenie WHERE idvistuplenie = ?"), {second});
}

void SqlRequest::delVist(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idvistuplenie")).toString().toInt();
    const QString predOf = QStringLiteral("SELECT vistuplenie_pred FROM vistuplenie WHERE idvistuplenie = ?");
    run(predOf, {id});
    const int pred = firstInt("vistuplenie_pred");
    if (pred != 0) {
        delTwoVistup(id, pred);
        return;
    }
    run(predOf, {id + 1});
    const int nextPred = firstInt("vistuplenie_pred");
    if (nextPred != 0)
        delTwoVistup(id + 1, nextPred);
    else
        delPerfomance(id);
}

QJsonObject SqlRequest::speechNextSpormen()
{
    run(QStringLiteral("select vistuplenie_sportsmen, vistuplenie_kategoria, vistuplenie_pokaz from "
                       "vistuplenie where vistuplenie_activno=0 and vistuplenie_zaversheno=0 and "
                       "vistuplenie_pokaz = 1"));
    if (!query.next())
        return {};
    return {{"sportsmenNext", query.value(QStringLiteral("vistuplenie_sportsmen")).toString()},
            {"kategoriaNext", query.value(QStringLiteral("vistuplenie_kategoria")).toString()},
            {"nextPokaz", query.value(QStringLiteral("vistuplenie_pokaz")).toInt()}};
}

// ---------------------------------------------------------------------------
// Grades and totals

int SqlRequest::storeGrade(const QJsonObject &message, const char *idKey, const char *accuracyKey,
                           const char *presentationKey)
{
    int judgeId = 0;
    const QString card = message.value(QStringLiteral("sudi_karta")).toString();
    if (!card.isEmpty()) {
        run(QStringLiteral("SELECT idsudi FROM sudi WHERE sudi_karta = ?"), {card});
        judgeId = firstInt("idsudi");
    }
    // One row per judge per performance: a repeated or corrected grade replaces
    // the judge's earlier one instead of counting twice.
    const QVariant judge = judgeId >= 1 ? QVariant(judgeId) : QVariant(QVariant::Int);
    return run(QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, "
                              "sudi_idsudi, ocenki_t, ocenki_p) VALUES (?, ?, ?, ?, ?) "
                              "ON DUPLICATE KEY UPDATE sudi_idsudi = VALUES(sudi_idsudi), "
                              "ocenki_t = VALUES(ocenki_t), ocenki_p = VALUES(ocenki_p)"),
               {message.value(QLatin1String(idKey)).toInt(),
                message.value(QStringLiteral("nomersud")).toInt(), judge,
                message.value(QLatin1String(accuracyKey)).toInt(),
                message.value(QLatin1String(presentationKey)).toInt()});
}

void SqlRequest::ocenkiAdd(const QJsonObject &message)
{
    storeGrade(message, "idvistuplenie", "ocenkiT", "ocenkiP");
}

QJsonObject SqlRequest::deleteGradesPerfomance()
{
    run(QStringLiteral("select idvistuplenie, vistuplenie_pokaz from vistuplenie where "
                       "vistuplenie_activno=1 and vistuplenie_zaversheno=0 order by vistuplenie_sort, "
                       "idvistuplenie limit 1"));
    if (!query.next())
        return {};
    return {{"idvist", query.value(QStringLiteral("idvistuplenie")).toInt()},
            {"pokaz", query.value(QStringLiteral("vistuplenie_pokaz")).toInt()}};
}

void SqlRequest::delOcenki(const QJsonObject &object)
{
    run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
        {object.value(QStringLiteral("idvitup")).toInt(),
         object.value(QStringLiteral("delNomerSud")).toInt()});
}

bool SqlRequest::prynatGrades(int id)
{
    return run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=0, vistuplenie_zaversheno=1 "
                              "WHERE idvistuplenie = ?"),
               {id});
}

QJsonObject SqlRequest::ocenkiSelect(int id)
{
    accuracyGrades.clear();
    presentationGrades.clear();
    QJsonObject result{{"command", 3}};
    run(QStringLiteral("SELECT * FROM ocenki WHERE vistuplenie_idvistuplenie = ?"), {id});
    QJsonArray grades;
    while (query.next()) {
        const int judge = query.value(QStringLiteral("ocenki_nomsud")).toInt();
        const int accuracy = query.value(QStringLiteral("ocenki_t")).toInt();
        const int presentation = query.value(QStringLiteral("ocenki_p")).toInt();
        grades.append(QJsonObject{{"ocenki_nomsud", judge}, {"ocenki_t", accuracy}, {"ocenki_p", presentation}});
        accuracyGrades.append(accuracy);
        presentationGrades.append(presentation);
    }
    result.insert(QStringLiteral("ocenki"), grades);
    // Counted from the rows just read, so the count always matches the grades sent along.
    result.insert(QStringLiteral("ocenkiCount"), grades.size());
    return result;
}

QJsonObject SqlRequest::total() const
{
    // With no grades every figure is 0: nothing to drop, nothing to add.
    int sumAccuracy = 0;
    int sumPresentation = 0;
    for (int i = 0; i < accuracyGrades.size(); ++i) {
        sumAccuracy += accuracyGrades.at(i);
        sumPresentation += presentationGrades.value(i);
    }
    auto minOf = [](const QList<int> &l) { return l.isEmpty() ? 0 : *std::min_element(l.begin(), l.end()); };
    auto maxOf = [](const QList<int> &l) { return l.isEmpty() ? 0 : *std::max_element(l.begin(), l.end()); };
    const int accuracyMin = minOf(accuracyGrades);
    const int accuracyMax = maxOf(accuracyGrades);
    const int presentationMin = minOf(presentationGrades);
    const int presentationMax = maxOf(presentationGrades);
    return {{"sumAccuracy", sumAccuracy},
            {"sumPresentation", sumPresentation},
            {"accuracyMin", accuracyMin},
            {"accuracyMax", accuracyMax},
            {"accuracyMinMax", accuracyMin + accuracyMax},
            {"presentationMin", presentationMin},
            {"presentationMax", presentationMax},
            {"presentationMinMax", presentationMin + presentationMax}};
}

bool SqlRequest::btnKerugiAdd(const QJsonObject &message)
{
    qWarning() << "SqlRequest::btnKerugiAdd(QJsonObject json) btnKerugiAdd";
    QJsonObject withoutCard = message;
    withoutCard.remove(QStringLiteral("sudi_karta"));
    storeGrade(withoutCard, "idvistuplenie", "ocenkiT", "ocenkiP");
    return false;
}

bool SqlRequest::ocenkiAddSBS(const QJsonObject &message)
{
    storeGrade(message, "idvistuplenieBlue", "ocenkiTBlue", "ocenkiPBlue");
    return storeGrade(message, "idvistuplenieRed", "ocenkiTRed", "ocenkiPRed");
}

void SqlRequest::delOcenkiSBS(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idvitup")).toInt();
    QJsonObject second = object;
    second.insert(QStringLiteral("idvitup"), id + 1);
    delOcenki(object);
    delOcenki(second);
}

void SqlRequest::stopVistupSBS(const QJsonObject &object)
{
    const int id = object.value(QStringLiteral("idvitup")).toInt();
    QJsonObject second = object;
    second.insert(QStringLiteral("idvitup"), id + 1);
    stopVistup(object);
    stopVistup(second);
}

QJsonObject SqlRequest::flagsTotal(int id)
{
    QJsonObject result = ocenkiSelect(id);
    int blue = 0;
    int red = 0;
    for (int i = 0; i < accuracyGrades.size(); ++i) {
        blue += accuracyGrades.at(i);
        red += presentationGrades.value(i);
    }
    result.insert(QStringLiteral("totalBlue"), blue);
    result.insert(QStringLiteral("totalRed"), red);
    return result;
}

// ---------------------------------------------------------------------------
// Ranking and rounds

void SqlRequest::insertRange(const QMap<QString, QString> &record)
{
    const QString id = record.value(QStringLiteral("idvistuplenie"));
    const QString pred = record.value(QStringLiteral("idvistuplenie_pred"));
    QVariantList values{id, record.value(QStringLiteral("totalFirst"))};
    if (!pred.isEmpty())
        values << record.value(QStringLiteral("totalSecond")) << record.value(QStringLiteral("total")) << pred;
    else
        values << 0 << record.value(QStringLiteral("totalFirst")) << 0;
    values << record.value(QStringLiteral("sumAccuracyObsh"))
           << record.value(QStringLiteral("sumPresentationObsh")) << record.value(QStringLiteral("sumObsh"))
           << record.value(QStringLiteral("categories")) << record.value(QStringLiteral("nomer"))
           << record.value(QStringLiteral("athlethe")) << record.value(QStringLiteral("krugNomer"));

    // The earlier result of the performance is replaced, never lost without a new one.
    Transaction transaction;
    run(QStringLiteral("DELETE FROM rang WHERE vistuplenie_idvistuplenie = ?"), {id});
    if (!run(QStringLiteral("INSERT INTO rang (vistuplenie_idvistuplenie, rang_tot1, rang_tot2, rang_tot, "
                            "rang_vistplenie_pred, rang_sumteh, rang_sumpres,  rang_sumobsh, "
                            "rang_category, rang_athlethe_nomer, rang_athlethe, rang_tekKrug) VALUES "
                            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values)) {
        qWarning() << "SqlRequest::insertRange failed:" << query.lastError().text();
        return;
    }
    transaction.commit();
}

QJsonObject SqlRequest::selectRange(const QString &category, int round)
{
    run(QStringLiteral("SELECT * FROM rang WHERE rang_category = ? AND rang_tekKrug = ? order by ")
            + rankingOrder,
        {category, round});
    QJsonArray rows;
    while (query.next()) {
        QJsonObject row{
            {"rang_idperfomance", query.value(QStringLiteral("vistuplenie_idvistuplenie")).toInt()},
            {"rang_tot", fixed(query.value(QStringLiteral("rang_tot")).toDouble() / 1000, 3)},
            {"rang_athlethe", query.value(QStringLiteral("rang_athlethe")).toString()},
            {"rang_sumpres", fixed(query.value(QStringLiteral("rang_sumpres")).toDouble() / 1000, 3)},
            {"rang_sumobsh", fixed(query.value(QStringLiteral("rang_sumobsh")).toDouble() / 100, 2)}};
        const int pred = query.value(QStringLiteral("rang_vistplenie_pred")).toInt();
        if (pred != 0)
            row.insert(QStringLiteral("rang_idperfomance_pred"), pred);
        rows.append(row);
    }
    return {{"rang", rows}};
}

QJsonObject SqlRequest::selectMesto(const QString &category, int round)
{
    run(QStringLiteral("SELECT ROW_NUMBER() OVER(ORDER BY ") + rankingOrder
            + QStringLiteral(") AS mesto, vistuplenie_idvistuplenie FROM rang WHERE rang_category = ? "
                             "AND rang_tekKrug = ? ORDER BY mesto"),
        {category, round});
    QJsonObject result;
    for (int k = 1; query.next(); ++k) {
        const QJsonObject place{
            {"mesto", query.value(QStringLiteral("mesto")).toInt()},
            {"idvistuplenie", query.value(QStringLiteral("vistuplenie_idvistuplenie")).toInt()}};
        result.insert(QStringLiteral("mesto") + QString::number(k), QJsonArray{place});
    }
    return result;
}

int SqlRequest::countAthlethe(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) as countAthlethe FROM (SELECT vistuplenie_sportsmen FROM "
                       "vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? "
                       "group by vistuplenie_sportsmen) as countAthlethe"),
        {category, round});
    return firstInt("countAthlethe");
}

int SqlRequest::countRang(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) as countRang FROM rang WHERE rang_category = ? AND rang_tekKrug = ?"),
        {category, round});
    return firstInt("countRang");
}

QJsonObject SqlRequest::categoriesRang()
{
    run(QStringLiteral("SELECT group_concat(distinct rang_category) as rang_category FROM zovazi.rang "
                       "group by rang_category order by rang_category"));
    QJsonObject result;
    for (int k = 1; query.next(); ++k) {
        const QJsonObject entry{{"rang_category", query.value(QStringLiteral("rang_category")).toString()}};
        result.insert(QStringLiteral("categories") + QString::number(k), QJsonArray{entry});
    }
    return result;
}

QJsonObject SqlRequest::krugCategory(const QString &category)
{
    run(QStringLiteral("SELECT vistuplenie_krugNomer FROM zovazi.vistuplenie where vistuplenie_kategoria = ? "
                       "AND vistuplenie_zaversheno = 1 group by vistuplenie_krugNomer "
                       "order by vistuplenie_krugNomer"),
        {category});
    QJsonArray rounds;
    while (query.next())
        rounds.append(QJsonObject{{"nomer", query.value(QStringLiteral("vistuplenie_krugNomer")).toInt()}});
    return {{"kort", rounds}};
}

QStringList SqlRequest::nextKrug(int count, const QString &category, int round)
{
    if (count < 1)
        return {};
    run(QStringLiteral("SELECT * FROM rang WHERE rang_category = ? AND rang_tekKrug = ? order by ")
            + rankingOrder + QStringLiteral(" limit ?"),
        {category, round, count});
    QVector<QPair<int, QString>> best;
    while (query.next()) {
        best.append({query.value(QStringLiteral("vistuplenie_idvistuplenie")).toInt(),
                     query.value(QStringLiteral("rang_athlethe")).toString()});
    }
    QStringList names;
    if (count <= 8) {
        for (const auto &entry : best)
            names << entry.second;
        return names;
    }
    // Larger rounds keep the order in which the athletes performed.
    std::stable_sort(best.begin(), best.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    int previous = 0;
    bool first = true;
    for (const auto &entry : best) {
        if (!first && entry.first == previous)
            continue;
        names << entry.second;
        previous = entry.first;
        first = false;
    }
    return names;
}

int SqlRequest::countKrugCategory(const QString &category)
{
    run(QStringLiteral("SELECT COUNT(*) as countKrug FROM (SELECT group_concat(distinct rang_category) as "
                       "rang_category, group_concat(distinct rang_tekKrug) as rang_tekKrug FROM rang "
                       "WHERE rang_category = ? group by rang_category, rang_tekKrug) as T;"),
        {category});
    return firstInt("countKrug");
}

// ---------------------------------------------------------------------------
// Performance list builders

bool SqlRequest::insertPerformance(const QVariantList &values)
{
    if (run(rowInsert, values))
        return true;
    qWarning() << "SqlRequest: performance row not stored:" << query.lastError().text();
    return false;
}

bool SqlRequest::phumseServer(const QJsonObject &list)
{
    const int round = list.value(QStringLiteral("krugNomerSetting")).toInt();
    const int forms = list.value(QStringLiteral("kolPhumse")).toInt();
    const QString category = list.value(QStringLiteral("cat")).toString();
    const int formIds[2] = {list.value(QStringLiteral("phum1")).toInt(),
                            list.value(QStringLiteral("phum2")).toInt()};
    qWarning() << "SqlRequest::phumseServer(QJsonObject krugNomerSetting) " << round;
    if (forms < 1 || forms > 2) {
        qWarning() << "SqlRequest::phumseServer: a performance has 1 or 2 forms, not" << forms;
        return false;
    }

    Transaction transaction;
    const QStringList lines = list.value(QStringLiteral("str")).toString().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        run(QStringLiteral("select COUNT(TRIM(`vistuplenie_sportsmen`)) as duplicat from vistuplenie "
                           "where  vistuplenie_sportsmen = ? and vistuplenie_kategoria = ? and "
                           "vistuplenie_krugNomer = ?"),
            {line, category, round});
        if (firstInt("duplicat") != 0)
            continue;
        if (line.trimmed().isEmpty())
            continue;
        int firstFormId = 0;
        for (int j = 0; j < forms; ++j) {
            if (!insertPerformance({i + 1, j + 1, 0, 0, line, formIds[j], category,
                                    j == 0 ? 0 : firstFormId, round, forms}))
                return false;
            firstFormId = insertedId();
        }
    }
    return transaction.commit();
}

bool SqlRequest::olimpicServer(const QJsonObject &list)
{
    const QString category = list.value(QStringLiteral("cat")).toString();
    const int forms = list.value(QStringLiteral("kolPhumse")).toInt();
    const int formIds[2] = {list.value(QStringLiteral("phum1")).toInt(),
                            list.value(QStringLiteral("phum2")).toInt()};
    const QStringList first = list.value(QStringLiteral("sport1")).toString().split(QLatin1Char('\n'));
    const QStringList second = list.value(QStringLiteral("sport2")).toString().split(QLatin1Char('\n'));
    if (forms < 1 || forms > 2) {
        qWarning() << "SqlRequest::olimpicServer: a performance has 1 or 2 forms, not" << forms;
        return false;
    }
    for (int i = 0; i < first.size(); ++i) {
        if (!first.at(i).trimmed().isEmpty() && i >= second.size()) {
            qWarning() << "SqlRequest::olimpicServer: no opponent for" << first.at(i);
            return false;
        }
    }

    Transaction transaction;
    run(QStringLiteral("SELECT vistuplenie_krugNomer from vistuplenie where vistuplenie_kategoria = ?"),
        {category});
    const int found = firstInt("vistuplenie_krugNomer");
    const int round = found > 0 ? found + 1 : 1;

    int lastId = 0;
    for (int i = 0; i < first.size(); ++i) {
        for (int j = 0; j < forms; ++j) {
            if (first.at(i).trimmed().isEmpty())
                continue;
            // With two forms a bout is four rows: corner 1 form 1, corner 2
            // form 1, corner 1 form 2, corner 2 form 2; each form-2 row points
            // two rows back, to the same athlete's form 1.
            if (!insertPerformance({2 * i + 1, j + 1, 0, 0, first.at(i), formIds[j], category,
                                    j == 0 ? 0 : lastId - 1, round, forms}))
                return false;
            lastId = insertedId();
            if (!insertPerformance({2 * i + 2, j + 1, 0, 0, second.at(i), formIds[j], category,
                                    j == 0 ? 0 : lastId - 1, round, forms}))
                return false;
            lastId = insertedId();
        }
    }
    return transaction.commit();
}

QString SqlRequest::selectOlimpicVistup(int id)
{
    const QString sql = QStringLiteral(
        "select vistuplenie_sportsmen, phumse_name, phumse_idphumse from vistuplenie left outer join "
        "phumse on phumse.idphumse=vistuplenie.phumse_idphumse where idvistuplenie = ?");
    QString names;
    QString forms;
    run(sql, {id});
    if (query.next()) {
        names = query.value(QStringLiteral("vistuplenie_sportsmen")).toString();
        forms = query.value(QStringLiteral("phumse_name")).toString();
    }
    run(sql, {id + 3});
    if (query.next()) {
        names += QLatin1Char(';') + query.value(QStringLiteral("vistuplenie_sportsmen")).toString();
        forms += QLatin1Char('|') + query.value(QStringLiteral("phumse_name")).toString();
    }
    return names + QLatin1Char(':') + forms;
}

bool SqlRequest::flagsServer(const QJsonObject &list)
{
    const QString category = list.value(QStringLiteral("cat")).toString();
    const QString forms = QLatin1Char('|') + list.value(QStringLiteral("phum1")).toVariant().toString()
                          + QLatin1Char('|') + list.value(QStringLiteral("phum2")).toVariant().toString();
    const QStringList lines = list.value(QStringLiteral("str")).toString().split(QLatin1Char('\n'));
    Transaction transaction;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        qWarning() << "addChelVist = " << rowInsert;
        const bool ok = run(rowInsert, {i + 1, i + 1, 0, 0, lines.at(i) + forms, 17, category, 0, 1, 1});
        qWarning() << "ERROR = " << query.lastError().text();
        if (!ok)
            return false;
    }
    return transaction.commit();
}

QString SqlRequest::activePerformancesQuery()
{
    return performanceColumns
           + QStringLiteral(" where vistuplenie_zaversheno=0 order by vistuplenie_sort, idvistuplenie");
}

QString SqlRequest::allPerformancesQuery()
{
    return performanceColumns + QStringLiteral(" order by vistuplenie_sort, idvistuplenie");
}

QString SqlRequest::traditionalFormsQuery()
{
    // Ordered by id: the consoles store a form's position in this list as its id.
    return QStringLiteral("SELECT phumse_name FROM phumse where idphumse<17 ORDER BY idphumse;");
}
