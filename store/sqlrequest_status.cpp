// Athletes who did not come, were withdrawn or disqualified.

#include "store/sqlrequest.h"

#include "domain/athletestatus.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QSqlError>

using namespace SqlText;

namespace {
// The athlete's performances of a round: the first form and every row that points back to it.
const QString athleteRows = QStringLiteral("(idvistuplenie = ? OR vistuplenie_pred = ?)");
} // namespace

QJsonObject SqlRequest::athleteStatus(int id)
{
    run(QStringLiteral("SELECT vistuplenie_status, vistuplenie_statusReason, vistuplenie_sportsmen, "
                       "vistuplenie_kategoria, vistuplenie_krugNomer, vistuplenie_nomer, vistuplenie_system "
                       "FROM vistuplenie WHERE idvistuplenie = ?"),
        {id});
    if (!query.next())
        return {};
    return {{"status", query.value(0).toString()},  {"reason", query.value(1).toString()},
            {"athlete", query.value(2).toString()}, {"category", query.value(3).toString()},
            {"round", query.value(4).toInt()},      {"nomer", query.value(5).toInt()},
            {"system", query.value(6).toInt()}};
}

bool SqlRequest::setAthleteStatus(int id, const QString &status, const QString &reason)
{
    if (!AthleteStatus::known(status))
        return false;
    // A rematch performance stands for the athlete whose ranking row it decides.
    if (const int decides = rematchOf(id))
        id = decides;
    Transaction transaction;
    if (!run(QStringLiteral("SELECT IF(vistuplenie_pred = 0, idvistuplenie, vistuplenie_pred) FROM vistuplenie "
                            "WHERE idvistuplenie = ?"),
             {id})
        || !query.next())
        return false;
    const int first = query.value(0).toInt();
    // The athlete's last form: its id keys the ranking row, as acceptance writes it.
    if (!run(QStringLiteral("SELECT idvistuplenie, vistuplenie_sportsmen, vistuplenie_kategoria, "
                            "vistuplenie_krugNomer, vistuplenie_nomer, vistuplenie_count, vistuplenie_system FROM "
                            "vistuplenie WHERE ")
                 + athleteRows + QStringLiteral(" ORDER BY vistuplenie_pokaz DESC, idvistuplenie DESC LIMIT 1"),
             {first, first})
        || !query.next())
        return false;
    const int last = query.value(0).toInt();
    const QString athlete = query.value(1).toString();
    const QString category = query.value(2).toString();
    const int round = query.value(3).toInt();
    const int nomer = query.value(4).toInt();
    const int forms = query.value(5).toInt();
    const int system = query.value(6).toInt();
    // Never a null text: the driver would bind NULL to a NOT NULL column.
    const QString kind = status.isEmpty() ? QStringLiteral("") : status;
    const QString why = status.isEmpty() || reason.trimmed().isEmpty() ? QStringLiteral("") : reason.trimmed();

    // Assignments run left to right: the running mark is read before the skip is written.
    const QString skip = QStringLiteral(
        "UPDATE vistuplenie SET vistuplenie_activno = IF(vistuplenie_zaversheno = 0, 0, vistuplenie_activno), "
        "vistuplenie_zaversheno = IF(vistuplenie_zaversheno = 0, 2, vistuplenie_zaversheno) ");
    const QString unskip = QStringLiteral("UPDATE vistuplenie SET vistuplenie_zaversheno = 0 ");
    // The athlete's forms and any rematch they were to perform.
    const QString allRows = QStringLiteral("(idvistuplenie = ? OR vistuplenie_pred = ? OR vistuplenie_rematchOf = ?)");
    if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_status = ?, vistuplenie_statusReason = ? WHERE ")
                 + allRows,
             {kind, why, first, first, last}))
        return false;
    if (!run((status.isEmpty() ? unskip + QStringLiteral("WHERE vistuplenie_zaversheno = 2 AND ")
                               : skip + QStringLiteral("WHERE "))
                 + allRows,
             {first, first, last}))
        return false;

    // The ranking row: the result's own, or one only for the status.
    const QString rowOf = QStringLiteral(" WHERE vistuplenie_idvistuplenie IN (?, ?)");
    if (status.isEmpty()) {
        if (!run(QStringLiteral("DELETE FROM rang") + rowOf + QStringLiteral(" AND rang_scored = 0"), {first, last})
            || !run(QStringLiteral("UPDATE rang SET rang_status = '', rang_statusReason = ''") + rowOf, {first, last}))
            return false;
    } else {
        if (!run(QStringLiteral("SELECT COUNT(*) AS n FROM rang") + rowOf, {first, last}))
            return false;
        const bool ranked = firstInt("n") > 0;
        const bool stored
            = ranked ? run(QStringLiteral("UPDATE rang SET rang_status = ?, rang_statusReason = ?") + rowOf,
                           {kind, why, first, last})
                     : run(QStringLiteral("INSERT INTO rang (vistuplenie_idvistuplenie, rang_vistplenie_pred, "
                                          "rang_category, rang_athlethe_nomer, rang_athlethe, rang_tekKrug, "
                                          "rang_system, rang_status, rang_statusReason, rang_scored) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                           {last, forms == 2 && last != first ? first : 0, category, nomer, athlete, round, system,
                            kind, why});
        if (!stored)
            return false;
    }

    // Side by side: the opponent of the bout wins without performing.
    if (system == 2 && nomer > 0) {
        const int opponent = nomer % 2 == 1 ? nomer + 1 : nomer - 1;
        const QString bout = QStringLiteral("WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                                            "vistuplenie_nomer = ? AND vistuplenie_status = ''");
        if (!run((status.isEmpty() ? unskip + bout + QStringLiteral(" AND vistuplenie_zaversheno = 2") : skip + bout),
                 {category, round, opponent}))
            return false;
    }
    if (!transaction.commit()) {
        qWarning() << "SqlRequest::setAthleteStatus failed:" << query.lastError().text();
        return false;
    }
    return true;
}

bool SqlRequest::roundComplete(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) AS rows_, COALESCE(SUM(vistuplenie_zaversheno = 0), 0) AS waiting FROM "
                       "vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ?"),
        {category, round});
    if (!query.next())
        return false;
    return query.value(0).toInt() > 0 && query.value(1).toInt() == 0;
}

// Full ties and their rematch

QJsonArray SqlRequest::fullTies(const QString &category, int round)
{
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie, rang_athlethe, rang_athlethe_nomer, ") + placeColumn
            + QStringLiteral(" FROM rang WHERE rang_category = ? AND rang_tekKrug = ? AND rang_status = '' ORDER BY ")
            + rankingOrder,
        {category, round});
    QMap<int, QJsonArray> byPlace;
    while (query.next())
        byPlace[query.value(3).toInt()].append(QJsonObject{
            {"id", query.value(0).toInt()}, {"athlete", query.value(1).toString()}, {"nomer", query.value(2).toInt()}});
    QJsonArray ties;
    for (auto it = byPlace.cbegin(); it != byPlace.cend(); ++it)
        if (it.value().size() > 1)
            ties.append(QJsonObject{{"place", it.key()}, {"athletes", it.value()}});
    return ties;
}

bool SqlRequest::addRematch(const QList<int> &rankingIds, int form)
{
    if (rankingIds.size() < 2)
        return false;
    Transaction transaction;
    // At the head of the system's queue: the rematch is performed next.
    run(QStringLiteral("SELECT COALESCE(MIN(vistuplenie_sort), 0) - 1 FROM vistuplenie WHERE "
                       "vistuplenie_zaversheno = 0"));
    const double sort = query.next() ? query.value(0).toDouble() : -1;
    for (int id : rankingIds) {
        if (!run(QStringLiteral("SELECT rang_athlethe, rang_athlethe_nomer, rang_category, rang_tekKrug, rang_system "
                                "FROM rang WHERE vistuplenie_idvistuplenie = ? AND rang_status = ''"),
                 {id})
            || !query.next())
            return false;
        const QVariantList row{query.value(1), 1, 0, 0, query.value(0), form, query.value(2), 0, query.value(3), 1,
                               query.value(4)};
        if (!insertPerformance(row))
            return false;
        const int rematch = insertedId();
        if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_rematchOf = ?, vistuplenie_sort = ? WHERE "
                                "idvistuplenie = ?"),
                 {id, sort, rematch})
            || !run(copyDetails, {id, rematch}))
            return false;
    }
    return transaction.commit();
}

int SqlRequest::rematchOf(int id)
{
    run(QStringLiteral("SELECT vistuplenie_rematchOf FROM vistuplenie WHERE idvistuplenie = ?"), {id});
    return firstInt("vistuplenie_rematchOf");
}

bool SqlRequest::acceptRematch(int id, int rematchOf, qint64 score)
{
    Transaction transaction;
    if (!prynatGrades(id)
        || !run(QStringLiteral("UPDATE rang SET rang_rematch = ? WHERE vistuplenie_idvistuplenie = ?"),
                {score, rematchOf}))
        return false;
    return transaction.commit();
}
