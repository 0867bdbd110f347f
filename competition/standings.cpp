#include "competition/standings.h"

#include "domain/bout.h"
#include "domain/scoring.h"
#include "store/sqlrequest.h"

#include <QJsonArray>
#include <QSet>

namespace Standings {

namespace {

struct Entry
{
    int place = 0; // in the round; 0 with a status
    int nomer = 0;
    AthleteDetails athlete;
};

} // namespace

QList<Medals::Placed> ofCategory(SqlRequest &sql, const QString &category, bool *finished)
{
    *finished = false;
    const SqlRequest::CategoryState state = sql.categoryState(category);
    const int last = state.lastRound;
    const int system = state.system;
    // Nothing waits, and no round follows the last (a rematch still to come keeps it open).
    if (!state.known || state.waiting > 0 || state.rematchesWaiting > 0 || (system != 1 && system != 2))
        return {};
    // Whether the last round is a final, before its rounds are read: most
    // categories looked at are not over.
    if (system == 1) {
        const int ranked = sql.countRang(category, last);
        if (sql.lastFailed() || Scoring::advanceCount(last, ranked) > 0)
            return {};
    } else {
        const int entries = sql.highestStartNumber(category, last);
        if (sql.lastFailed() || entries > 2)
            return {};
    }

    // Each round's athletes in its ranking order, with their details.
    QList<QList<Entry>> rounds;
    for (int round = 1; round <= last; ++round) {
        QList<Entry> entries;
        for (const QJsonValue &v : sql.protocolRows(category, round)) {
            const QJsonObject row = v.toObject();
            Entry e;
            e.place = row.contains(QStringLiteral("status")) ? 0 : row.value(QStringLiteral("place")).toInt();
            e.nomer = row.value(QStringLiteral("nomer")).toInt();
            e.athlete = AthleteDetails::fromJson(row);
            e.athlete.name = row.value(QStringLiteral("athlete")).toString();
            entries << e;
        }
        if (sql.lastFailed())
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
        const QJsonArray bouts = sql.bouts(category, last);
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

QList<Medals::Category> finishedCategories(SqlRequest &sql, const Medals::Rule &rule)
{
    QList<Medals::Category> categories;
    for (const QString &name : sql.medalCategories()) {
        bool finished = false;
        const QList<Medals::Placed> standing = ofCategory(sql, name, &finished);
        if (finished)
            categories << Medals::Category{name, Medals::award(standing, rule)};
    }
    return categories;
}

} // namespace Standings
