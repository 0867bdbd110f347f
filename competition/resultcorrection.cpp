/*
 * Compares an athlete's stored result with an edited one, stores each differing value together
 * with a recomputed ranking entry, then settles what becomes of the next round's list. load()
 * supplies the stored state, and apply() walks both states form by form. Scores come from
 * rebuilding a PerformanceData out of the stored grades and passing it through PerformanceRun.
 * When a next round exists, its list is worked out once before the store and once after it: the
 * first shows whether the list followed the ranking, the second what it should be now.
 */
#include "competition/resultcorrection.h"

#include "competition/nextround.h"
#include "competition/performancerun.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "store/correctionrepository.h"
#include "store/sqlrequest.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ResultCorrection {

namespace {

// Shapes a form's grades as the JSON that Scoring::totals() is given, one entry per judge in
// rising judge number, since a QMap iterates by key.
QJsonObject gradesObject(const Form &form)
{
    QJsonArray list;
    for (auto it = form.grades.cbegin(); it != form.grades.cend(); ++it)
        list.append(QJsonObject{{Payload::ocenkiNomsud, it.key()},
                                {Payload::ocenkiT, it.value().first},
                                {Payload::ocenkiP, it.value().second}});
    return {{Payload::ocenki, list}, {Payload::ocenkiCount, list.size()}};
}

// Fills a PerformanceData from stored values, so a result can be scored with no performance
// running. idvistpred gets the first form's id only when there are two forms; with one form it
// stays 0.
ZAVO::PerformanceData scored(const Athlete &athlete)
{
    ZAVO::PerformanceData data;
    data.kolPhum = data.pokaz = athlete.forms.size();
    data.idvist = athlete.id;
    data.idvistpred = athlete.forms.size() == 2 ? athlete.forms.first().id : 0;
    data.nomer = athlete.nomer;
    data.krugNomer = athlete.round;
    data.kategoria = athlete.category;
    data.sportsmen = athlete.name;
    for (const Form &form : athlete.forms) {
        data.formDeductions[form.number] = form.deductions;
        const QJsonObject grades = gradesObject(form);
        // Each form is scored with its own number of grades, so 7 grades in one form and 5 in the
        // other do not affect each other.
        ZAVO::PerformanceRun::score(data, form.number, Scoring::totals(grades), form.grades.size());
    }
    return data;
}

} // namespace

QStringList cutOffNext(SqlRequest &sql, const QString &category, int round, int count)
{
    return ::NextRound::names(sql, count, category, round);
}

Athlete load(int id)
{
    const auto stored = CorrectionRepository().rankedAthlete(id).value;
    Athlete athlete;
    // An athlete without forms is the sign that nothing was found, and apply() refuses it.
    if (!stored)
        return athlete;
    athlete.id = id;
    athlete.category = stored->category;
    athlete.round = stored->round;
    athlete.nomer = stored->nomer;
    athlete.name = stored->athlete;
    for (const CorrectionRepository::RankedAthlete::Form &f : stored->forms) {
        Form form;
        form.id = f.id;
        form.number = f.number;
        form.name = f.name;
        form.deductions = f.deductions;
        form.gone = f.gone;
        for (const JudgeGrade &grade : f.grades)
            form.grades.insert(grade.judge, {grade.accuracy, grade.presentation});
        athlete.forms << form;
    }
    return athlete;
}

QMap<QString, QString> rankingEntry(const Athlete &athlete)
{
    return ZAVO::PerformanceRun::rankingEntry(scored(athlete));
}

// Gives 0 when the entry has no totalExact or its text is not an integer.
int totalExact(const Athlete &athlete)
{
    return rankingEntry(athlete).value(QStringLiteral("totalExact")).toInt();
}

Outcome apply(SqlRequest &sql, const Athlete &before, const Athlete &after, const QString &reason,
              const QString &orderedBy, const NextList &next)
{
    Outcome outcome;
    outcome.category = before.category;
    outcome.round = before.round;
    if (reason.simplified().isEmpty()) {
        outcome.refused = QStringLiteral("Не указана причина исправления.");
        return outcome;
    }
    if (orderedBy.simplified().isEmpty()) {
        outcome.refused = QStringLiteral("Не указано, кто распорядился об исправлении.");
        return outcome;
    }
    // Forms are paired by position in the loop below, so both lists must be equally long before
    // at(i) is used on them.
    if (before.isEmpty() || before.forms.size() != after.forms.size() || before.id != after.id) {
        outcome.refused = QStringLiteral("Результат не найден.");
        return outcome;
    }
    QList<Correction::Change> changes;
    for (int i = 0; i < before.forms.size(); ++i) {
        const Form &was = before.forms.at(i);
        const Form &now = after.forms.at(i);
        // One deleted form refuses the whole correction, even when only the other form was edited.
        if (was.gone) {
            outcome.refused = QStringLiteral("Выступление удалено из очереди: его оценки исправить нельзя.");
            return outcome;
        }
        for (auto it = was.grades.cbegin(); it != was.grades.cend(); ++it) {
            // A judge missing from `after` counts as unchanged. For example, a stored 38 and 30
            // edited to 36 and 30 gives one change, accuracy 38 to 36.
            const QPair<int, int> changed = now.grades.value(it.key(), it.value());
            if (changed.first != it.value().first)
                changes.append(
                    {was.id, was.number, it.key(), QStringLiteral("accuracy"), it.value().first, changed.first});
            if (changed.second != it.value().second)
                changes.append(
                    {was.id, was.number, it.key(), QStringLiteral("presentation"), it.value().second, changed.second});
        }
        // A deduction belongs to no judge, so its change carries judge number 0.
        if (now.deductions != was.deductions)
            changes.append({was.id, was.number, 0, QStringLiteral("deduction"), was.deductions, now.deductions});
    }
    if (changes.isEmpty()) {
        outcome.refused = QStringLiteral("Ничего не изменено.");
        return outcome;
    }
    // Only a list that followed the ranking is made again: one typed by hand is the secretary's.
    outcome.nextRound = before.round + 1;
    outcome.current = sql.roundList(before.category, outcome.nextRound);
    // Must be worked out before correct() below: afterwards the old ranking is gone, and there is
    // no telling whether the list had followed it.
    const QStringList followed
        = outcome.current.isEmpty() ? QStringList() : next(sql, before.category, before.round, outcome.current.size());

    Athlete corrected = after;
    for (int i = 0; i < corrected.forms.size(); ++i) {
        // Only the values a judge gave can change: no grade appears or goes.
        Form &form = corrected.forms[i];
        // Rebuilt from the judges in `before`, because scoring depends on how many grades a form
        // has: a judge added or left out in `after` must not alter that number.
        QMap<int, QPair<int, int>> kept;
        for (auto it = before.forms.at(i).grades.cbegin(); it != before.forms.at(i).grades.cend(); ++it)
            kept.insert(it.key(), form.grades.value(it.key(), it.value()));
        form.grades = kept;
    }
    // The changes and the new ranking entry go in one call; when it fails, the next round is not
    // touched.
    if (!CorrectionRepository().correct(changes, reason, orderedBy, rankingEntry(corrected))) {
        outcome.refused = QStringLiteral("База данных не приняла исправление: ничего не изменено.");
        return outcome;
    }
    outcome.stored = true;
    outcome.changes = changes.size();

    if (outcome.current.isEmpty())
        return outcome;
    outcome.expected = next(sql, before.category, before.round, outcome.current.size());
    // With the stored list A, B, C and a new ranking giving A, C, D, the list is rebuilt only if
    // the old ranking also gave A, B, C, the length is the same and the round has not started.
    // Otherwise it is a Mismatch. The correction itself stays stored, even if the rebuild fails.
    if (outcome.expected == outcome.current)
        outcome.next = NextRound::Unchanged;
    else if (followed != outcome.current || outcome.expected.size() != outcome.current.size()
             || sql.roundStarted(before.category, outcome.nextRound))
        outcome.next = NextRound::Mismatch;
    else
        outcome.next = sql.rebuildRound(before.category, outcome.nextRound, outcome.expected) ? NextRound::Rebuilt
                                                                                              : NextRound::Failed;
    return outcome;
}

} // namespace ResultCorrection
