#pragma once

#include <QObject>

class Countdown;

// The two countdowns of a court: the performance (90 s) and the rest between
// forms (30 s). The rest ending also ends a performance countdown left running;
// a performance started during the rest ends the rest instead.
class PerformanceClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int performanceSeconds = 90;
    static constexpr int restSeconds = 30;

    explicit PerformanceClock(QObject *parent = nullptr);

    Countdown *performance() const { return perf; }
    Countdown *rest() const { return pause; }

    void startPerformance();
    void startRest();
    // One button for both: starts the performance, or, while it runs, stops it
    // and starts the rest.
    void toggle();
    // A new performance: both stopped, the performance's full time on show.
    void reset();

private:
    Countdown *perf;
    Countdown *pause;
};
