/*
 * Computes form scores, two-form totals and the number of athletes who advance, in integers, and
 * reads the athletes' CSV lines. Grades come in as tenths and means leave as thousandths.
 */
#include "cutoff/scoring.h"

#include "console/timeformat.h"

namespace Scoring {

Form form(const QJsonObject &totals, int judges)
{
    const int accuracy = totals.value(QStringLiteral("sumAccuracy")).toInt();
    const int presentation = totals.value(QStringLiteral("sumPresentation")).toInt();
    const int sum = accuracy + presentation;
    Form result;
    result.rawSum = sum;
    int divisor = judges;
    // Two grades of each kind leave the sum, so the divisor shrinks by two as well. With five
    // judges, an accuracy sum of 190 and extremes of 76, 114 is divided by 3, which gives 3800.
    if (judges > 3) {
        const int accuracyExtremes = totals.value(QStringLiteral("accuracyMinMax")).toInt();
        const int presentationExtremes = totals.value(QStringLiteral("presentationMinMax")).toInt();
        result.score = sum - accuracyExtremes - presentationExtremes;
        result.accuracy = accuracy - accuracyExtremes;
        result.presentation = presentation - presentationExtremes;
        divisor = judges - 2;
    } else {
        result.score = sum;
        result.accuracy = accuracy;
        result.presentation = presentation;
    }
    // Reached with no judges; returning here avoids a division by zero and still keeps the raw
    // sum.
    if (divisor < 1)
        return Form{0, 0, 0, sum};
    auto mean = [divisor](int value) { return totalConclusion(value * 10000 / divisor); };
    // Each figure is truncated on its own, so the parts may add up to less than the score: with
    // three judges, 110 and 101 give 3666 and 3366, but their sum 211 gives 7033.
    result.score = mean(result.score);
    result.accuracy = mean(result.accuracy);
    result.presentation = mean(result.presentation);
    return result;
}

int twoFormTotal(int first, int second)
{
    return (first + second) * 50 / 100;
}

int advanceCount(int round, int ranked)
{
    if (round == 1 && ranked > 19)
        return (ranked + 1) / 2;
    if ((round == 1 || round == 2) && ranked >= 9 && ranked <= 19)
        return 8;
    return 0;
}

QString gradeLine(const QList<int> &grades)
{
    QString line = QStringLiteral("|");
    for (int grade : grades)
        line += QString::number(grade / 10.0, 'f', 1) + QLatin1Char('|');
    return line;
}

} // namespace Scoring

AthleteCsv AthleteCsv::parse(const QStringList &lines)
{
    AthleteCsv csv;
    if (lines.isEmpty())
        return csv;
    csv.category = lines.first().split(QLatin1Char(';')).first();
    // Data starts at the third line. Short lines are harmless, because value() returns an empty
    // string for an absent field.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(';'));
        const QString name = fields.value(1).trimmed();
        const QString required = fields.value(2).trimmed();
        const QString specification = fields.value(3).trimmed();
        if (name.isEmpty() || required.isEmpty())
            continue;
        if (!specification.isEmpty())
            csv.specification = specification;
        // The first data line starts the text; a skipped first line leaves a leading line feed.
        csv.names = i == 2 ? name : csv.names + QLatin1Char('\n') + name;
    }
    return csv;
}

QString rankingCsvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << QStringLiteral("\" ") + cell + QStringLiteral("\" ");
        text += cells.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return text;
}
