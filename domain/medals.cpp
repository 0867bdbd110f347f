/*
 * Hands out medals from final standings and ranks the clubs by them. Rule::fromText makes the rule
 * from typed text, award applies it to one standing, and the winners, grouped by category, go into
 * standings for the club table. toJson and csvText each call standings with the same inputs, so
 * both outputs show the same places. Nothing is stored between calls.
 */
#include "domain/medals.h"

#include "domain/rankingexport.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace Medals {

QString medalName(Medal medal)
{
    switch (medal) {
    case Gold:
        return QStringLiteral("Золото");
    case Silver:
        return QStringLiteral("Серебро");
    case Bronze:
        break;
    }
    return QStringLiteral("Бронза");
}

namespace {

// Reads text such as "1/1/2". The list may be shorter than three or hold zeros for unreadable
// parts, so callers must look at `ok` before they index it.
QList<int> threeNumbers(const QString &text, bool *ok)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    QList<int> numbers;
    *ok = parts.size() == 3;
    for (const QString &part : parts) {
        bool one = false;
        const int n = part.trimmed().toInt(&one);
        *ok = *ok && one && n >= 0 && n <= 99;
        numbers << n;
    }
    return numbers;
}

QString medalKey(Medal medal)
{
    return medal == Gold     ? QStringLiteral("gold")
           : medal == Silver ? QStringLiteral("silver")
                             : QStringLiteral("bronze");
}

} // namespace

// The two texts are judged separately: one that cannot be read leaves its three values at the
// defaults of Rule and does not spoil the other.
Rule Rule::fromText(const QString &counts, const QString &points, bool byPoints)
{
    Rule rule;
    bool ok = false;
    const QList<int> c = threeNumbers(counts, &ok);
    // "0/0/0" is refused as a count, since no medal would be given at all; for the points below it
    // is accepted.
    if (ok && c.at(0) + c.at(1) + c.at(2) > 0) {
        rule.gold = c.at(0);
        rule.silver = c.at(1);
        rule.bronze = c.at(2);
    }
    const QList<int> p = threeNumbers(points, &ok);
    if (ok) {
        rule.goldPoints = p.at(0);
        rule.silverPoints = p.at(1);
        rule.bronzePoints = p.at(2);
    }
    rule.byPoints = byPoints;
    return rule;
}

// Written in the form fromText reads, so the text can be turned back into the same counts.
QString Rule::countsText() const
{
    return QStringLiteral("%1/%2/%3").arg(gold).arg(silver).arg(bronze);
}

QString Rule::pointsText() const
{
    return QStringLiteral("%1/%2/%3").arg(goldPoints).arg(silverPoints).arg(bronzePoints);
}

// Expects the standing sorted by place, with tied athletes next to each other. Under 1/1/2 the
// places 1, 2, 2, 4 give gold, silver, silver, bronze: the second silver uses up the first bronze
// slot.
QList<Winner> award(const QList<Placed> &standing, const Rule &rule)
{
    QList<Medal> places;
    for (int i = 0; i < rule.gold; ++i)
        places << Gold;
    for (int i = 0; i < rule.silver; ++i)
        places << Silver;
    for (int i = 0; i < rule.bronze; ++i)
        places << Bronze;
    QList<Winner> winners;
    for (int i = 0; i < standing.size(); ++i) {
        const Placed &p = standing.at(i);
        // Comes before the check for remaining slots, so a tie on the last medal is not cut: under
        // 1/1/2 the places 1, 2, 3, 3, 3 give three bronzes from two slots.
        if (i > 0 && !winners.isEmpty() && p.place == standing.at(i - 1).place && winners.last().place == p.place) {
            winners << Winner{winners.last().medal, p.place, p.athlete};
            continue;
        }
        if (i >= places.size())
            break;
        winners << Winner{places.at(i), p.place, p.athlete};
    }
    return winners;
}

QString noClub()
{
    return QStringLiteral("без клуба");
}

// Athletes without a club are counted together under one label and ranked as if they were a club.
QList<Club> standings(const QList<Category> &categories, const Rule &rule)
{
    QHash<QString, Club> byName;
    for (const Category &c : categories) {
        for (const Winner &w : c.winners) {
            const QString name = w.athlete.club.isEmpty() ? noClub() : w.athlete.club;
            // The first medal of a club creates its entry, which is why the name is filled in
            // here.
            Club &club = byName[name];
            club.club = name;
            if (w.medal == Gold)
                ++club.gold;
            else if (w.medal == Silver)
                ++club.silver;
            else
                ++club.bronze;
        }
    }
    QList<Club> clubs = byName.values();
    // Must run before the sort, as the key reads the points. With 5/3/1, two golds and a bronze
    // make 11.
    for (Club &club : clubs)
        club.points = club.gold * rule.goldPoints + club.silver * rule.silverPoints + club.bronze * rule.bronzePoints;
    // The order of the tuple is the order of the tie-breaks. Under 5/3/1 one gold is 5 points and
    // three silvers are 9, so the silvers lead by points and the gold leads otherwise. The closing
    // 0 gives both branches the same tuple type.
    auto key = [&rule](const Club &c) {
        return rule.byPoints ? std::make_tuple(c.points, c.gold, c.silver, c.bronze)
                             : std::make_tuple(c.gold, c.silver, c.bronze, 0);
    };
    std::sort(clubs.begin(), clubs.end(), [&](const Club &a, const Club &b) {
        if (key(a) != key(b))
            return key(a) > key(b);
        // A QHash returns its values in no fixed order, so the name is needed to list equal clubs
        // the same way each time. It does not affect the place.
        return a.club < b.club;
    });
    // Clubs with equal keys share a place and the following one is skipped: 1, 1, 3. The loop has
    // to run upwards, because it copies the place just given to the previous club.
    for (int i = 0; i < clubs.size(); ++i)
        clubs[i].place = i > 0 && key(clubs.at(i)) == key(clubs.at(i - 1)) ? clubs.at(i - 1).place : i + 1;
    return clubs;
}

QJsonObject toJson(const QList<Category> &categories, const Rule &rule)
{
    QJsonArray list;
    for (const Category &c : categories) {
        QJsonArray medals;
        for (const Winner &w : c.winners) {
            QJsonObject m{{"medal", medalKey(w.medal)},
                          {"medalName", medalName(w.medal)},
                          {"place", w.place},
                          {"athlete", w.athlete.name},
                          {"club", w.athlete.club}};
            // "details" and "reg" are left out when empty, so a reader must allow for their
            // absence.
            const QString details = w.athlete.detailsText();
            if (!details.isEmpty())
                m.insert(QStringLiteral("details"), details);
            if (!w.athlete.reg.isEmpty())
                m.insert(QStringLiteral("reg"), w.athlete.reg);
            medals.append(m);
        }
        list.append(QJsonObject{{"category", c.name}, {"medals", medals}});
    }
    QJsonArray clubs;
    for (const Club &club : standings(categories, rule))
        clubs.append(QJsonObject{{"place", club.place},
                                 {"club", club.club},
                                 {"gold", club.gold},
                                 {"silver", club.silver},
                                 {"bronze", club.bronze},
                                 {"points", club.points}});
    return {{"categories", list}, {"clubs", clubs}, {"byPoints", rule.byPoints}, {"rule", rule.countsText()}};
}

QString csvText(const QList<Category> &categories, const Rule &rule)
{
    QList<QStringList> rows;
    rows << QStringList{"Категория", "Медаль", "Место", "Спортсмен", "Рег. №", "Клуб", "Регион", "Год рождения", "Пол"};
    for (const Category &c : categories) {
        for (const Winner &w : c.winners) {
            const AthleteDetails &a = w.athlete;
            // The club cell stays empty for an athlete without one, unlike in the club table, and
            // a birth year of 0 is written as an empty cell.
            rows << QStringList{c.name,
                                medalName(w.medal),
                                QString::number(w.place),
                                a.name,
                                a.reg,
                                a.club,
                                a.region,
                                a.birthYear > 0 ? QString::number(a.birthYear) : QString(),
                                a.sex};
        }
    }
    // An empty row parts the two tables, which have different columns: nine for the medals and six
    // for the clubs.
    rows << QStringList();
    rows << QStringList{"Место", "Клуб", "Золото", "Серебро", "Бронза", "Очки"};
    for (const Club &club : standings(categories, rule))
        rows << QStringList{QString::number(club.place),  club.club,
                            QString::number(club.gold),   QString::number(club.silver),
                            QString::number(club.bronze), QString::number(club.points)};
    return rankingCsvText(rows);
}

} // namespace Medals
