// Whether a round is over; full ties and their rematch.

#include "store/sqlrequest.h"

#include "domain/athletestatus.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QSqlError>

using namespace SqlText;

// A round without performances is not complete. Only the mark 0 counts as waiting, so skipped
// performances (mark 2) do not hold the round open. Rematch rows are not filtered out: one still
// waiting in this category and round keeps it open.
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
    // Athletes sharing a place are tied on the whole ranking key. The map returns the places in
    // ascending order; places 1, 2, 2 leave one entry, place 2 with two athletes.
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

// Queues one performance per tied athlete, each pointing back to the ranking row it decides. A
// failure on the way, such as an id without a ranking row or with a status, returns before the
// commit.
bool SqlRequest::addRematch(const QList<int> &rankingIds, int form)
{
    if (rankingIds.size() < 2)
        return false;
    Transaction transaction;
    // At the head of the system's queue: the rematch is performed next.
    run(QStringLiteral("SELECT COALESCE(MIN(vistuplenie_sort), 0) - 1 FROM vistuplenie WHERE "
                       "vistuplenie_zaversheno = 0"));
    // One below the smallest waiting position: 5 gives 4, and an empty queue gives -1. All rows of
    // this rematch share the value.
    const double sort = query.next() ? query.value(0).toDouble() : -1;
    for (int id : rankingIds) {
        if (!run(QStringLiteral("SELECT rang_athlethe, rang_athlethe_nomer, rang_category, rang_tekKrug, rang_system "
                                "FROM rang WHERE vistuplenie_idvistuplenie = ? AND rang_status = ''"),
                 {id})
            || !query.next())
            return false;
        // The values are copied out of query here because the statements that follow reuse it.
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

// Gives the id that keys the ranking row a rematch decides, or 0 for a regular performance.
int SqlRequest::rematchOf(int id)
{
    run(QStringLiteral("SELECT vistuplenie_rematchOf FROM vistuplenie WHERE idvistuplenie = ?"), {id});
    return firstInt("vistuplenie_rematchOf");
}

// The score goes to the ranking row of the original performance, so the rematch gets no row of its
// own. Grades and score share one transaction, as the ranking would otherwise miss a rematch
// already accepted.
bool SqlRequest::acceptRematch(int id, int rematchOf, qint64 score)
{
    Transaction transaction;
    if (!prynatGrades(id)
        || !run(QStringLiteral("UPDATE rang SET rang_rematch = ? WHERE vistuplenie_idvistuplenie = ?"),
                {score, rematchOf}))
        return false;
    return transaction.commit();
}
