#pragma once

#include "domain/medals.h"

#include <QList>
#include <QString>

class SqlRequest;

// Where a category's athletes finished, from its rounds: the cut-off rounds
// in their ranking order (a later round before an earlier one), side by side
// the final's winner and loser, then the losers of each earlier round sharing
// a place. Read through `sql`, on whichever connection it works.
namespace Standings {

// A category's athletes from first to last once it is finished (nothing
// waits and no round follows); `finished` false and empty otherwise.
QList<Medals::Placed> ofCategory(SqlRequest &sql, const QString &category, bool *finished);
// The medals of every finished category, in the order the categories began.
QList<Medals::Category> finishedCategories(SqlRequest &sql, const Medals::Rule &rule);

} // namespace Standings
