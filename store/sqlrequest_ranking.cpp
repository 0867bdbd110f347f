/*
 * Stores accepted results in the rang table and reads rankings, rounds, judges and protocols back
 * as JSON. The list readers share one path: run() refills the query member and a loop over
 * query.next() builds the answer, so another run() inside such a loop would replace the rows still
 * being read. Readers that rank take their order from rankingOrder, which keeps the lists, the
 * places and the choice for the next round in agreement. An empty rang_status marks a placed
 * athlete, and other rows carry a status instead of a place. Exact totals go in through
 * exactOrNull() and come out through exactOf().
 */
#include "store/sqlrequest.h"

#include "store/sqlrequest_p.h"

#include "domain/payloads.h"
#include "domain/scoring.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

using namespace SqlText;

// The ranking order scales thousandths by 6 / 5 to compare old rows with exact ones.
static_assert(Scoring::unitsPerPoint * 5 == 1000 * 6, "rankingOrder scales thousandths to units");

namespace {
// An exact figure of a ranking row in units: its own column, or for a row of
// an older version the thousandths it stored.
qint64 exactOf(const QSqlQuery &query, const char *exact, const char *thousandths)
{
    // Only NULL selects the fallback, so a stored exact 0 stays 0. At the 6 / 5 scale asserted
    // above, an old row holding 7500 thousandths corresponds to 9000 units.
    const QVariant value = query.value(QLatin1String(exact));
    if (!value.isNull())
        return value.toLongLong();
    return Scoring::unitsOfThousandths(query.value(QLatin1String(thousandths)).toDouble());
}

// A missing, empty or non-integer text becomes a typed NULL instead of 0, because exactOf() would
// take a 0 for a real figure and ignore the thousandths. "9000" is stored as 9000, "7.5" as NULL.
QVariant exactOrNull(const QMap<QString, QString> &record, const QString &key)
{
    bool ok = false;
    const qint64 value = record.value(key).toLongLong(&ok);
    return ok ? QVariant(value) : QVariant(QVariant::LongLong);
}
// "place" (shared by athletes tied on the whole ranking key), or "status"
// and "statusReason" instead; "rematch" when a rematch ordered a tie.
void addPlaceAndStatus(const QSqlQuery &query, QJsonObject &row)
{
    // The caller's SELECT must deliver place, rang_status, rang_statusReason, rang_scored and
    // rang_rematch under these names, as a name that is not in the result only yields an invalid
    // value here.
    const QString status = query.value(QStringLiteral("rang_status")).toString();
    if (status.isEmpty()) {
        row.insert(QStringLiteral("place"), query.value(QStringLiteral("place")).toInt());
    } else {
        row.insert(QStringLiteral("status"), status);
        row.insert(QStringLiteral("statusReason"), query.value(QStringLiteral("rang_statusReason")).toString());
    }
    row.insert(QStringLiteral("scored"), query.value(QStringLiteral("rang_scored")).toInt() != 0);
    const QVariant rematch = query.value(QStringLiteral("rang_rematch"));
    // NULL means that no rematch score was stored; a rematch scored 0 is still reported.
    if (!rematch.isNull()) {
        row.insert(QStringLiteral("rematch"), Scoring::text(rematch.toLongLong(), 3));
        row.insert(QStringLiteral("rematchExact"), rematch.toLongLong());
    }
}
} // namespace

// Ranking and rounds

bool SqlRequest::insertRange(const QMap<QString, QString> &record)
{
    const QString id = record.value(QStringLiteral("idvistuplenie"));
    const QString pred = record.value(QStringLiteral("idvistuplenie_pred"));
    // The list is bound by position and must follow the column order of the INSERT below. Without
    // an earlier form the second total and the predecessor are 0 and the overall total repeats the
    // first; otherwise all three come from the record. Both branches add exactly three values,
    // which keeps the later ones in their columns.
    QVariantList values{id, record.value(QStringLiteral("totalFirst"))};
    if (!pred.isEmpty())
        values << record.value(QStringLiteral("totalSecond")) << record.value(QStringLiteral("total")) << pred;
    else
        values << 0 << record.value(QStringLiteral("totalFirst")) << 0;
    values << record.value(QStringLiteral("sumAccuracyObsh")) << record.value(QStringLiteral("sumPresentationObsh"))
           << record.value(QStringLiteral("sumObsh")) << record.value(QStringLiteral("categories"))
           << record.value(QStringLiteral("nomer")) << record.value(QStringLiteral("athlethe"))
           << record.value(QStringLiteral("krugNomer")) << exactOrNull(record, QStringLiteral("totalExact"))
           << exactOrNull(record, QStringLiteral("presentationExact")) << id;

    // The earlier result of the performance is replaced, never lost without a new one.
    Transaction transaction;
    // The ranking holds one result per performance, so accepting the same one again replaces its
    // row. Columns the INSERT does not name, such as rang_status and rang_rematch, start again
    // from their defaults. The id is bound a second time at the end, for the subquery that copies
    // the performance's system, or 0 if there is none.
    run(QStringLiteral("DELETE FROM rang WHERE vistuplenie_idvistuplenie = ?"), {id});
    if (!run(QStringLiteral("INSERT INTO rang (vistuplenie_idvistuplenie, rang_tot1, rang_tot2, rang_tot, "
                            "rang_vistplenie_pred, rang_sumteh, rang_sumpres,  rang_sumobsh, "
                            "rang_category, rang_athlethe_nomer, rang_athlethe, rang_tekKrug, rang_totExact, "
                            "rang_sumpresExact, rang_system) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "COALESCE((SELECT vistuplenie_system FROM vistuplenie WHERE idvistuplenie = ?), 0))"),
             values)) {
        qWarning() << "SqlRequest::insertRange failed:" << query.lastError().text();
        return false;
    }
    return transaction.commit();
}

// Accepts the grades and stores the ranking row under one outer transaction. An empty ranking
// accepts the grades alone and leaves rang untouched. The grades come first: if prynatGrades()
// fails, insertRange() is not called. insertRange() opens and commits its own Transaction while
// this one is open, so Transaction has to support nesting.
bool SqlRequest::acceptPerformance(int id, const QMap<QString, QString> &ranking)
{
    Transaction transaction;
    if (!prynatGrades(id) || (!ranking.isEmpty() && !insertRange(ranking)))
        return false;
    return transaction.commit();
}

// Lists the whole ranking of a round, including athletes with a status. The LEFT JOIN keeps a
// ranking row even when its performance no longer exists; the detail columns are then NULL.
QJsonObject SqlRequest::selectRange(const QString &category, int round)
{
    run(QStringLiteral("SELECT rang.*, ") + detailColumns + QStringLiteral(", ") + placeColumn
            + QStringLiteral(" FROM rang LEFT JOIN vistuplenie ON idvistuplenie = vistuplenie_idvistuplenie WHERE "
                             "rang_category = ? AND rang_tekKrug = ? order by ")
            + rankingOrder,
        {category, round});
    QJsonArray rows;
    while (query.next()) {
        // The overall sum of all grades is stored in tenths of a point.
        QJsonObject row{
            {"rang_idperfomance", query.value(QStringLiteral("vistuplenie_idvistuplenie")).toInt()},
            {"rang_tot", Scoring::text(exactOf(query, "rang_totExact", "rang_tot"), 3)},
            {"rang_athlethe", query.value(QStringLiteral("rang_athlethe")).toString()},
            {"rang_sumpres", Scoring::text(exactOf(query, "rang_sumpresExact", "rang_sumpres"), 3)},
            {"rang_sumobsh", Payload::sumText(qRound(query.value(QStringLiteral("rang_sumobsh")).toDouble()))}};
        const int pred = query.value(QStringLiteral("rang_vistplenie_pred")).toInt();
        // The key is present only for a result with an earlier form, so a reader must test for it
        // rather than expect 0.
        if (pred != 0)
            row.insert(QStringLiteral("rang_idperfomance_pred"), pred);
        addPlaceAndStatus(query, row);
        addDetails(row, detailsFrom(query, QString()));
        rows.append(row);
    }
    return {{"rang", rows}};
}

// Returns the placed athletes under numbered keys, each holding an array of one object. The key
// counts rows while "mesto" inside is the place, so two athletes tied for second appear as mesto2
// and mesto3, both with place 2. QJsonObject sorts its keys as text, putting mesto10 before
// mesto2, so the order has to be taken from the number.
QJsonObject SqlRequest::selectMesto(const QString &category, int round)
{
    run(QStringLiteral("SELECT ") + placeColumn
            + QStringLiteral(", vistuplenie_idvistuplenie FROM rang WHERE rang_category = ? AND rang_tekKrug = ? "
                             "AND rang_status = '' ORDER BY ")
            + rankingOrder,
        {category, round});
    QJsonObject result;
    for (int k = 1; query.next(); ++k) {
        const QJsonObject place{{"mesto", query.value(QStringLiteral("place")).toInt()},
                                {"idvistuplenie", query.value(QStringLiteral("vistuplenie_idvistuplenie")).toInt()}};
        result.insert(QStringLiteral("mesto") + QString::number(k), QJsonArray{place});
    }
    return result;
}

// Counts athletes, not performances: a second form is counted under the id of the first. Forms 10
// and 11, where 11 points back to 10, both yield 10 and count once. Rematch rows are left out
// because their athletes already count through their regular forms.
int SqlRequest::countAthlethe(const QString &category, int round)
{
    // By identity: two athletes of one name are two.
    run(QStringLiteral("SELECT COUNT(DISTINCT IF(vistuplenie_pred = 0, idvistuplenie, vistuplenie_pred)) AS "
                       "countAthlethe FROM vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? "
                       "AND vistuplenie_rematchOf = 0"),
        {category, round});
    return firstInt("countAthlethe");
}

// Counts the ranked results without a status. Unlike countAthlethe(), which ignores the status, it
// leaves out athletes who have one.
int SqlRequest::countRang(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) as countRang FROM rang WHERE rang_category = ? AND rang_tekKrug = ? "
                       "AND rang_status = ''"),
        {category, round});
    return firstInt("countRang");
}

QJsonObject SqlRequest::categoriesRang(int system)
{
    if (ownQueue(system)) {
        // This has to precede the SELECT: the rows are filtered by rang_system, and the loop below
        // reads whatever query ran last.
        settleSystems(system);
        run(QStringLiteral("SELECT rang_category FROM rang WHERE rang_system = ? group by rang_category "
                           "order by rang_category"),
            {system});
    } else {
        run(QStringLiteral("SELECT group_concat(distinct rang_category) as rang_category FROM rang "
                           "group by rang_category order by rang_category"));
    }
    QJsonObject result;
    for (int k = 1; query.next(); ++k) {
        const QJsonObject entry{{"rang_category", query.value(QStringLiteral("rang_category")).toString()}};
        result.insert(QStringLiteral("categories") + QString::number(k), QJsonArray{entry});
    }
    return result;
}

// Gives the one system a category belongs to, judged by its performances and ranking rows
// together. Rows with system 0 are ignored. Systems 1 and 1 give 1, while 1 and 2 give 0; with no
// rows MIN and MAX are NULL, their comparison is not true, and the answer is 0 too. So 0 means
// either unknown or ambiguous.
int SqlRequest::systemOfCategory(const QString &category)
{
    run(QStringLiteral("SELECT IF(MIN(s) = MAX(s), MIN(s), 0) AS s FROM (SELECT vistuplenie_system AS s FROM "
                       "vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_system > 0 UNION ALL SELECT "
                       "rang_system FROM rang WHERE rang_category = ? AND rang_system > 0) AS k"),
        {category, category});
    return firstInt("s");
}

// Lists the rounds in which at least one performance is finished. Only the mark 1 counts, so a
// round whose performances were all skipped (mark 2) does not appear.
QJsonObject SqlRequest::krugCategory(const QString &category)
{
    run(QStringLiteral("SELECT vistuplenie_krugNomer FROM vistuplenie where vistuplenie_kategoria = ? "
                       "AND vistuplenie_zaversheno = 1 group by vistuplenie_krugNomer "
                       "order by vistuplenie_krugNomer"),
        {category});
    QJsonArray rounds;
    while (query.next())
        rounds.append(QJsonObject{{"nomer", query.value(QStringLiteral("vistuplenie_krugNomer")).toInt()}});
    return {{"kort", rounds}};
}

// Picks the best athletes of a round for the next one. Those with a status are filtered out before
// the limit applies, so they do not use up a slot.
QList<AthleteDetails> SqlRequest::nextRoundAthletes(int count, const QString &category, int round)
{
    // A count below 1 never reaches the LIMIT clause, where MySQL rejects a negative number.
    if (count < 1)
        return {};
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie, rang_athlethe, ") + detailColumns
            + QStringLiteral(" FROM rang LEFT JOIN vistuplenie ON idvistuplenie = vistuplenie_idvistuplenie WHERE "
                             "rang_category = ? AND rang_tekKrug = ? AND rang_status = '' order by ")
            + rankingOrder + QStringLiteral(" limit ?"),
        {category, round, count});
    QVector<QPair<int, AthleteDetails>> best;
    while (query.next())
        best.append({query.value(0).toInt(), detailsFrom(query, query.value(1).toString())});
    QList<AthleteDetails> athletes;
    // The requested count decides, not the number of rows found: asking for 16 when only 6 are
    // ranked still gives the order of performance. Up to 8 the ranking order stands, best first.
    if (count <= 8) {
        for (const auto &entry : best)
            athletes << entry.second;
        return athletes;
    }
    // Larger rounds keep the order in which the athletes performed.
    std::stable_sort(best.begin(), best.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Sorting has put equal ids side by side, so comparing with the previous one is enough to drop
    // repeats. The flag keeps a first id of 0 from being taken for a repeat of the initial value.
    // Dropped repeats are not replaced, so the list can be shorter than count.
    int previous = 0;
    bool first = true;
    for (const auto &entry : best) {
        if (!first && entry.first == previous)
            continue;
        athletes << entry.second;
        previous = entry.first;
        first = false;
    }
    return athletes;
}

// The first seven columns are read by position below, so new columns belong after them. The others
// are read by name.
QJsonArray SqlRequest::protocolRows(const QString &category, int round)
{
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie, rang_vistplenie_pred, rang_tot, rang_sumpres, "
                       "rang_sumobsh, rang_athlethe_nomer, rang_athlethe, rang_totExact, rang_sumpresExact, "
                       "rang_status, rang_statusReason, rang_scored, rang_rematch, ")
            + detailColumns + QStringLiteral(", ") + placeColumn
            + QStringLiteral(" FROM rang LEFT JOIN vistuplenie ON idvistuplenie = vistuplenie_idvistuplenie WHERE "
                             "rang_category = ? AND rang_tekKrug = ? ORDER BY ")
            + rankingOrder,
        {category, round});
    QJsonArray rows;
    while (query.next()) {
        const qint64 tot = exactOf(query, "rang_totExact", "rang_tot");
        const qint64 sumpres = exactOf(query, "rang_sumpresExact", "rang_sumpres");
        // Both forms of a figure are delivered: the one rounded to three decimals for display and
        // the units, in which close results can still be told apart.
        QJsonObject row{{"id", query.value(0).toInt()},
                        {"pred", query.value(1).toInt()},
                        {"tot", Scoring::rounded(tot, 3)},
                        {"sumpres", Scoring::rounded(sumpres, 3)},
                        {"totExact", tot},
                        {"sumpresExact", sumpres},
                        {"sumobsh", qRound(query.value(4).toDouble())},
                        {"nomer", query.value(5).toInt()},
                        {"athlete", query.value(6).toString()}};
        addPlaceAndStatus(query, row);
        addDetails(row, detailsFrom(query, QString()));
        rows.append(row);
    }
    return rows;
}

// Gives one entry per judge number. MAX() reduces the group to a single name, the last in text
// order if several judges graded under that number. The LEFT JOIN keeps a number without a
// matching sudi row, with an empty name.
QJsonArray SqlRequest::judgesOfRound(const QString &category, int round)
{
    run(QStringLiteral("SELECT o.ocenki_nomsud, MAX(s.sudi_fio) FROM ocenki o JOIN vistuplenie v ON "
                       "v.idvistuplenie = o.vistuplenie_idvistuplenie LEFT JOIN sudi s ON s.idsudi = o.sudi_idsudi "
                       "WHERE v.vistuplenie_kategoria = ? AND v.vistuplenie_krugNomer = ? "
                       "GROUP BY o.ocenki_nomsud ORDER BY o.ocenki_nomsud"),
        {category, round});
    QJsonArray judges;
    while (query.next())
        judges.append(QJsonObject{{"judge", query.value(0).toInt()}, {"name", query.value(1).toString()}});
    return judges;
}

// Returns an invalid QDateTime when nothing is finished: MAX() over no rows still gives one row,
// holding NULL. Skipped performances do not count.
QDateTime SqlRequest::lastAccepted(const QString &category, int round)
{
    run(QStringLiteral("SELECT MAX(vistuplenie_finishedAt) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_zaversheno = 1"),
        {category, round});
    return query.next() ? query.value(0).toDateTime() : QDateTime();
}

// Lists the day's finished forms in order of finishing, with the id settling equal times. A
// performance without a finishing time or without a form number drops out, since a comparison with
// NULL is not true.
QJsonArray SqlRequest::formsOfDay(const QDate &day)
{
    run(QStringLiteral("SELECT idvistuplenie, vistuplenie_kategoria, vistuplenie_krugNomer, vistuplenie_sportsmen, "
                       "vistuplenie_pokaz FROM vistuplenie WHERE vistuplenie_zaversheno = 1 AND "
                       "DATE(vistuplenie_finishedAt) = ? AND phumse_idphumse <> ? "
                       "ORDER BY vistuplenie_finishedAt, idvistuplenie"),
        {day, SqlText::flagsForm}); // a flag bout's "grades" are votes
    QJsonArray forms;
    while (query.next())
        forms.append(QJsonObject{{"id", query.value(0).toInt()},
                                 {"category", query.value(1).toString()},
                                 {"round", query.value(2).toInt()},
                                 {"athlete", query.value(3).toString()},
                                 {"pokaz", query.value(4).toInt()}});
    return forms;
}
