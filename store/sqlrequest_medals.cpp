// Medals: the categories with results, and what says whether one is over.

#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

using namespace SqlText;

QStringList SqlRequest::medalCategories()
{
    // Categories with results, in the order their first result was accepted.
    run(QStringLiteral(
        "SELECT rang_category FROM rang GROUP BY rang_category ORDER BY MIN(vistuplenie_idvistuplenie)"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

SqlRequest::CategoryState SqlRequest::categoryState(const QString &category)
{
    CategoryState state;
    // Rematches are left out of the outer query and counted in the subquery, so they neither raise
    // the last round nor add to the waiting performances. The category is bound twice, once for
    // each.
    run(QStringLiteral("SELECT MAX(v.vistuplenie_krugNomer), SUM(v.vistuplenie_zaversheno = 0), "
                       "MIN(v.vistuplenie_system), MAX(v.vistuplenie_system), (SELECT COUNT(*) FROM vistuplenie r "
                       "WHERE r.vistuplenie_kategoria = ? AND r.vistuplenie_rematchOf <> 0 AND "
                       "r.vistuplenie_zaversheno = 0) FROM vistuplenie v WHERE v.vistuplenie_kategoria = ? AND "
                       "v.vistuplenie_rematchOf = 0"),
        {category, category});
    // Without GROUP BY the aggregates give one row even for an unknown category, so a NULL maximum
    // is what tells that it has no performances.
    if (!query.next() || query.value(0).isNull())
        return state;
    state.known = true;
    state.lastRound = query.value(0).toInt();
    state.waiting = query.value(1).toInt();
    // Rows of systems 1 and 2 give a minimum of 1 and a maximum of 2, which differ, so the mixed
    // category reports 0.
    state.system = query.value(2).toInt() == query.value(3).toInt() ? query.value(2).toInt() : 0;
    state.rematchesWaiting = query.value(4).toInt();
    return state;
}

// MAX over an empty round is NULL, which reads as 0.
int SqlRequest::highestStartNumber(const QString &category, int round)
{
    run(QStringLiteral("SELECT MAX(vistuplenie_nomer) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ?"),
        {category, round});
    return query.next() ? query.value(0).toInt() : 0;
}
