// Side-by-side bouts: the bouts of a round with their results,
// and the referee's decision of a tie.

#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include "domain/scoring.h"

#include <QJsonArray>
#include <QMap>

// Collects the athletes by start number from the queue, then adds their results from the ranking,
// and last pairs the numbers into bouts. Each run() replaces the shared query, so the first result
// is read to its end before the second statement starts. Errors are not returned: lastFailed()
// tells only about the second statement.
QJsonArray SqlRequest::bouts(const QString &category, int round)
{
    // Athletes by start number: from the queue, and from the results for
    // performances deleted since.
    QMap<int, QJsonObject> athletes;
    // An athlete has one row per form, and the grouping makes one of them. An empty status sorts
    // below a filled one, so MAX finds a status set on any single form. Rematch rows are left out.
    run(QStringLiteral("SELECT vistuplenie_nomer, MIN(vistuplenie_sportsmen) AS sportsmen, MAX(vistuplenie_status), "
                       "MAX(vistuplenie_statusReason) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_rematchOf = 0 GROUP BY vistuplenie_nomer"),
        {category, round});
    while (query.next()) {
        QJsonObject &a = athletes[query.value(0).toInt()];
        a.insert(QStringLiteral("name"), query.value(1).toString());
        if (!query.value(2).toString().isEmpty()) {
            a.insert(QStringLiteral("status"), query.value(2).toString());
            a.insert(QStringLiteral("statusReason"), query.value(3).toString());
        }
    }
    // This also brings in start numbers that the queue no longer has; operator[] below creates
    // their entry.
    run(QStringLiteral("SELECT rang_athlethe_nomer, rang_athlethe, rang_tot, rang_sumpres, rang_sumobsh, "
                       "rang_decision, rang_totExact, rang_sumpresExact, rang_status, rang_statusReason, rang_scored "
                       "FROM rang WHERE rang_category = ? AND rang_tekKrug = ?"),
        {category, round});
    while (query.next()) {
        QJsonObject &a = athletes[query.value(0).toInt()];
        // The name from the queue is kept if there is one; the ranking's name only fills the gap.
        if (!a.contains(QStringLiteral("name")))
            a.insert(QStringLiteral("name"), query.value(1).toString());
        // A status in the ranking row overwrites the one taken from the queue. It is read before
        // the rang_scored check below, so that a row without a result still hands over its status.
        if (!query.value(8).toString().isEmpty()) {
            a.insert(QStringLiteral("status"), query.value(8).toString());
            a.insert(QStringLiteral("statusReason"), query.value(9).toString());
        }
        if (query.value(10).toInt() == 0)
            continue; // a row only for the status: no result
        // From here on the row has a result. A corner without "done" has none yet, and its figures
        // are absent rather than zero.
        a.insert(QStringLiteral("done"), true);
        a.insert(QStringLiteral("total"), qRound(query.value(2).toDouble()));
        a.insert(QStringLiteral("presentation"), qRound(query.value(3).toDouble()));
        a.insert(QStringLiteral("rawSum"), qRound(query.value(4).toDouble()));
        a.insert(QStringLiteral("referee"), query.value(5).toInt() == 1);
        // The exact figures decide the bout; rows of older versions have thousandths only.
        a.insert(QStringLiteral("totalExact"), query.value(6).isNull()
                                                   ? Scoring::unitsOfThousandths(query.value(2).toDouble())
                                                   : query.value(6).toLongLong());
        // A NULL must be told apart from a stored 0 here: toLongLong() would give 0 for both, and
        // the older row would lose its presentation score.
        a.insert(QStringLiteral("presentationExact"), query.value(7).isNull()
                                                          ? Scoring::unitsOfThousandths(query.value(3).toDouble())
                                                          : query.value(7).toLongLong());
    }

    QMap<int, QJsonObject> bouts;
    for (auto it = athletes.cbegin(); it != athletes.cend(); ++it) {
        // Start numbers begin at 1. A 0 would come out as bout 0, which does not exist.
        if (it.key() < 1)
            continue;
        // Neighbouring numbers share a bout: 5 gives (5 + 1) / 2 = 3 and 6 gives 7 / 2 = 3 in
        // whole numbers. The other methods go back with 2 * bout - 1 and 2 * bout, so the two
        // formulas must change together.
        const int bout = (it.key() + 1) / 2;
        QJsonObject &b = bouts[bout];
        b.insert(QStringLiteral("bout"), bout);
        QJsonObject corner = it.value();
        corner.insert(QStringLiteral("nomer"), it.key());
        // The odd number is blue, the even one red. With a bye one number is missing, and so is
        // its key.
        b.insert(it.key() % 2 == 1 ? QStringLiteral("blue") : QStringLiteral("red"), corner);
    }
    QJsonArray result;
    // QMap iterates by key, which puts the bouts in ascending order.
    for (const QJsonObject &b : qAsConst(bouts))
        result.append(b);
    return result;
}

// One statement writes both corners, 1 for the winner and 0 for the other, so a changed decision
// leaves no second winner. For bout 3 these are numbers 5 and 6; a winnerNomer outside the pair
// sets both to 0. True does not prove that ranking rows were there, as zero affected rows pass
// too.
bool SqlRequest::setRefereeDecision(const QString &category, int round, int bout, int winnerNomer)
{
    return run(QStringLiteral("UPDATE rang SET rang_decision = IF(rang_athlethe_nomer = ?, 1, 0) "
                              "WHERE rang_category = ? AND rang_tekKrug = ? AND rang_athlethe_nomer IN (?, ?)"),
               {winnerNomer, category, round, 2 * bout - 1, 2 * bout})
           && query.numRowsAffected() >= 0;
}

QJsonArray SqlRequest::boutRounds(int system)
{
    // Grouped on the category-round indexes: a whole day's rows are not read.
    if (ownQueue(system)) {
        // Must come before the SELECT: rows stored without a system get theirs here, and the
        // filter below would miss them otherwise.
        settleSystems(system);
        // UNION drops duplicates, so a round found both in the queue and in the results is listed
        // once. The ORDER BY applies to the combined list.
        run(QStringLiteral("SELECT vistuplenie_kategoria, vistuplenie_krugNomer FROM vistuplenie "
                           "WHERE vistuplenie_system = ? GROUP BY vistuplenie_kategoria, vistuplenie_krugNomer "
                           "UNION SELECT rang_category, rang_tekKrug FROM rang WHERE rang_system = ? "
                           "GROUP BY rang_category, rang_tekKrug ORDER BY 1, 2"),
            {system, system});
    } else {
        run(QStringLiteral("SELECT vistuplenie_kategoria, vistuplenie_krugNomer FROM vistuplenie "
                           "GROUP BY vistuplenie_kategoria, vistuplenie_krugNomer "
                           "UNION SELECT rang_category, rang_tekKrug FROM rang GROUP BY rang_category, rang_tekKrug "
                           "ORDER BY 1, 2"));
    }
    QJsonArray rounds;
    while (query.next())
        rounds.append(QJsonObject{{"category", query.value(0).toString()}, {"round", query.value(1).toInt()}});
    return rounds;
}

// Gives both corners the vistuplenie_sort of the given row. For start number 4 the bout is 2, and
// all rows of numbers 3 and 4 in that category round are set, whatever their state. Nothing
// happens when the id is unknown.
void SqlRequest::alignBoutOrder(int id)
{
    // The rows of a bout keep one place in the queue: they run one after the other.
    run(QStringLiteral("SELECT vistuplenie_kategoria, vistuplenie_krugNomer, vistuplenie_nomer, vistuplenie_sort "
                       "FROM vistuplenie WHERE idvistuplenie = ?"),
        {id});
    if (!query.next())
        return;
    // The values are copied out because the next run() replaces the query they come from.
    const QString category = query.value(0).toString();
    const int round = query.value(1).toInt();
    const int bout = (query.value(2).toInt() + 1) / 2;
    const QVariant sort = query.value(3);
    run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = ? WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_nomer IN (?, ?)"),
        {sort, category, round, 2 * bout - 1, 2 * bout});
}

// The id only leads to the athlete; the deletion then goes by category, round and start number, so
// that all forms are covered. An empty result can also mean a database failure, which lastFailed()
// tells apart from a performance that is not waiting.
QString SqlRequest::deleteWaitingAthlete(int id)
{
    run(QStringLiteral("SELECT vistuplenie_kategoria, vistuplenie_krugNomer, vistuplenie_nomer, "
                       "vistuplenie_sportsmen FROM vistuplenie WHERE idvistuplenie = ? AND vistuplenie_activno = 0 "
                       "AND vistuplenie_zaversheno = 0"),
        {id});
    if (!query.next())
        return {};
    const QString category = query.value(0).toString();
    const int round = query.value(1).toInt();
    const int nomer = query.value(2).toInt();
    const QString athlete = query.value(3).toString();
    // The waiting condition is repeated here because other forms of the same athlete may be
    // running or finished, and those rows stay.
    if (!run(QStringLiteral("DELETE FROM vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? "
                            "AND vistuplenie_nomer = ? AND vistuplenie_activno = 0 AND vistuplenie_zaversheno = 0"),
             {category, round, nomer}))
        return {};
    return athlete;
}

// MAX over no rows still returns one row, holding NULL, which toInt() reads as 0. The alias is
// needed because firstInt looks the column up by name.
int SqlRequest::lastRound(const QString &category)
{
    run(QStringLiteral("SELECT MAX(vistuplenie_krugNomer) AS krug FROM vistuplenie WHERE vistuplenie_kategoria = ?"),
        {category});
    return firstInt("krug");
}

// Adds up the judges' rows of each bout, ocenki_t as the blue votes and ocenki_p as the red: rows
// of 1/0, 1/0 and 0/1 give blue 2, red 1. The LEFT JOIN with COALESCE keeps a finished bout
// without grades in the list, at 0 to 0. Bouts finished at the same moment are ordered by id.
QJsonArray SqlRequest::flagResults()
{
    run(QStringLiteral("SELECT v.idvistuplenie, v.vistuplenie_kategoria, v.vistuplenie_sportsmen, "
                       "COALESCE(SUM(o.ocenki_t), 0), COALESCE(SUM(o.ocenki_p), 0) FROM vistuplenie v "
                       "LEFT JOIN ocenki o ON o.vistuplenie_idvistuplenie = v.idvistuplenie "
                       "WHERE v.vistuplenie_zaversheno = 1 AND v.phumse_idphumse = 17 "
                       "GROUP BY v.idvistuplenie, v.vistuplenie_kategoria, v.vistuplenie_sportsmen, "
                       "v.vistuplenie_finishedAt ORDER BY v.vistuplenie_finishedAt, v.idvistuplenie"));
    QJsonArray results;
    while (query.next())
        results.append(QJsonObject{{"id", query.value(0).toInt()},
                                   {"category", query.value(1).toString()},
                                   {"sportsmen", query.value(2).toString()},
                                   {"blue", query.value(3).toInt()},
                                   {"red", query.value(4).toInt()}});
    return results;
}

// Bout 2 reads start numbers 3 and 4. Only finished rows are returned, so a bout in progress gives
// a partial list, and the two corners' forms can be mixed: "nomer" says whose each one is.
QJsonArray SqlRequest::acceptedFormsOfBout(const QString &category, int round, int bout)
{
    run(QStringLiteral("SELECT idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_deduction FROM "
                       "vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                       "vistuplenie_nomer IN (?, ?) AND vistuplenie_zaversheno = 1 ORDER BY idvistuplenie"),
        {category, round, 2 * bout - 1, 2 * bout});
    QJsonArray forms;
    while (query.next())
        forms.append(QJsonObject{{"id", query.value(0).toInt()},
                                 {"nomer", query.value(1).toInt()},
                                 {"pokaz", query.value(2).toInt()},
                                 {"deductions", query.value(3).toInt()}});
    return forms;
}
