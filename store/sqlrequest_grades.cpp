/*
 * Stores, reads back, deletes and totals the judges' grades, held in ocenki per performance and
 * judge number. The ways of storing share one upsert clause and one card lookup and differ in what
 * must hold first: storeGrade sets no condition, keptGrade needs a running performance, and
 * gradeFromSeat needs the judge's seat as well. Results arrive in the shared query member, so a
 * method has to read what it needs before the next statement runs. ocenkiSelect also leaves its
 * result in lastGrades, and total() works on that copy, so it describes whichever performance was
 * read last.
 */
#include "store/sqlrequest.h"

#include "domain/scoring.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// Grades and totals

namespace {
// One row per judge per performance: a repeated or corrected grade replaces
// the judge's earlier one instead of counting twice. The judge's card, when
// the terminal sent one, names the judge in the register (NULL when unknown).
const char *const gradeUpsert = "ON DUPLICATE KEY UPDATE sudi_idsudi = VALUES(sudi_idsudi), "
                                "ocenki_t = VALUES(ocenki_t), ocenki_p = VALUES(ocenki_p)";
// An empty card becomes NULL, which equals no row, and MIN over no rows is NULL. MIN also keeps
// this to a single value when several register rows have the same card, as a subquery used as a
// value must not return more than one row.
const char *const cardHolder = "(SELECT MIN(idsudi) FROM sudi WHERE sudi_karta = NULLIF(?, ''))";
} // namespace

// The key names are parameters because a side-by-side message carries two grades under different
// keys. A missing or non-numeric value is stored as 0.
int SqlRequest::storeGrade(const QJsonObject &message, const char *idKey, const char *accuracyKey,
                           const char *presentationKey)
{
    // The card lookup brings its own placeholder, so the card is bound third, between the judge
    // number and the accuracy grade.
    return run(QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, ocenki_t, "
                              "ocenki_p) VALUES (?, ?, %1, ?, ?) %2")
                   .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
               {message.value(QLatin1String(idKey)).toInt(), message.value(QStringLiteral("nomersud")).toInt(),
                message.value(QStringLiteral("sudi_karta")).toString(QStringLiteral("")),
                message.value(QLatin1String(accuracyKey)).toInt(),
                message.value(QLatin1String(presentationKey)).toInt()});
}

bool SqlRequest::ocenkiAdd(const QJsonObject &message)
{
    return storeGrade(message, "idvistuplenie", "ocenkiT", "ocenkiP");
}

// Returns 1 when stored, 0 when the seat or performance condition selected no row, and -1 when the
// statement failed. Values are bound in the order of the text: card and grades in the select list,
// then the seat, then the performance.
int SqlRequest::gradeFromSeat(const QJsonObject &message, int socket, int court)
{
    // The grade is stored only when the connection holds the judge's seat on
    // this court and the performance is the running one: one statement, so a
    // grade reaches its echo in two (this and the grades read back).
    const bool ok = runPrepared(
        QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, ocenki_t, ocenki_p) "
                       "SELECT v.idvistuplenie, d.device_sudNum, %1, ?, ? FROM vistuplenie v JOIN device d ON "
                       "d.device_socketConn = ? AND d.device_sudNum = ? AND d.device_courtNum = ? WHERE "
                       "v.idvistuplenie = ? AND v.vistuplenie_activno = 1 AND v.vistuplenie_zaversheno = 0 %2")
            .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
        {message.value(QStringLiteral("sudi_karta")).toString(QStringLiteral("")),
         message.value(QStringLiteral("ocenkiT")).toInt(), message.value(QStringLiteral("ocenkiP")).toInt(), socket,
         message.value(QStringLiteral("nomersud")).toInt(), court,
         message.value(QStringLiteral("idvistuplenie")).toInt()});
    if (!ok)
        return -1;
    // The connection reports rows found, not only rows changed: the same grade
    // sent again counts as stored.
    return query.numRowsAffected() > 0 ? 1 : 0;
}

// Takes the judge number from the message rather than from device, so it needs no connected seat,
// only a running performance. The results 1, 0 and -1 mean the same as in gradeFromSeat.
int SqlRequest::keptGrade(const QJsonObject &message)
{
    const bool ok = run(
        QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, ocenki_t, ocenki_p) "
                       "SELECT v.idvistuplenie, ?, %1, ?, ? FROM vistuplenie v WHERE v.idvistuplenie = ? AND "
                       "v.vistuplenie_activno = 1 AND v.vistuplenie_zaversheno = 0 %2")
            .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
        {message.value(QStringLiteral("nomersud")).toInt(),
         message.value(QStringLiteral("sudi_karta")).toString(QStringLiteral("")),
         message.value(QStringLiteral("ocenkiT")).toInt(), message.value(QStringLiteral("ocenkiP")).toInt(),
         message.value(QStringLiteral("idvistuplenie")).toInt()});
    if (!ok)
        return -1;
    return query.numRowsAffected() > 0 ? 1 : 0;
}

// The same condition that gradeFromSeat and keptGrade put in their WHERE clauses.
bool SqlRequest::performanceRunning(int id)
{
    run(QStringLiteral("SELECT COUNT(*) AS running FROM vistuplenie WHERE idvistuplenie = ? AND "
                       "vistuplenie_activno = 1 AND vistuplenie_zaversheno = 0"),
        {id});
    return firstInt("running") > 0;
}

// Deletes nothing itself: it returns the id and form number of the running performance, or an
// empty object when none is running.
QJsonObject SqlRequest::deleteGradesPerfomance(int system)
{
    const bool own = ownQueue(system);
    run(QStringLiteral("select idvistuplenie, vistuplenie_pokaz from vistuplenie where "
                       "vistuplenie_activno=1 and vistuplenie_zaversheno=0 ")
            + (own ? QStringLiteral("and vistuplenie_system = ? ") : QString())
            + QStringLiteral("order by vistuplenie_sort, idvistuplenie limit 1"),
        own ? QVariantList{system} : QVariantList{});
    if (!query.next())
        return {};
    return {{"idvist", query.value(QStringLiteral("idvistuplenie")).toInt()},
            {"pokaz", query.value(QStringLiteral("vistuplenie_pokaz")).toInt()}};
}

// Clears the rows of all judges for this performance in both tables, whereas delOcenki removes one
// judge's grade and leaves sudgotov alone.
void SqlRequest::deleteGrades(int id)
{
    run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ?"), {id});
    run(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"), {id});
}

void SqlRequest::delOcenki(const QJsonObject &object)
{
    run(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
        {object.value(QStringLiteral("idvitup")).toInt(), object.value(QStringLiteral("delNomerSud")).toInt()});
}

// Both flags change in one statement, so no reader finds the performance stopped but not yet
// finished. A repeated call moves the finish time.
bool SqlRequest::prynatGrades(int id)
{
    return run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno=0, vistuplenie_zaversheno=1, "
                              "vistuplenie_finishedAt = NOW() WHERE idvistuplenie = ?"),
               {id});
}

QJsonObject SqlRequest::ocenkiSelect(int id)
{
    QJsonObject result;
    runPrepared(
        QStringLiteral("SELECT ocenki_nomsud, ocenki_t, ocenki_p FROM ocenki WHERE vistuplenie_idvistuplenie = ?"),
        {id});
    QJsonArray grades;
    while (query.next()) {
        const int judge = query.value(QStringLiteral("ocenki_nomsud")).toInt();
        const int accuracy = query.value(QStringLiteral("ocenki_t")).toInt();
        const int presentation = query.value(QStringLiteral("ocenki_p")).toInt();
        grades.append(QJsonObject{{"ocenki_nomsud", judge}, {"ocenki_t", accuracy}, {"ocenki_p", presentation}});
    }
    result.insert(QStringLiteral("ocenki"), grades);
    // Counted from the rows just read, so the count always matches the grades sent along.
    result.insert(QStringLiteral("ocenkiCount"), grades.size());
    // Replaced even when no grades were found, so total() cannot go on using those of an earlier
    // performance.
    lastGrades = result;
    return result;
}

QJsonObject SqlRequest::total() const
{
    return Scoring::totals(lastGrades);
}

bool SqlRequest::btnKerugiAdd(const QJsonObject &message)
{
    qDebug() << "SqlRequest::btnKerugiAdd(QJsonObject json) btnKerugiAdd";
    // With the card removed, the lookup yields NULL, and the upsert then also clears a register
    // link stored earlier for this judge number.
    QJsonObject withoutCard = message;
    withoutCard.remove(QStringLiteral("sudi_karta"));
    storeGrade(withoutCard, "idvistuplenie", "ocenkiT", "ocenkiP");
    return false;
}

// The judge number and card are common to both grades; the two performance ids keep them apart as
// separate rows.
bool SqlRequest::ocenkiAddSBS(const QJsonObject &message)
{
    storeGrade(message, "idvistuplenieBlue", "ocenkiTBlue", "ocenkiPBlue");
    return storeGrade(message, "idvistuplenieRed", "ocenkiTRed", "ocenkiPRed");
}

// The pair is taken to have consecutive ids, so the message must name the lower one: 40 clears the
// judge's grade on 40 and 41.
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

// A flag bout is one performance holding both athletes, so the accuracy column counts for blue and
// the presentation column for red. Going through ocenkiSelect, this also replaces lastGrades.
QJsonObject SqlRequest::flagsTotal(int id)
{
    QJsonObject result = ocenkiSelect(id);
    const QJsonObject sums = Scoring::totals(result);
    result.insert(QStringLiteral("totalBlue"), sums.value(QStringLiteral("sumAccuracy")));
    result.insert(QStringLiteral("totalRed"), sums.value(QStringLiteral("sumPresentation")));
    return result;
}
