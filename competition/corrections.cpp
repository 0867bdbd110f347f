/*
 * Looks up an accepted result for correction and applies the corrected version through
 * ResultCorrection. A caller first takes the athlete from athlete(), edits a copy, and hands both
 * to apply(), which runs the owner's follow-up once the change is stored.
 */
#include "competition/corrections.h"

#include "store/judgerepository.h"
#include "store/sqlrequest.h"

Corrections::Corrections(ResultCorrection::NextList next, Stored stored)
    : sql(new SqlRequest)
    , next(std::move(next))
    , stored(std::move(stored))
{}

Corrections::~Corrections() = default;

ResultCorrection::Athlete Corrections::athlete(int id, QString *refused)
{
    const ResultCorrection::Athlete athlete = ResultCorrection::load(id);
    QString why;
    if (athlete.isEmpty())
        why = QStringLiteral("У этого спортсмена нет принятого результата: исправлять нечего.");
    // One removed form is enough to refuse the whole athlete, even if the others are still in the
    // queue.
    for (const ResultCorrection::Form &form : athlete.forms) {
        if (form.gone)
            why = QStringLiteral("Выступления этого результата удалены из очереди («Очистить»): его оценки "
                                 "исправить нельзя.");
    }
    if (refused)
        *refused = why;
    // A refusal also empties the result, so a caller that passes a null `refused` can still detect
    // it with isEmpty().
    return why.isEmpty() ? athlete : ResultCorrection::Athlete();
}

QStringList Corrections::referees()
{
    return JudgeRepository().names();
}

ResultCorrection::Outcome Corrections::apply(const ResultCorrection::Athlete &before,
                                             const ResultCorrection::Athlete &after, const QString &reason,
                                             const QString &orderedBy)
{
    ResultCorrection::Outcome done = ResultCorrection::apply(*sql, before, after, reason, orderedBy, next);
    // The callback may be left empty, and calling an empty std::function would throw. It gets
    // `done` by reference, so whatever it changes there reaches the caller.
    if (done.stored && stored)
        stored(done);
    return done;
}
