#pragma once

#include "competition/performancerun.h"
#include "domain/bout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QScopedPointer>

class SqlRequest;

// The flag bouts' day on one court, without a window: bouts into the queue,
// a bout stopped and fought again, a waiting bout removed, «Принято» on the
// flags raised, the results.
class FlagsDay : public QObject
{
    Q_OBJECT

public:
    explicit FlagsDay(ZAVO::PerformanceRun *run, QObject *parent = nullptr);
    ~FlagsDay() override;

    // «Принято» once every judge raised a flag: the majority wins, equal
    // flags are the referee's (the bout is fought again).
    struct Decision
    {
        ZAVO::PerformanceRun::Acceptance done;
        QString sportsmen; // the bout as stored: "blue|red|forms"
        Bout::FlagCount count;
        Bout::Result result = Bout::Result::Undecided;
    };
    Decision accept();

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
    QJsonObject flags; // the running bout's votes as read last
};
