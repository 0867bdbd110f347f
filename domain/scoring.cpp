/*
 * Holds the scoring arithmetic: grades in tenths are summed, trimmed and averaged into exact
 * integer units, which are rounded to decimals only for display. totals() reduces a form's grades
 * to sums and extremes; form() turns those into means, and extremes() finds the judges behind the
 * dropped grades. Other functions average two forms and decide how many athletes go on and which
 * ties need settling. They keep no state, so results depend on the arguments alone.
 */
#include "domain/scoring.h"

#include "domain/payloads.h"

#include <QJsonArray>

#include <algorithm>
#include <numeric>

namespace Scoring {

namespace {
qint64 powerOfTen(int decimals)
{
    qint64 p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    return p;
}

// value / divisor rounded half up (towards +infinity on .5), divisor > 0.
qint64 divideHalfUp(qint64 value, qint64 divisor)
{
    // Adding half a divisor and taking the floor rounds half up: 5 / 2 gives 12 / 4 = 3. C++
    // division truncates towards zero, so a negative remainder needs one step down: -7 / 4 gives
    // -10 / 8 = -1, corrected to -2.
    const qint64 twice = 2 * value + divisor;
    const qint64 quotient = twice / (2 * divisor);
    return twice % (2 * divisor) < 0 ? quotient - 1 : quotient; // floor for negatives
}
} // namespace

int rounded(qint64 units, int decimals)
{
    decimals = qBound(0, decimals, 3);
    return int(divideHalfUp(units * powerOfTen(decimals), unitsPerPoint));
}

QString text(qint64 units, int decimals)
{
    decimals = qBound(0, decimals, 3);
    // Rounds before splitting, so a carry reaches the whole part. The sign is handled apart,
    // because a value such as -0.3 has a whole part of 0 and would lose it.
    const qint64 steps = rounded(units, decimals);
    const qint64 scale = powerOfTen(decimals);
    const qint64 whole = (steps < 0 ? -steps : steps) / scale;
    const qint64 fraction = (steps < 0 ? -steps : steps) % scale;
    QString shown = (steps < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    // Padding keeps leading zeros: 705 steps at two decimals are 7 and 5, shown as "7.05".
    if (decimals > 0)
        shown += QLatin1Char('.') + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    return shown;
}

// Works in floating point up to the final rounding, so a fraction of a thousandth still counts.
qint64 unitsOfThousandths(double thousandths)
{
    return qRound64(thousandths * unitsPerPoint / 1000);
}

QJsonObject totals(const QJsonObject &grades)
{
    QList<int> accuracy, presentation;
    for (const QJsonValue &value : grades.value(Payload::ocenki).toArray()) {
        accuracy << value.toObject().value(Payload::ocenkiT).toInt();
        presentation << value.toObject().value(Payload::ocenkiP).toInt();
    }
    auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
    // Without grades the extremes are 0, as the iterator of an empty list must not be
    // dereferenced.
    auto minOf = [](const QList<int> &l) { return l.isEmpty() ? 0 : *std::min_element(l.begin(), l.end()); };
    auto maxOf = [](const QList<int> &l) { return l.isEmpty() ? 0 : *std::max_element(l.begin(), l.end()); };
    return {{"sumAccuracy", sum(accuracy)},
            {"sumPresentation", sum(presentation)},
            {"accuracyMin", minOf(accuracy)},
            {"accuracyMax", maxOf(accuracy)},
            {"accuracyMinMax", minOf(accuracy) + maxOf(accuracy)},
            {"presentationMin", minOf(presentation)},
            {"presentationMax", maxOf(presentation)},
            {"presentationMinMax", minOf(presentation) + maxOf(presentation)}};
}

// The judge count must match the grades behind the totals, as it sets both the trimming and the
// divisor. Accuracy grades 36, 38, 38, 40, 42 sum to 194; less 36 + 42 that is 116, and over 3
// judges 3.867 points. The raw sum keeps all the grades.
Form form(const QJsonObject &totals, int judges)
{
    const int accuracy = totals.value(QStringLiteral("sumAccuracy")).toInt();
    const int presentation = totals.value(QStringLiteral("sumPresentation")).toInt();
    const int sum = accuracy + presentation;
    Form result;
    result.rawSum = sum;
    int divisor = judges;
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
    // No judges means no mean: zeros are returned, with the raw sum kept, instead of dividing by
    // zero.
    if (divisor < 1)
        return Form{0, 0, 0, sum};
    // Exact for every divisor of 120 (1 to 5 counted judges); rounded otherwise.
    auto mean = [divisor](int value) { return int(divideHalfUp(qint64(value) * (unitsPerPoint / 10), divisor)); };
    // The score is averaged from the joint sum, not added up from the two means below, so it is
    // rounded only once.
    result.score = mean(result.score);
    result.accuracy = mean(result.accuracy);
    result.presentation = mean(result.presentation);
    return result;
}

// The total is the mean of the two forms, half up. Widening the first operand keeps the addition
// from overflowing int.
int twoFormTotal(int first, int second)
{
    return int(divideHalfUp(qint64(first) + second, 2));
}

// In round 1 a field of 20 or more sends on half, rounded up: 21 gives 11. A result of 0 means
// there is no cut.
int advanceCount(int round, int ranked)
{
    if (round == 1 && ranked > 19)
        return (ranked + 1) / 2;
    if ((round == 1 || round == 2) && ranked >= 9 && ranked <= 19)
        return 8;
    return 0;
}

bool tieMatters(int place, int tied, int round, int ranked)
{
    if (tied < 2)
        return false;
    const int cut = advanceCount(round, ranked);
    // A tie matters when it straddles the cut: with 8 advancing, three tied at place 7 fill 7 to
    // 9, while two fill 7 and 8 and both advance.
    if (cut > 0)
        return place <= cut && place + tied - 1 > cut;
    // Without a cut, only ties starting within the first three places count.
    return place <= 3;
}

// Grades 38 and 40 give "|3.8|4.0|"; an empty list gives a single bar.
QString gradeLine(const QList<int> &grades)
{
    QString line = QStringLiteral("|");
    for (int grade : grades)
        line += QString::number(grade / 10.0, 'f', 1) + QLatin1Char('|');
    return line;
}

// With three judges or fewer nothing is dropped, so the default value is returned.
Extremes extremes(const QJsonObject &grades, int judges)
{
    Extremes struck;
    if (judges <= 3)
        return struck;
    const QJsonObject t = totals(grades);
    for (const QJsonValue &value : grades.value(Payload::ocenki).toArray()) {
        const QJsonObject entry = value.toObject();
        const int judge = entry.value(Payload::ocenkiNomsud).toInt();
        const int accuracy = entry.value(Payload::ocenkiT).toInt();
        const int presentation = entry.value(Payload::ocenkiP).toInt();
        // Each match overwrites the one before, so among judges sharing an extreme the last in the
        // array is named. One judge can hold several of the four marks.
        if (accuracy == t.value(Payload::accuracyMin).toInt())
            struck.accuracyMin = judge;
        if (accuracy == t.value(Payload::accuracyMax).toInt())
            struck.accuracyMax = judge;
        if (presentation == t.value(Payload::presentationMin).toInt())
            struck.presentationMin = judge;
        if (presentation == t.value(Payload::presentationMax).toInt())
            struck.presentationMax = judge;
    }
    return struck;
}

} // namespace Scoring
