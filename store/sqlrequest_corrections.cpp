// A round's list: as it was made, whether it began, made again from other
// names (the next round after a correction); a ranked start number's row.

#include "store/sqlrequest.h"

#include "store/graderepository.h"
#include "store/sqlrequest_p.h"

#include <QDebug>
#include <QJsonArray>
#include <QSqlError>

using namespace SqlText;

QStringList SqlRequest::roundList(const QString &category, int round)
{
    run(QStringLiteral("SELECT vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_pokaz = 1 ORDER BY vistuplenie_nomer, "
                       "idvistuplenie"),
        {category, round});
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool SqlRequest::roundStarted(const QString &category, int round)
{
    run(QStringLiteral("SELECT COUNT(*) AS n FROM vistuplenie v WHERE v.vistuplenie_kategoria = ? AND "
                       "v.vistuplenie_krugNomer = ? AND (v.vistuplenie_activno <> 0 OR v.vistuplenie_zaversheno <> 0 "
                       "OR EXISTS (SELECT 1 FROM ocenki o WHERE o.vistuplenie_idvistuplenie = v.idvistuplenie) "
                       "OR EXISTS (SELECT 1 FROM sudgotov s WHERE s.vistuplenie_idvistuplenie = v.idvistuplenie))"),
        {category, round});
    // A round that cannot be looked at counts as started: it is never rebuilt blind.
    return failed || firstInt("n") > 0;
}

bool SqlRequest::rebuildRound(const QString &category, int round, const QStringList &names)
{
    // The list's places stay (start numbers, forms, order in the queue, the
    // pairs of a side-by-side round): each place takes the athlete its
    // position in `names` gives, every form of it.
    run(QStringLiteral("SELECT vistuplenie_nomer FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_krugNomer = ? AND vistuplenie_pokaz = 1 ORDER BY vistuplenie_nomer, "
                       "idvistuplenie"),
        {category, round});
    QList<int> places;
    while (query.next())
        places << query.value(0).toInt();
    if (failed || places.isEmpty() || places.size() != names.size())
        return false;
    // Each athlete keeps the details of their entry in the round they came from.
    run(QStringLiteral("SELECT vistuplenie_sportsmen, ") + detailColumns
            + QStringLiteral(" FROM vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? AND "
                             "vistuplenie_pokaz = 1 AND vistuplenie_rematchOf = 0 ORDER BY vistuplenie_nomer, "
                             "idvistuplenie"),
        {category, round - 1});
    QList<AthleteDetails> before;
    while (query.next())
        before << detailsFrom(query, query.value(0).toString());
    if (failed)
        return false;
    const QList<AthleteDetails> athletes = matchLines(names, before);
    Transaction transaction;
    for (int i = 0; i < places.size(); ++i) {
        if (!run(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sportsmen = ?, vistuplenie_reg = ?, "
                                "vistuplenie_region = ?, vistuplenie_birthYear = ?, vistuplenie_sex = ?, "
                                "vistuplenie_club = ? WHERE vistuplenie_kategoria = ? AND vistuplenie_krugNomer = ? "
                                "AND vistuplenie_nomer = ?"),
                 QVariantList{names.at(i)} + athletes.at(i).columnValues()
                     + QVariantList{category, round, places.at(i)}))
            return false;
    }
    return transaction.commit();
}

int SqlRequest::rankedPerformance(const QString &category, int round, int nomer)
{
    run(QStringLiteral("SELECT vistuplenie_idvistuplenie FROM rang WHERE rang_category = ? AND rang_tekKrug = ? AND "
                       "rang_athlethe_nomer = ? ORDER BY vistuplenie_idvistuplenie DESC LIMIT 1"),
        {category, round, nomer});
    return firstInt("vistuplenie_idvistuplenie");
}
