#pragma once

#include "domain/athlete.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlRequest;

namespace NextRound {

// The list of the next round: the best `count` of `category`'s round `round`,
// for 8 or fewer the lowest-placed first, otherwise in the order they performed.
QStringList names(SqlRequest &sql, int count, const QString &category, int round);
// The same, with the details of their entries.
QList<AthleteDetails> athletes(SqlRequest &sql, int count, const QString &category, int round);

} // namespace NextRound
