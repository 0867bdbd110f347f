#include "competition/flagsday.h"

#include "competition/performancerun.h"
#include "store/sqlrequest.h"

FlagsDay::FlagsDay(ZAVO::PerformanceRun *run)
    : run(run)
    , sql(new SqlRequest)
{}

FlagsDay::~FlagsDay() = default;

bool FlagsDay::addBouts(const QJsonObject &list)
{
    return sql->flagsServer(list);
}

int FlagsDay::stop()
{
    const int id = run->data().idvist;
    run->stop();
    if (id != 0)
        sql->deleteGrades(id);
    return id;
}

void FlagsDay::remove(int id)
{
    sql->delPerfomance(id);
}

QJsonArray FlagsDay::results()
{
    return sql->flagResults();
}
