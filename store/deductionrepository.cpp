/*
 * Keeps two records of a performance's deductions in step: a counter on its own row and one row
 * per deduction with the reason. The counter decides: count reads it alone, and the list of
 * reasons is cut or filled up to match it. Adding and taking back change both records inside one
 * transaction, while setCount writes the counter only, so there may be fewer reason rows than the
 * counter says.
 */
#include "store/deductionrepository.h"

#include "store/transaction.h"

#include <QStringList>

Answer<int> DeductionRepository::add(int performance, const QString &reason, const QString &text)
{
    static const QStringList reasons{QStringLiteral("boundary"), QStringLiteral("time"), QStringLiteral("other")};
    const QString kind = reasons.contains(reason) ? reason : QStringLiteral("other");
    // Everything below belongs to one commit at the end; each failure returns before reaching it.
    Transaction transaction;
    Answer<int> before = count(performance);
    if (!before.ok())
        return before;
    // Rows of an older version counted deductions without reasons: they are
    // kept as "other" rows first, so the number and the list agree.
    Statement listed
        = exec(QStringLiteral("SELECT COUNT(*) FROM deduction WHERE vistuplenie_idvistuplenie = ?"), {performance});
    if (!listed.ok() || !listed.query.next())
        return {0, listed.ok() ? QStringLiteral("no count") : listed.error};
    // With a counter of 3 and one row listed, n runs over 1 and 2 and two "other" rows are
    // written; the new deduction then becomes the fourth row and the counter 4.
    for (int n = listed.query.value(0).toInt(); n < before.value; ++n) {
        const Statement kept = exec(
            QStringLiteral("INSERT INTO deduction (vistuplenie_idvistuplenie, deduction_reason) VALUES (?, 'other')"),
            {performance});
        if (!kept.ok())
            return {0, kept.error};
    }
    // Qt binds a null string as NULL, so a blank text is stored as an empty one. Other text has
    // its runs of spaces folded before the cut to 255 characters.
    const Statement given
        = exec(QStringLiteral("INSERT INTO deduction (vistuplenie_idvistuplenie, deduction_reason, "
                              "deduction_text) VALUES (?, ?, ?)"),
               {performance, kind, text.trimmed().isEmpty() ? QStringLiteral("") : text.simplified().left(255)});
    if (!given.ok())
        return {0, given.error};
    const Statement counted
        = exec(QStringLiteral(
                   "UPDATE vistuplenie SET vistuplenie_deduction = vistuplenie_deduction + 1 WHERE idvistuplenie = ?"),
               {performance});
    if (!counted.ok())
        return {0, counted.error};
    if (!transaction.commit())
        return {0, QStringLiteral("the deduction was not committed")};
    return {before.value + 1, QString()};
}

Answer<int> DeductionRepository::takeBack(int performance)
{
    Transaction transaction;
    const Answer<int> before = count(performance);
    // With nothing given there is nothing to take back: the answer is 0 without an error.
    if (!before.ok() || before.value == 0)
        return before;
    // The last one given goes.
    const Statement gone = exec(QStringLiteral("DELETE FROM deduction WHERE vistuplenie_idvistuplenie = ? ORDER BY "
                                               "iddeduction DESC LIMIT 1"),
                                {performance});
    if (!gone.ok())
        return {0, gone.error};
    // The counter goes down even if the DELETE found no row, as when deductions were counted
    // without reasons. The condition keeps it from falling below 0.
    const Statement counted = exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_deduction = "
                                                  "vistuplenie_deduction - 1 WHERE idvistuplenie = ? AND "
                                                  "vistuplenie_deduction > 0"),
                                   {performance});
    if (!counted.ok())
        return {0, counted.error};
    if (!transaction.commit())
        return {0, QStringLiteral("the deduction was not committed")};
    return {before.value - 1, QString()};
}

Answer<int> DeductionRepository::count(int performance) const
{
    Statement run
        = exec(QStringLiteral("SELECT vistuplenie_deduction FROM vistuplenie WHERE idvistuplenie = ?"), {performance});
    if (!run.ok())
        return {0, run.error};
    return {run.query.next() ? run.query.value(0).toInt() : 0, QString()};
}

Answer<QList<Deduction>> DeductionRepository::of(int performance) const
{
    Answer<QList<Deduction>> answer;
    const Answer<int> given = count(performance);
    if (!given.ok())
        return {{}, given.error};
    Statement run = exec(QStringLiteral("SELECT deduction_reason, deduction_text FROM deduction WHERE "
                                        "vistuplenie_idvistuplenie = ? ORDER BY iddeduction"),
                         {performance});
    if (!run.ok())
        return {{}, run.error};
    // Rows beyond the counter are left out. In the other direction, a counter of 3 with rows
    // "time" and "boundary" gives "other", "time", "boundary".
    while (run.query.next() && answer.value.size() < given.value)
        answer.value.append({run.query.value(0).toString(), run.query.value(1).toString()});
    // Given before reasons were kept.
    while (answer.value.size() < given.value)
        answer.value.prepend({QStringLiteral("other"), QString()});
    return answer;
}

bool DeductionRepository::setCount(int performance, int count)
{
    // The reason rows stay as they are; the next add writes the missing ones as "other". True
    // means the statement ran, even if no performance has that id.
    return exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_deduction = ? WHERE idvistuplenie = ?"),
                {count, performance})
        .ok();
}
