/*
 * Turns a round's ranking into the next round's list; names() only reduces what athletes()
 * returns.
 */
#include "competition/nextround.h"

#include "store/sqlrequest.h"

#include <algorithm>

namespace NextRound {

QList<AthleteDetails> athletes(SqlRequest &sql, int count, const QString &category, int round)
{
    QList<AthleteDetails> list = sql.nextRoundAthletes(count, category, round);
    // A count of 8 is still reversed, one of 9 is not.
    if (count <= 8)
        std::reverse(list.begin(), list.end());
    return list;
}

QStringList names(SqlRequest &sql, int count, const QString &category, int round)
{
    return AthleteDetails::names(athletes(sql, count, category, round));
}

} // namespace NextRound
