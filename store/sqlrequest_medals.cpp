// Medals: a finished category's standing from its rounds.

#include "store/sqlrequest.h"

#include "domain/bout.h"
#include "domain/scoring.h"
#include "store/sqlrequest_p.h"

#include <QHash>
#include <QSet>

using namespace SqlText;

namespace {

struct Entry
{
    int place = 0; // in the round; 0 with a status
    int nomer = 0;
    AthleteDetails athlete;
};

} // namespace

QStringList SqlRequest::medalCategories()
{
    // Categories with results, in the order their first result was accepted.
    run(QStringLiteral(
        "SELECT rang_category FROM rang GROUP BY rang_category ORDER BY MIN(vistuplenie_idvistuplenie)"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QList<Medals::Placed> SqlRequest::categoryStanding(const QString &category, bool *finished)
{
    *finished = false;
    run(QStringLiteral("SELECT MAX(vistuplenie_krugNomer), SUM(vistuplenie_zaversheno = 0), MIN(vistuplenie_system), "
                       "MAX(vistuplenie_system) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                       "vistuplenie_rematchOf = 0"),
        {category});
    if (!query.next() || query.value(0).isNull())
        return {};
    const int last = query.value(0).toInt();
    const int waiting = query.value(1).toInt();
    const int system = query.value(2).toInt();
    // Nothing waits, and no round follows the last (a rematch still to come keeps it open).
    if (waiting > 0 || system != query.value(3).toInt() || (system != 1 && system != 2))
        return {};
    run(QStringLiteral(
            "SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND vistuplenie_rematchOf <> 0 "
            "AND vistuplenie_zaversheno = 0"),
        {category});
    if (!query.next() || query.value(0).toInt() > 0)
        return {};
    // Whether the last round is a final, before its rounds are read: most
    // categories looked at are not over.
    if (system == 1) {
        run(QStringLiteral("SELECT COUNT(*) FROM rang WHERE rang_category = ? AND rang_tekKrug = ? AND "
                           "rang_status = ''"),
            {category, last});
        if (!query.next() || Scoring::advanceCount(last, query.value(0).toInt()) > 0)
            return {};
    } else {
        run(QStringLiteral("SELECT MAX(vistuplenie_nomer) FROM vistuplenie WHERE vistuplenie_kategoria = ? AND "
                           "vistuplenie_krugNomer = ?"),
            {category, last});
        if (!query.next() || query.value(0).toInt() > 2)
            return {};
    }

    // Each round's athletes in its ranking order, with their details.
    QList<QList<Entry>> rounds;
    for (int round = 1; round <= last; ++round) {
        QList<Entry> entries;
        for (const QJsonValue &v : protocolRows(category, round)) {
            const QJsonObject row = v.toObject();
            Entry e;
            e.place = row.contains(QStringLiteral("status")) ? 0 : row.value(QStringLiteral("place")).toInt();
            e.nomer = row.value(QStringLiteral("nomer")).toInt();
            e.athlete = AthleteDetails::fromJson(row);
            e.athlete.name = row.value(QStringLiteral("athlete")).toString();
            entries << e;
        }
        if (failed)
            return {};
        rounds << entries;
    }
    const QList<Entry> &lastEntries = rounds.last();
    if (lastEntries.isEmpty())
        return {};
    int ranked = 0;
    for (const Entry &e : lastEntries)
        ranked += e.place > 0 ? 1 : 0;

    QList<Medals::Placed> standing;
    QSet<QString> seen; // athletes placed (or out with a status) in a later round
    if (system == 1) {
        if (Scoring::advanceCount(last, ranked) > 0)
            return {};
        // Later rounds first; a round's places continue after the athletes of the rounds after it.
        for (int r = rounds.size() - 1; r >= 0; --r) {
            const int base = standing.size();
            int k = 0, previousPlace = -1, shared = 0;
            for (const Entry &e : rounds.at(r)) {
                if (seen.contains(e.athlete.key()))
                    continue;
                seen.insert(e.athlete.key());
                if (e.place <= 0)
                    continue;
                ++k;
                shared = e.place == previousPlace ? shared : base + k;
                previousPlace = e.place;
                standing << Medals::Placed{shared, e.athlete};
            }
        }
    } else {
        // Side by side: the final's winner, its loser, then those who lost a
        // bout a round earlier sharing the next place, and so on.
        const QJsonArray bouts = this->bouts(category, last);
        if (bouts.size() != 1)
            return {};
        const QJsonObject bout = bouts.first().toObject();
        const Bout::Result result = Bout::decide(Bout::corner(bout, "blue"), Bout::corner(bout, "red"));
        if (result != Bout::Result::Blue && result != Bout::Result::Red)
            return {};
        const int winner = bout.value(result == Bout::Result::Blue ? QStringLiteral("blue") : QStringLiteral("red"))
                               .toObject()
                               .value(QStringLiteral("nomer"))
                               .toInt();
        QList<Entry> ordered;
        for (const Entry &e : lastEntries)
            (e.nomer == winner ? ordered.prepend(e) : ordered.append(e));
        int place = 1;
        for (const Entry &e : qAsConst(ordered)) {
            seen.insert(e.athlete.key());
            if (e.place > 0)
                standing << Medals::Placed{place++, e.athlete};
        }
        for (int r = rounds.size() - 2; r >= 0; --r) {
            const int shared = standing.size() + 1;
            for (const Entry &e : rounds.at(r)) {
                if (seen.contains(e.athlete.key()))
                    continue;
                seen.insert(e.athlete.key());
                if (e.place > 0)
                    standing << Medals::Placed{shared, e.athlete};
            }
        }
    }
    *finished = true;
    return standing;
}

QList<Medals::Category> SqlRequest::finishedCategories(const Medals::Rule &rule)
{
    QList<Medals::Category> categories;
    for (const QString &name : medalCategories()) {
        bool finished = false;
        const QList<Medals::Placed> standing = categoryStanding(name, &finished);
        if (finished)
            categories << Medals::Category{name, Medals::award(standing, rule)};
    }
    return categories;
}
