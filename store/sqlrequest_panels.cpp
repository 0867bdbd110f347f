// Judges panels of category rounds.

#include "store/sqlrequest.h"
#include "store/sqlrequest_p.h"

using namespace SqlText;

// A round with no stored panel gives an empty map.
QMap<int, QString> SqlRequest::roundPanel(const QString &category, int round)
{
    run(QStringLiteral("SELECT brigada_seat, brigada_fio FROM brigada WHERE brigada_category = ? AND "
                       "brigada_round = ? ORDER BY brigada_seat"),
        {category, round});
    QMap<int, QString> seats;
    while (query.next())
        seats.insert(query.value(0).toInt(), query.value(1).toString());
    return seats;
}

// Replaces the whole panel: seats absent from the map are gone afterwards, and an empty map clears
// the round. The delete and the inserts share one transaction, and a failed statement returns
// before the commit.
bool SqlRequest::saveRoundPanel(const QString &category, int round, const QMap<int, QString> &seats)
{
    Transaction transaction;
    if (!run(QStringLiteral("DELETE FROM brigada WHERE brigada_category = ? AND brigada_round = ?"), {category, round}))
        return false;
    for (auto it = seats.cbegin(); it != seats.cend(); ++it) {
        // Names are trimmed before the check, so a blank one frees its seat: seat 1 "A" and seat 2
        // " " store seat 1 only.
        const QString name = it.value().simplified();
        if (it.key() < 1 || name.isEmpty())
            continue;
        if (!run(QStringLiteral("INSERT INTO brigada (brigada_category, brigada_round, brigada_seat, brigada_fio) "
                                "VALUES (?, ?, ?, ?)"),
                 {category, round, it.key(), name}))
            return false;
    }
    return transaction.commit();
}

// DISTINCT folds the seats of a panel into one entry per category and round.
QJsonArray SqlRequest::panelRounds()
{
    run(QStringLiteral("SELECT DISTINCT brigada_category, brigada_round FROM brigada "
                       "ORDER BY brigada_category, brigada_round"));
    QJsonArray rounds;
    while (query.next())
        rounds.append(QJsonObject{{"category", query.value(0).toString()}, {"round", query.value(1).toInt()}});
    return rounds;
}
