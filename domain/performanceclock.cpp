/*
 * Drives two countdowns so that the end of the rest also stops the performance countdown.
 */
#include "domain/performanceclock.h"

#include "domain/countdown.h"

PerformanceClock::PerformanceClock(QObject *parent)
    : QObject(parent)
    , perf(new Countdown(this))
    , pause(new Countdown(this))
{
    connect(pause, &Countdown::finished, perf, &Countdown::stop);
}

void PerformanceClock::startPerformance()
{
    // The next performance ends the rest: the rest's end must not stop it.
    pause->stop();
    perf->start(performanceSeconds);
}

void PerformanceClock::startRest()
{
    pause->start(restSeconds);
}

void PerformanceClock::reset()
{
    pause->reset(restSeconds);
    perf->reset(performanceSeconds);
}

// The performance countdown alone picks the branch: it is stopped before the rest starts, since
// startRest() leaves it running.
void PerformanceClock::toggle()
{
    if (perf->isActive()) {
        perf->stop();
        startRest();
    } else {
        startPerformance();
    }
}
