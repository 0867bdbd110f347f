/*
 * Decides flag bouts from the votes last read and hands the outcome to the performance run. The
 * run's signals keep the votes current: a start clears them, and each reading replaces them whole.
 * Accepting, stopping and starting therefore share one set of votes.
 */
#include "competition/flagsday.h"

#include "competition/performancerun.h"
#include "store/graderepository.h"
#include "store/sqlrequest.h"

FlagsDay::FlagsDay(ZAVO::PerformanceRun *run, QObject *parent)
    : QObject(parent)
    , run(run)
    , sql(new SqlRequest)
{
    connect(run, &ZAVO::PerformanceRun::started, this, [this] { flags = {}; });
    connect(run, &ZAVO::PerformanceRun::gradesRead, this, [this](const QJsonObject &grades) { flags = grades; });
}

FlagsDay::Decision FlagsDay::accept()
{
    Decision d;
    // Until the grades are complete the caller gets a default decision, with the result Undecided
    // and nothing finished.
    if (run->state() != ZAVO::PerformanceRun::GradesComplete)
        return d;
    d.sportsmen = run->data().sportsmen;
    d.count = Bout::countFlags(flags);
    d.result = Bout::decideFlags(d.count);
    const QStringList names = d.sportsmen.split(QLatin1Char('|'));
    int winner = 0;
    QString decision; // for the results page
    if (d.result == Bout::Result::Blue) {
        winner = 1;
        decision = QStringLiteral("Победа синего: ") + names.value(0);
    } else if (d.result == Bout::Result::Red) {
        winner = 2;
        decision = QStringLiteral("Победа красного: ") + names.value(1);
    } else {
        decision = QStringLiteral("Поровну: решение рефери");
    }
    // Equal flags are finished too, with winner 0.
    d.done = run->finish({{"winner", winner}, {"blue", d.count.blue}, {"red", d.count.red}, {"decision", decision}});
    return d;
}

FlagsDay::~FlagsDay() = default;

bool FlagsDay::addBouts(const QJsonObject &list)
{
    return sql->flagsServer(list);
}

int FlagsDay::stop()
{
    // The id is read before the stop, as the run's data may not describe the bout afterwards; its
    // stored grades are removed by that id.
    const int id = run->data().idvist;
    run->stop();
    flags = {};
    if (id != 0)
        GradeRepository().removeAll(id);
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
