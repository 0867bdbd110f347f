#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The arithmetic of the cut-off system, in integers as the judges' tables do it.
namespace Scoring {

struct Form
{
    int score = 0;        // mean of accuracy + presentation, thousandths
    int accuracy = 0;     // accuracy mean, thousandths
    int presentation = 0; // presentation mean, thousandths
    int rawSum = 0;       // all grades added, tenths
};

// The totals object of a judges-grades object ("ocenki" entries): sums over all
// judges and the lowest and highest grade of each kind, in tenths. With no
// grades every figure is 0.
QJsonObject totals(const QJsonObject &grades);

// One form from the totals of its grades. With more than three judges the
// lowest and highest grade of each kind are dropped and the divisor is
// judges - 2. Each mean is (value * 10000 / divisor) / 100, truncated.
Form form(const QJsonObject &totals, int judges);

// The overall score of two forms: the mean of the two, truncated.
int twoFormTotal(int first, int second);

// How many athletes the round proposes for the next one (0: none).
int advanceCount(int round, int ranked);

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
