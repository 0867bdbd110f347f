#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic of the cut-off system, in integers as the judges' tables do it.
namespace Scoring {

struct Form
{
    int score = 0;        // mean of accuracy + presentation, thousandths
    int accuracy = 0;     // accuracy mean, thousandths
    int presentation = 0; // presentation mean, thousandths
    int rawSum = 0;       // all grades added, tenths
};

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

} // namespace Scoring

// The athlete list of a CSV file: ";"-separated, line 1 field 1 the category,
// line 2 ignored, then rows with the name in field 2, a required field 3 and
// an optional form specification ("3" or "3,5") in field 4.
struct AthleteCsv
{
    QString category;      // empty when line 1 has none
    QString names;         // accepted names, one per line
    QString specification; // the last non-empty field 4

    static AthleteCsv parse(const QStringList &lines);
};

// A ranking file: every cell as `" text" ` joined by ";", one line per row.
QString rankingCsvText(const QList<QStringList> &rows);
