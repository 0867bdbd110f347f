#pragma once

#include "domain/athletestatus.h"
#include "store/repository.h"

#include <QString>

#include <optional>

// Athletes who did not come, were withdrawn or disqualified: the status on
// each of their performances of a round and on their ranking row.
class StatusRepository : public Repository
{
public:
    using Repository::Repository;

    // The athlete of performance `performance` with their status; none when
    // the row is gone.
    Answer<std::optional<AthleteInRound>> of(int performance) const;
    // Sets the status through any of the athlete's performances (a rematch
    // stands for the athlete whose ranking row it decides). Their waiting
    // performances are skipped (and come back when it is lifted); the ranking
    // row carries it. In a side-by-side bout the opponent's waiting
    // performances of the bout are skipped too: a walkover. All or nothing.
    bool set(int performance, const QString &status, const QString &reason);
};
