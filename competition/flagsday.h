#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QScopedPointer>

class SqlRequest;

namespace ZAVO {
class PerformanceRun;
}

// The flag bouts' day on one court, without a window: bouts into the queue,
// a bout stopped and fought again, a waiting bout removed, the results.
class FlagsDay
{
public:
    explicit FlagsDay(ZAVO::PerformanceRun *run);
    ~FlagsDay();

    // Bouts into the queue (the athletes, the category, the form); false when
    // the database did not take them.
    bool addBouts(const QJsonObject &list);
    // Stops the running bout: it is fought again from the start, so its flags
    // go down. The bout stopped (0: none ran).
    int stop();
    // A waiting bout leaves the queue.
    void remove(int id);
    // The bouts decided, in the order they were: "id", "category",
    // "sportsmen" ("blue|red|forms"), "blue" and "red" flags.
    QJsonArray results();

private:
    ZAVO::PerformanceRun *run;
    QScopedPointer<SqlRequest> sql;
};
