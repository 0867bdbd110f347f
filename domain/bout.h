#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The arithmetic of side-by-side bouts: who won, and who meets whom next.
namespace Bout {

// One corner's accepted result, as its ranking entry stores it.
struct Corner
{
    bool present = false; // the bout has this athlete (a bye has no red corner)
    bool done = false;    // every form accepted: the result below is final
    int total = 0;        // overall score, exact (units of Scoring)
    int presentation = 0; // presentation mean, exact (units of Scoring)
    int rawSum = 0;       // all grades added
    bool referee = false; // the referee gave this athlete a tied bout
    QString status;       // "absent", "withdrawn", "disqualified": out of the bout; empty otherwise
};

// A corner of a bout as SqlRequest::bouts lists it ("blue" or "red"); not
// present when the bout has no such key.
Corner corner(const QJsonObject &bout, const char *side);
// The athlete of a corner, as the bout lists them.
QString name(const QJsonObject &bout, const char *side);

// Neither: both athletes are out (absent, withdrawn, disqualified): nobody goes on.
enum class Result { Undecided, Blue, Red, Tie, Neither };

// Higher overall score wins; equal: higher presentation; equal: higher sum of
// all grades; still equal: a tie for the referee, unless the referee has
// already decided it. A bout without a red athlete goes to blue once blue has
// performed; one whose blue athlete was deleted goes to red once red has. An
// athlete out of the bout (a status) loses it by walkover at once, whatever
// the scores.
Result decide(const Corner &blue, const Corner &red);

// What decided a bout (None while it is undecided or tied).
enum class Way { None, Score, Presentation, Sum, Referee, Bye, Walkover };
Way decidedBy(const Corner &blue, const Corner &red);

// The next round's bouts from the winners in bout order: 1 against 2, 3
// against 4, ...; an odd one out gets an empty opponent.
QList<QPair<QString, QString>> nextPairs(const QStringList &winners);

// The pairs of a CSV file: line 1 a header, then ";"-separated lines with the
// blue athlete in field 2 and the red one in field 3 (field 1 is free, a
// number usually). A later line with the same blue athlete replaces the
// earlier one.
struct PairList
{
    QStringList blue;
    QStringList red;
    QStringList notes; // what the operator should know, line by line
};
PairList parsePairs(const QStringList &lines);

// A flag bout is stored as one performance named "blue|red|form 1|form 2":
// its pair as people read it ("blue — red"), and its forms ("form 1 | form 2").
QString flagPair(const QString &sportsmen);
QString flagForms(const QString &sportsmen);

// Flag bouts: each judge's vote is a grade with "ocenki_t" 1 (blue) or
// "ocenki_p" 1 (red).
struct FlagCount
{
    int blue = 0;
    int red = 0;
};
FlagCount countFlags(const QJsonObject &grades);
// The screen's result payload: "totalBlue", "totalRed" and one key
// "ocenki<i>" per vote holding [{ocenki_t, ocenki_p, ocenki_nomsud}].
QJsonObject flagsPayload(const QJsonObject &grades);
// The majority wins; equal counts are a tie for the referee.
Result decideFlags(const FlagCount &votes);

} // namespace Bout
