/*
 * Reads a scored performance back with its forms and grades, writes corrections to them, and lists
 * the corrections recorded for a category and round. A correction changes the grade or deduction
 * itself, adds a history row for each change and then rewrites the figures of the ranking row, all
 * ahead of one commit. The new ranking figures are not worked out here: the caller passes them in
 * as text, already computed from the corrected values. The category and round stored with each
 * history row are what the listing later searches by.
 */
#include "store/correctionrepository.h"

#include "store/graderepository.h"
#include "store/transaction.h"

#include <QDebug>

// Three outcomes: an error when a statement failed, no value and no error when the performance has
// no scored ranking row, otherwise the athlete with one or two forms.
Answer<std::optional<CorrectionRepository::RankedAthlete>> CorrectionRepository::rankedAthlete(int performance) const
{
    Answer<std::optional<RankedAthlete>> answer;
    Statement row = exec(QStringLiteral("SELECT rang_vistplenie_pred, rang_category, rang_tekKrug, "
                                        "rang_athlethe_nomer, rang_athlethe FROM rang WHERE "
                                        "vistuplenie_idvistuplenie = ? AND rang_scored <> 0 LIMIT 1"),
                         {performance});
    answer.error = row.error;
    if (!row.ok() || !row.query.next())
        return answer;
    // NULL reads as 0 here, so a row without an earlier performance counts as a single form.
    const int first = row.query.value(0).toInt();
    RankedAthlete athlete;
    athlete.category = row.query.value(1).toString();
    athlete.round = row.query.value(2).toInt();
    athlete.nomer = row.query.value(3).toInt();
    athlete.athlete = row.query.value(4).toString();
    // The ranking row hangs on the last form performed. With performance 12 and an earlier one 7
    // the list is (7, 1), (12, 2); with no earlier one it is just (12, 1).
    QList<QPair<int, int>> ids; // performance, form
    if (first > 0)
        ids << qMakePair(first, 1) << qMakePair(performance, 2);
    else
        ids << qMakePair(performance, 1);
    GradeRepository grades(connectionName());
    for (const auto &f : ids) {
        RankedAthlete::Form form;
        form.id = f.first;
        form.number = f.second;
        // The outer join keeps the performance when its form has no phumse row: the name is then
        // empty, and only a missing performance yields no row.
        Statement named = exec(QStringLiteral("SELECT phumse_name, vistuplenie_deduction FROM vistuplenie LEFT OUTER "
                                              "JOIN phumse ON phumse.idphumse = vistuplenie.phumse_idphumse WHERE "
                                              "idvistuplenie = ?"),
                               {f.first});
        Answer<QList<JudgeGrade>> given = grades.of(f.first);
        // The value is set only after the loop, so a failed read of either form returns the error
        // and no half-filled athlete.
        if (!named.ok() || !given.ok()) {
            answer.error = named.ok() ? given.error : named.error;
            return answer;
        }
        if (named.query.next()) {
            form.name = named.query.value(0).toString();
            form.deductions = named.query.value(1).toInt();
        } else {
            // The ranking row can outlive the performance it points to. The form is still listed,
            // with whatever grades were found.
            form.gone = true;
        }
        form.grades = given.value;
        athlete.forms << form;
    }
    answer.value = athlete;
    return answer;
}

// Returns true only when every change, its history row and the ranking figures went through and
// the commit succeeded. Each failure returns before the commit.
bool CorrectionRepository::correct(const QList<Correction::Change> &changes, const QString &reason,
                                   const QString &orderedBy, const QMap<QString, QString> &ranking)
{
    // A reason of nothing but spaces becomes empty here and is refused below, before a transaction
    // is opened.
    const QString why = reason.simplified().left(255);
    const QString who = orderedBy.simplified().left(255);
    if (why.isEmpty() || who.isEmpty() || changes.isEmpty() || ranking.isEmpty())
        return false;
    Transaction transaction;
    // Gives -1 when the count fails, so that a failure is not taken for a performance without
    // deductions.
    auto listed = [this](int performance) {
        Statement n
            = exec(QStringLiteral("SELECT COUNT(*) FROM deduction WHERE vistuplenie_idvistuplenie = ?"), {performance});
        return n.ok() && n.query.next() ? n.query.value(0).toInt() : -1;
    };
    for (const Correction::Change &change : changes) {
        if (change.field == QLatin1String("deduction")) {
            // The rows with reasons follow the number: the last ones given go,
            // new ones carry the correction's reason.
            int n = listed(change.performance);
            if (n < 0)
                return false;
            // At most one of the two loops runs. From 3 rows to a new value of 1, two passes each
            // delete the highest iddeduction; from 1 to 3, the second loop inserts two rows.
            for (; n > change.newValue; --n) {
                if (!exec(QStringLiteral("DELETE FROM deduction WHERE vistuplenie_idvistuplenie = ? "
                                         "ORDER BY iddeduction DESC LIMIT 1"),
                          {change.performance})
                         .ok())
                    return false;
            }
            for (; n < change.newValue; ++n) {
                if (!exec(QStringLiteral("INSERT INTO deduction (vistuplenie_idvistuplenie, deduction_reason, "
                                         "deduction_text) VALUES (?, 'other', ?)"),
                          {change.performance, why})
                         .ok())
                    return false;
            }
            // Written even when no row was added or removed: this column is the number
            // rankedAthlete() reads.
            if (!exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_deduction = ? WHERE idvistuplenie = ?"),
                      {change.newValue, change.performance})
                     .ok())
                return false;
        } else {
            // A column name cannot be bound as a parameter, so it is picked from two fixed names,
            // and an unknown field ends the correction.
            const bool accuracy = change.field == QLatin1String("accuracy");
            if (!accuracy && change.field != QLatin1String("presentation"))
                return false;
            if (!exec(QStringLiteral("UPDATE ocenki SET %1 = ? WHERE vistuplenie_idvistuplenie = ? AND "
                                     "ocenki_nomsud = ?")
                          .arg(accuracy ? QStringLiteral("ocenki_t") : QStringLiteral("ocenki_p")),
                      {change.newValue, change.performance, change.judge})
                     .ok())
                return false;
        }
        // Part of the same transaction, so a change is not committed without its record.
        const Statement recorded
            = exec(QStringLiteral("INSERT INTO correction (vistuplenie_idvistuplenie, correction_judge, "
                                  "correction_field, correction_old, correction_new, correction_reason, "
                                  "correction_orderedBy, correction_category, correction_round, correction_athlete, "
                                  "correction_form) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {change.performance, change.judge, change.field, change.oldValue, change.newValue, why, who,
                    ranking.value(QStringLiteral("categories")), ranking.value(QStringLiteral("krugNomer")).toInt(),
                    ranking.value(QStringLiteral("athlethe")), change.form});
        if (!recorded.ok()) {
            qWarning().noquote() << "A correction was not recorded:" << recorded.error;
            return false;
        }
    }
    // The figures of the row change, as acceptance works them out; whatever
    // else the row holds (the system, a referee's decision) stays.
    const bool twoForms = !ranking.value(QStringLiteral("idvistuplenie_pred")).isEmpty();
    // With a single form the total is the first form's total and the second is 0: a totalFirst of
    // 7.5 gives 7.5, 0 and 7.5.
    const QString first = ranking.value(QStringLiteral("totalFirst"));
    // A missing or non-numeric figure is bound as NULL, which keeps it apart from a real 0.
    auto exact = [&](const char *key) {
        bool ok = false;
        const qint64 value = ranking.value(QLatin1String(key)).toLongLong(&ok);
        return ok ? QVariant(value) : QVariant(QVariant::LongLong);
    };
    const Statement figures = exec(
        QStringLiteral("UPDATE rang SET rang_tot1 = ?, rang_tot2 = ?, rang_tot = ?, rang_sumteh = ?, "
                       "rang_sumpres = ?, rang_sumobsh = ?, rang_totExact = ?, rang_sumpresExact = ? "
                       "WHERE vistuplenie_idvistuplenie = ?"),
        {first, twoForms ? ranking.value(QStringLiteral("totalSecond")) : QStringLiteral("0"),
         twoForms ? ranking.value(QStringLiteral("total")) : first, ranking.value(QStringLiteral("sumAccuracyObsh")),
         ranking.value(QStringLiteral("sumPresentationObsh")), ranking.value(QStringLiteral("sumObsh")),
         exact("totalExact"), exact("presentationExact"), ranking.value(QStringLiteral("idvistuplenie"))});
    if (!figures.ok()) {
        qWarning().noquote() << "A corrected ranking row was not changed:" << figures.error;
        return false;
    }
    return transaction.commit();
}

Answer<QList<Correction::Record>> CorrectionRepository::of(const QString &category, int round) const
{
    Answer<QList<Correction::Record>> answer;
    // Corrections with the same time are told apart by their id, which keeps the order steady.
    Statement run = exec(QStringLiteral("SELECT vistuplenie_idvistuplenie, correction_athlete, correction_form, "
                                        "correction_judge, correction_field, correction_old, correction_new, "
                                        "correction_reason, correction_orderedBy, correction_at FROM correction "
                                        "WHERE correction_category = ? AND correction_round = ? ORDER BY "
                                        "correction_at, idcorrection"),
                         {category, round});
    answer.error = run.error;
    while (run.ok() && run.query.next()) {
        const QSqlQuery &q = run.query;
        Correction::Record r;
        // Filled by position: performance, form, judge, field, old, new. Column 1, the athlete, is
        // skipped here and goes to the record itself.
        r.change = {q.value(0).toInt(),    q.value(2).toInt(), q.value(3).toInt(),
                    q.value(4).toString(), q.value(5).toInt(), q.value(6).toInt()};
        r.athlete = q.value(1).toString();
        r.reason = q.value(7).toString();
        r.orderedBy = q.value(8).toString();
        r.at = q.value(9).toDateTime();
        answer.value << r;
    }
    return answer;
}
