#pragma once

#include "domain/deduction.h"
#include "store/repository.h"

#include <QList>
#include <QString>

// The 0.3 deductions of the performances: their number on the performance's
// row (vistuplenie_deduction) and each one's reason (table deduction).
class DeductionRepository : public Repository
{
public:
    using Repository::Repository;

    // One more, with its reason ("boundary", "time", anything else "other"
    // with `text`): the number now given.
    Answer<int> add(int performance, const QString &reason, const QString &text);
    // The last one given taken back: the number now given.
    Answer<int> takeBack(int performance);
    // How many were given (0 for no such performance).
    Answer<int> count(int performance) const;
    // Each one given, in order; those given before reasons were kept are "other".
    Answer<QList<Deduction>> of(int performance) const;
    // The number set as given, with no reasons (a day put together by a tool).
    bool setCount(int performance, int count);
};
