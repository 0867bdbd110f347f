#pragma once

#include "domain/athlete.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The medals of finished categories and the clubs' standings over them.
namespace Medals {

enum Medal { Gold, Silver, Bronze };
QString medalName(Medal medal); // «Золото», «Серебро», «Бронза»

// How many of each medal a category gives (a competition's rule: by default
// one gold, one silver and two bronze), and how clubs are ordered: by medals
// (gold first, then silver, then bronze) or by points per medal.
struct Rule
{
    int gold = 1;
    int silver = 1;
    int bronze = 2;
    bool byPoints = false;
    int goldPoints = 3;
    int silverPoints = 2;
    int bronzePoints = 1;

    // "1/1/2" and "3/2/1" as the settings keep them; anything unreadable gives the default.
    static Rule fromText(const QString &counts, const QString &points, bool byPoints);
    QString countsText() const;
    QString pointsText() const;
};

// A category's athletes from first to last: the final's places, then those
// who went out a round earlier in their order there, and so on.
struct Placed
{
    int place = 0; // shared by athletes equal on their round's whole ranking key
    AthleteDetails athlete;
};

struct Winner
{
    Medal medal = Gold;
    int place = 0;
    AthleteDetails athlete;
};

struct Category
{
    QString name;
    QList<Winner> winners;
};

// The medals of a category: gold, silver, bronze in the standing's order as
// the rule counts them; athletes sharing a place share the medal of the first
// of them (a shared third place is two bronze whatever the count).
QList<Winner> award(const QList<Placed> &standing, const Rule &rule);

struct Club
{
    QString club; // «без клуба» for athletes listed without one
    int gold = 0;
    int silver = 0;
    int bronze = 0;
    int points = 0;
    int place = 0; // clubs equal on the ordering share a place
};

QString noClub();

// The clubs that won medals, best first.
QList<Club> standings(const QList<Category> &categories, const Rule &rule);

// The page's and the files' form: {"categories":[{category, medals:[{medal, place, athlete, details, club}]}],
// "clubs":[{place, club, gold, silver, bronze, points}], "byPoints"}.
QJsonObject toJson(const QList<Category> &categories, const Rule &rule);

// A CSV text of both lists (";"-separated, as the ranking files): the medal
// list by category, then the clubs' standings.
QString csvText(const QList<Category> &categories, const Rule &rule);

} // namespace Medals
