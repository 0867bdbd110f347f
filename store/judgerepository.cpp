/*
 * Keeps the judges in table sudi and the seats of each category round in table brigada. The two
 * are joined by name only: a panel stores the text of the name, not the judge's id, so a later
 * change in the register does not reach panels already saved. The methods returning Answer pass on
 * the database's error, while the plain lists and maps come back empty on a failure as well as
 * when nothing is stored.
 */
#include "store/judgerepository.h"

#include "store/transaction.h"

Answer<QList<RegisteredJudge>> JudgeRepository::all()
{
    Answer<QList<RegisteredJudge>> answer;
    Statement run = exec(QStringLiteral("SELECT idsudi, sudi_fio, sudi_karta FROM sudi ORDER BY idsudi"));
    answer.error = run.error;
    while (run.ok() && run.query.next())
        answer.value.append({run.query.value(0).toInt(), run.query.value(1).toString(), run.query.value(2).toString()});
    return answer;
}

// If several judges carry the same card, the lowest id wins, the same choice that MIN(idsudi)
// makes when a grade is stored. The card should not be empty, since judges without a card are
// stored with an empty text.
Answer<RegisteredJudge> JudgeRepository::holderOf(const QString &card)
{
    Answer<RegisteredJudge> answer;
    Statement run = exec(
        QStringLiteral("SELECT idsudi, sudi_fio, sudi_karta FROM sudi WHERE sudi_karta = ? ORDER BY idsudi LIMIT 1"),
        {card});
    answer.error = run.error;
    if (run.ok() && run.query.next())
        answer.value = {run.query.value(0).toInt(), run.query.value(1).toString(), run.query.value(2).toString()};
    return answer;
}

// Id 0 inserts and returns the id the database gave; any other id updates and returns that same
// id. The update's answer says that the statement ran, not that a row with this id was there.
Answer<int> JudgeRepository::save(const RegisteredJudge &judge)
{
    Answer<int> answer;
    // A null QString would be bound as SQL NULL; the register marks a missing card with an empty
    // text.
    const QString card = judge.card.isNull() ? QStringLiteral("") : judge.card;
    if (judge.id == 0) {
        const Statement insert
            = exec(QStringLiteral("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES (?, ?)"), {judge.name, card});
        answer.error = insert.error;
        answer.value = insert.ok() ? insert.query.lastInsertId().toInt() : 0;
        return answer;
    }
    const Statement update = exec(QStringLiteral("UPDATE sudi SET sudi_fio = ?, sudi_karta = ? WHERE idsudi = ?"),
                                  {judge.name, card, judge.id});
    answer.error = update.error;
    answer.value = update.ok() ? judge.id : 0;
    return answer;
}

// An id below 1, such as the 0 of an unsaved judge, gives false without asking the database.
bool JudgeRepository::remove(int id)
{
    return id >= 1 && exec(QStringLiteral("DELETE FROM sudi WHERE idsudi = ?"), {id}).ok();
}

QStringList JudgeRepository::names()
{
    QStringList names;
    Statement run
        = exec(QStringLiteral("SELECT DISTINCT sudi_fio FROM sudi WHERE TRIM(sudi_fio) <> '' ORDER BY sudi_fio"));
    while (run.ok() && run.query.next())
        names << run.query.value(0).toString();
    return names;
}

QMap<int, QString> JudgeRepository::panel(const QString &category, int round)
{
    QMap<int, QString> seats;
    Statement run = exec(QStringLiteral("SELECT brigada_seat, brigada_fio FROM brigada WHERE brigada_category = ? AND "
                                        "brigada_round = ? ORDER BY brigada_seat"),
                         {category, round});
    while (run.ok() && run.query.next())
        seats.insert(run.query.value(0).toInt(), run.query.value(1).toString());
    return seats;
}

// The old panel is deleted and the new one inserted inside one transaction, so a seat missing from
// the new map does not survive from the old one.
bool JudgeRepository::savePanel(const QString &category, int round, const QMap<int, QString> &seats)
{
    Transaction transaction;
    if (!transaction.isOpen())
        return false;
    bool ok = exec(QStringLiteral("DELETE FROM brigada WHERE brigada_category = ? AND brigada_round = ?"),
                   {category, round})
                  .ok();
    // The first failed insert ends the loop, and the commit below is then not reached.
    for (auto it = seats.cbegin(); ok && it != seats.cend(); ++it) {
        // simplified() trims the ends and folds inner spaces, so "  A   B " is stored as "A B" and
        // a name of spaces alone counts as no name.
        const QString name = it.value().simplified();
        // Skipping a seat is not an error: with seats 0, 1 and 2 where 2 has a blank name, only
        // seat 1 is stored and the result can still be true.
        if (it.key() < 1 || name.isEmpty())
            continue;
        ok = exec(QStringLiteral("INSERT INTO brigada (brigada_category, brigada_round, brigada_seat, brigada_fio) "
                                 "VALUES (?, ?, ?, ?)"),
                  {category, round, it.key(), name})
                 .ok();
    }
    return ok && transaction.commit();
}

QList<QPair<QString, int>> JudgeRepository::panelRounds()
{
    QList<QPair<QString, int>> rounds;
    Statement run = exec(QStringLiteral("SELECT DISTINCT brigada_category, brigada_round FROM brigada "
                                        "ORDER BY brigada_category, brigada_round"));
    while (run.ok() && run.query.next())
        rounds << qMakePair(run.query.value(0).toString(), run.query.value(1).toInt());
    return rounds;
}
