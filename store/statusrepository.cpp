/*
 * Reads and changes an athlete's status in a round. A status concerns the athlete rather than one
 * performance, so set() first traces the given id to the athlete's first and last form. It then
 * updates the performances, the ranking row and, in a side-by-side bout, the opponent, all in one
 * transaction. An empty status takes the earlier one back. Every query has its own Statement, so
 * results stay readable while later ones run.
 */
#include "store/statusrepository.h"

#include "store/transaction.h"

#include <QDebug>

namespace {
// The athlete's performances of a round: the first form and every row that points back to it.
const QString athleteRows = QStringLiteral("(idvistuplenie = ? OR vistuplenie_pred = ?)");
} // namespace

// A failed query sets the error; an empty value without an error means that there is no such
// performance.
Answer<std::optional<AthleteInRound>> StatusRepository::of(int performance) const
{
    Statement run = exec(QStringLiteral("SELECT vistuplenie_status, vistuplenie_statusReason, vistuplenie_sportsmen, "
                                        "vistuplenie_kategoria, vistuplenie_krugNomer, vistuplenie_nomer, "
                                        "vistuplenie_system FROM vistuplenie WHERE idvistuplenie = ?"),
                         {performance});
    Answer<std::optional<AthleteInRound>> answer;
    answer.error = run.error;
    if (!run.ok() || !run.query.next())
        return answer;
    const QSqlQuery &q = run.query;
    answer.value
        = AthleteInRound{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toInt(),    q.value(5).toInt(),    q.value(6).toInt()};
    return answer;
}

// Returns true only after the commit. Clearing relies on AthleteStatus::known() accepting the
// empty status.
bool StatusRepository::set(int performance, const QString &status, const QString &reason)
{
    if (!AthleteStatus::known(status))
        return false;
    Transaction transaction;
    // A rematch performance stands for the athlete whose ranking row it decides.
    Statement rematch
        = exec(QStringLiteral("SELECT vistuplenie_rematchOf FROM vistuplenie WHERE idvistuplenie = ?"), {performance});
    if (!rematch.ok())
        return false;
    if (rematch.query.next() && rematch.query.value(0).toInt() > 0)
        performance = rematch.query.value(0).toInt();
    // A second form leads to the first, which has no predecessor. With forms 10 and 11 and a
    // rematch 20 of 11, the id 20 becomes 11 above and then 10 here, while the last form below is
    // 11.
    Statement found = exec(QStringLiteral("SELECT IF(vistuplenie_pred = 0, idvistuplenie, vistuplenie_pred) FROM "
                                          "vistuplenie WHERE idvistuplenie = ?"),
                           {performance});
    if (!found.ok() || !found.query.next())
        return false;
    const int first = found.query.value(0).toInt();
    // The athlete's last form: its id keys the ranking row, as acceptance writes it.
    Statement lastForm
        = exec(QStringLiteral("SELECT idvistuplenie, vistuplenie_sportsmen, vistuplenie_kategoria, "
                              "vistuplenie_krugNomer, vistuplenie_nomer, vistuplenie_count, "
                              "vistuplenie_system FROM vistuplenie WHERE ")
                   + athleteRows + QStringLiteral(" ORDER BY vistuplenie_pokaz DESC, idvistuplenie DESC LIMIT 1"),
               {first, first});
    if (!lastForm.ok() || !lastForm.query.next())
        return false;
    const QSqlQuery &row = lastForm.query;
    const int last = row.value(0).toInt();
    const QString athlete = row.value(1).toString();
    const QString category = row.value(2).toString();
    const int round = row.value(3).toInt();
    const int nomer = row.value(4).toInt();
    const int forms = row.value(5).toInt();
    const int system = row.value(6).toInt();
    // Never a null text: the driver would bind NULL to a NOT NULL column.
    const QString kind = status.isEmpty() ? QStringLiteral("") : status;
    // Clearing drops the reason too, even if the caller passed one.
    const QString why = status.isEmpty() || reason.trimmed().isEmpty() ? QStringLiteral("") : reason.trimmed();

    // Assignments run left to right: the running mark is read before the skip is written.
    const QString skip = QStringLiteral(
        "UPDATE vistuplenie SET vistuplenie_activno = IF(vistuplenie_zaversheno = 0, 0, vistuplenie_activno), "
        "vistuplenie_zaversheno = IF(vistuplenie_zaversheno = 0, 2, vistuplenie_zaversheno) ");
    // Without a further condition this would reopen performed forms as well, so both uses add the
    // test for the mark 2.
    const QString unskip = QStringLiteral("UPDATE vistuplenie SET vistuplenie_zaversheno = 0 ");
    // The athlete's forms and any rematch they were to perform.
    const QString allRows = QStringLiteral("(idvistuplenie = ? OR vistuplenie_pred = ? OR vistuplenie_rematchOf = ?)");
    // A rematch points to the id of the ranking row, which is the last form, hence first, first,
    // last in the bindings.
    if (!exec(QStringLiteral("UPDATE vistuplenie SET vistuplenie_status = ?, vistuplenie_statusReason = ? WHERE ")
                  + allRows,
              {kind, why, first, first, last})
             .ok())
        return false;
    // Only waiting forms are skipped, and only skipped ones reopened. Marks 1 and 0 become 1 and 2
    // when a status is set, and 1 and 0 again when it is cleared, so a performed form keeps its
    // mark.
    if (!exec((status.isEmpty() ? unskip + QStringLiteral("WHERE vistuplenie_zaversheno = 2 AND ")
                                : skip + QStringLiteral("WHERE "))
                  + allRows,
              {first, first, last})
             .ok())
        return false;

    // The ranking row: the result's own, or one only for the status.
    const QString rowOf = QStringLiteral(" WHERE vistuplenie_idvistuplenie IN (?, ?)");
    if (status.isEmpty()) {
        // rang_scored = 0 identifies a row inserted below just to carry a status, and it goes with
        // that status. A row with a result stays and takes part in the ranking again.
        if (!exec(QStringLiteral("DELETE FROM rang") + rowOf + QStringLiteral(" AND rang_scored = 0"), {first, last})
                 .ok()
            || !exec(QStringLiteral("UPDATE rang SET rang_status = '', rang_statusReason = ''") + rowOf, {first, last})
                    .ok())
            return false;
    } else {
        Statement counted = exec(QStringLiteral("SELECT COUNT(*) FROM rang") + rowOf, {first, last});
        if (!counted.ok() || !counted.query.next())
            return false;
        // An existing row keeps its figures and only gains the status. A new one is keyed by the
        // last form and names the first as predecessor only if the athlete has two distinct forms:
        // 10 and 11 give the key 11 and the predecessor 10, a single form gives 0.
        const bool ranked = counted.query.value(0).toInt() > 0;
        const Statement stored
            = ranked ? exec(QStringLiteral("UPDATE rang SET rang_status = ?, rang_statusReason = ?") + rowOf,
                            {kind, why, first, last})
                     : exec(QStringLiteral("INSERT INTO rang (vistuplenie_idvistuplenie, rang_vistplenie_pred, "
                                           "rang_category, rang_athlethe_nomer, rang_athlethe, rang_tekKrug, "
                                           "rang_system, rang_status, rang_statusReason, rang_scored) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                            {last, forms == 2 && last != first ? first : 0, category, nomer, athlete, round, system,
                             kind, why});
        if (!stored.ok())
            return false;
    }

    // Side by side: the opponent of the bout wins without performing.
    if (system == 2 && nomer > 0) {
        // Neighbouring numbers form a bout, the odd one first: 5 meets 6 and 6 meets 5. The check
        // for a positive number keeps 0 from yielding -1.
        const int opponent = nomer % 2 == 1 ? nomer + 1 : nomer - 1;
        // An opponent with a status of their own is left alone, so clearing one athlete does not
        // reopen the other's skipped forms.
        const QString bout = QStringLiteral("WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                                            "vistuplenie_nomer = ? AND vistuplenie_status = ''");
        // The opponent's waiting form is only marked as skipped; no ranking row is written for
        // them here. A form already performed keeps its mark.
        if (!exec((status.isEmpty() ? unskip + bout + QStringLiteral(" AND vistuplenie_zaversheno = 2") : skip + bout),
                  {category, round, opponent})
                 .ok())
            return false;
    }
    if (!transaction.commit()) {
        // For a rematch the id logged is that of the original performance, since the parameter was
        // replaced above.
        qWarning() << "The status of performance" << performance << "was not stored: the commit failed";
        return false;
    }
    return true;
}
