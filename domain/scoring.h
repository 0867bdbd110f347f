#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The arithmetic of the cut-off system, in integers as the judges' tables do it.
namespace Scoring {

// A score is held exactly, as a whole number of units of 1/1200 point: the
// mean of grades in tenths over 1 to 5 counted judges is one (1200 / 10 is
// divisible by 1..5), and so is the mean of two such means. Places, ties and
// bouts compare these; whatever shows a score rounds this one value.
constexpr int unitsPerPoint = 1200;
// One deduction of 0.3 from a form, in thousandths and in units.
constexpr int deductionPoints = 300;
constexpr int deductionUnits = 3 * unitsPerPoint / 10;

// A score in units, rounded half up to `decimals` places (0 to 3) and given in
// that step: rounded(9900, 3) == 8250 thousandths, rounded(9900, 2) == 825.
int rounded(qint64 units, int decimals);
// The text of a score in units with `decimals` places, rounded half up, "."
// as the decimal point: text(11120, 3) == "9.267". The one way a score is shown.
QString text(qint64 units, int decimals = 3);
// A score stored in thousandths (ranking rows of an older version) in units.
qint64 unitsOfThousandths(double thousandths);

struct Form
{
    int score = 0;        // mean of accuracy + presentation, units
    int accuracy = 0;     // accuracy mean, units
    int presentation = 0; // presentation mean, units
    int rawSum = 0;       // all grades added, tenths
};

// The totals object of a judges-grades object ("ocenki" entries): sums over all
// judges and the lowest and highest grade of each kind, in tenths. With no
// grades every figure is 0.
QJsonObject totals(const QJsonObject &grades);

// One form from the totals of its grades. With more than three judges the
// lowest and highest grade of each kind are dropped and the divisor is
// judges - 2. Each mean is exact, in units.
Form form(const QJsonObject &totals, int judges);

// The overall score of two forms in units: the mean of the two, exact.
int twoFormTotal(int first, int second);

// How many athletes the round proposes for the next one (0: none).
int advanceCount(int round, int ranked);

// Whether athletes sharing place `place` (`tied` of them) leave something
// undecided: the cut to the next round (when the round proposes one) or,
// in a final round, a medal place (1 to 3).
bool tieMatters(int place, int tied, int round, int ranked);

// "|3.8|3.7|3.6|" for grades in tenths.
QString gradeLine(const QList<int> &grades);

// The judge numbers whose grade is struck out as an extreme: the last judge
// holding the lowest and the last holding the highest grade of each kind.
// Nothing is struck with three judges or fewer.
struct Extremes
{
    int accuracyMin = 0, accuracyMax = 0;         // judge numbers, 0: none
    int presentationMin = 0, presentationMax = 0; // judge numbers, 0: none
};
Extremes extremes(const QJsonObject &grades, int judges);

} // namespace Scoring
