#pragma once

#include "competition/resultcorrection.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class SqlRequest;

// Results corrected after acceptance on the chief referee's order, for one
// competition system: how its next round follows from a round, and what
// follows a stored correction (the ranking's readers, the protocol).
class Corrections
{
public:
    using Stored = std::function<void(ResultCorrection::Outcome &done)>;

    Corrections(ResultCorrection::NextList next, Stored stored);
    ~Corrections();

    // The athlete of ranked performance `id` as accepted; empty with `refused`
    // saying why when there is nothing to correct.
    ResultCorrection::Athlete athlete(int id, QString *refused);
    // The registered judges, who may order a correction.
    QStringList referees();
    // Stores the changes (see ResultCorrection::apply); a stored one is followed up.
    ResultCorrection::Outcome apply(const ResultCorrection::Athlete &before, const ResultCorrection::Athlete &after,
                                    const QString &reason, const QString &orderedBy);

private:
    QScopedPointer<SqlRequest> sql;
    ResultCorrection::NextList next;
    Stored stored;
};
