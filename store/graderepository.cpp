/*
 * Writes and reads the grades in table ocenki. The three ways of storing share one upsert and one
 * card lookup and differ in what they check first: fromSeat wants the seat and the running
 * performance, kept only the running performance, store nothing. The checks sit inside the INSERT
 * ... SELECT itself, so no state can change between a check and the write. A failed check selects
 * no row, which shows as zero affected rows and becomes Refused, while a database error becomes
 * Failed.
 */
#include "store/graderepository.h"

namespace {
// One row per judge per performance: a repeated or corrected grade replaces
// the judge's earlier one instead of counting twice.
const char *const gradeUpsert = "ON DUPLICATE KEY UPDATE sudi_idsudi = VALUES(sudi_idsudi), "
                                "ocenki_t = VALUES(ocenki_t), ocenki_p = VALUES(ocenki_p)";
// The judge holding the card (NULL when unknown or none was sent).
const char *const cardHolder = "(SELECT MIN(idsudi) FROM sudi WHERE sudi_karta = NULLIF(?, ''))";

// Never NULL: the card column compares with '' for "none".
QString cardValue(const QString &card)
{
    // A null QString would be bound as SQL NULL, so it is turned into an empty text here, which
    // NULLIF in cardHolder handles as no card.
    return card.isNull() ? QStringLiteral("") : card;
}
} // namespace

// The join on device yields a row only when socket, judge number and court all match one seat, and
// the WHERE only when the performance is started and not finished. The judge number written comes
// from the device row. The binds are positional: the card belongs to the subquery in the SELECT
// list and so comes first, the performance last.
GradeRepository::Stored GradeRepository::fromSeat(int performance, const JudgeGrade &grade, const QString &card,
                                                  int socket, int court, QString *error)
{
    // One statement, so a grade reaches its echo in two (this and the
    // grades read back).
    Statement run
        = execPrepared(QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, "
                                      "ocenki_t, ocenki_p) SELECT v.idvistuplenie, d.device_sudNum, %1, ?, ? FROM "
                                      "vistuplenie v JOIN device d ON d.device_socketConn = ? AND d.device_sudNum = ? "
                                      "AND d.device_courtNum = ? WHERE v.idvistuplenie = ? AND v.vistuplenie_activno = "
                                      "1 AND v.vistuplenie_zaversheno = 0 %2")
                           .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
                       {cardValue(card), grade.accuracy, grade.presentation, socket, grade.judge, court, performance});
    if (!run.ok()) {
        if (error)
            *error = run.error;
        return Stored::Failed;
    }
    // The connection reports rows found, not only rows changed: the same
    // grade sent again counts as stored.
    return run.query.numRowsAffected() > 0 ? Stored::Yes : Stored::Refused;
}

// Differs from fromSeat in leaving out the device join, so the judge number is bound directly and
// goes before the card. It runs through exec, not the prepared cache.
GradeRepository::Stored GradeRepository::kept(int performance, const JudgeGrade &grade, const QString &card)
{
    const Statement run
        = exec(QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, ocenki_t, "
                              "ocenki_p) SELECT v.idvistuplenie, ?, %1, ?, ? FROM vistuplenie v WHERE v.idvistuplenie "
                              "= ? AND v.vistuplenie_activno = 1 AND v.vistuplenie_zaversheno = 0 %2")
                   .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
               {grade.judge, cardValue(card), grade.accuracy, grade.presentation, performance});
    if (!run.ok())
        return Stored::Failed;
    // Zero rows means the performance is gone, not started or already finished. Sending the same
    // grade again would not change that unless the performance is started.
    return run.query.numRowsAffected() > 0 ? Stored::Yes : Stored::Refused;
}

// Plain VALUES instead of a SELECT, so there is no Refused here: the result only says whether the
// statement ran. The upsert still applies, so a second call for the same judge replaces the first.
bool GradeRepository::store(int performance, const JudgeGrade &grade, const QString &card)
{
    return exec(QStringLiteral("INSERT INTO ocenki (vistuplenie_idvistuplenie, ocenki_nomsud, sudi_idsudi, ocenki_t, "
                               "ocenki_p) VALUES (?, ?, %1, ?, ?) %2")
                    .arg(QLatin1String(cardHolder), QLatin1String(gradeUpsert)),
                {performance, grade.judge, cardValue(card), grade.accuracy, grade.presentation})
        .ok();
}

// An empty list with no error means nobody has graded yet; with an error it means the grades are
// unknown. Callers must check ok() before they count the list.
Answer<QList<JudgeGrade>> GradeRepository::of(int performance)
{
    Answer<QList<JudgeGrade>> answer;
    Statement run = execPrepared(
        QStringLiteral("SELECT ocenki_nomsud, ocenki_t, ocenki_p FROM ocenki WHERE vistuplenie_idvistuplenie = ?"),
        {performance});
    answer.error = run.error;
    while (run.ok() && run.query.next())
        answer.value.append({run.query.value(0).toInt(), run.query.value(1).toInt(), run.query.value(2).toInt()});
    return answer;
}

// The inner join leaves out grades stored without a known card, so a judge number can be absent
// although that judge graded. A failed query gives an empty map too.
QMap<int, QString> GradeRepository::cardHolders(int performance)
{
    QMap<int, QString> names;
    Statement run = exec(QStringLiteral("SELECT o.ocenki_nomsud, s.sudi_fio FROM ocenki o JOIN sudi s ON s.idsudi = "
                                        "o.sudi_idsudi WHERE o.vistuplenie_idvistuplenie = ?"),
                         {performance});
    while (run.ok() && run.query.next())
        names.insert(run.query.value(0).toInt(), run.query.value(1).toString());
    return names;
}

// True means the statement ran, also when the judge had no grade to take back.
bool GradeRepository::remove(int performance, int judge)
{
    return exec(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ? AND ocenki_nomsud = ?"),
                {performance, judge})
        .ok();
}

bool GradeRepository::removeAll(int performance)
{
    // The readiness rows are deleted only if the grades went first. After a false result the call
    // can be repeated, because deleting rows that are already gone succeeds.
    return exec(QStringLiteral("DELETE FROM ocenki WHERE vistuplenie_idvistuplenie = ?"), {performance}).ok()
           && exec(QStringLiteral("DELETE FROM sudgotov WHERE vistuplenie_idvistuplenie = ?"), {performance}).ok();
}
