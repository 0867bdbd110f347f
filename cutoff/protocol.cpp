/*
 * Turns grades and ranked athletes into result figures: a form's score, places with the reason for
 * a tie, who advances, and how far each judge strays from the panel. The scoring rules come from
 * Scoring, and the functions here share no state. The two marking functions change the caller's
 * list in place and trust its order, so it must already be sorted best first.
 */
#include "cutoff/protocol.h"

#include "screens/payloads.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace Protocol {

Form form(int id, int number, const QJsonObject &grades, int judges)
{
    Form result;
    result.id = id;
    result.number = number;
    result.grades = grades;
    result.score = Scoring::form(Scoring::totals(grades), judges);
    result.struck = Scoring::extremes(grades, judges);
    return result;
}

// Places follow the list order and are not shared: totals of 80, 75 and 75 give places 1, 2 and 3,
// and the last two also get a decidedBy text.
void markPlacesAndTies(QList<Athlete> &ranked)
{
    // Names the first criterion in which the two differ. It does not check which athlete has the
    // larger value, as the order is already settled.
    auto rule = [](const Athlete &a, const Athlete &b) {
        if (a.sumpres != b.sumpres)
            return QStringLiteral("презентация");
        if (a.sumobsh != b.sumobsh)
            return QStringLiteral("сумма оценок");
        return QStringLiteral("полное равенство");
    };
    for (int i = 0; i < ranked.size(); ++i) {
        ranked[i].place = i + 1;
        ranked[i].decidedBy.clear();
        // The neighbour above is compared first, so in a three-way tie the middle athlete is
        // explained against the one above, not the one below.
        if (i > 0 && ranked.at(i - 1).total == ranked.at(i).total)
            ranked[i].decidedBy = rule(ranked.at(i - 1), ranked.at(i));
        else if (i + 1 < ranked.size() && ranked.at(i + 1).total == ranked.at(i).total)
            ranked[i].decidedBy = rule(ranked.at(i), ranked.at(i + 1));
    }
}

void markAdvancing(QList<Athlete> &ranked, int round)
{
    const int count = Scoring::advanceCount(round, ranked.size());
    // Writes the flag for each athlete, so marks from an earlier call do not survive. A count of 8
    // marks indexes 0 to 7.
    for (int i = 0; i < ranked.size(); ++i)
        ranked[i].advances = i < count;
}

// Takes the list by value, so sorting and trimming leave the caller's grades in their order.
double trimmedMean(QList<int> grades)
{
    if (grades.isEmpty())
        return 0;
    std::sort(grades.begin(), grades.end());
    // With four or more grades, one lowest and one highest go: 70, 75, 80 and 90 give 77.5. Three
    // or fewer are all averaged, and of equal extremes only one copy is removed.
    if (grades.size() > 3) {
        grades.removeFirst();
        grades.removeLast();
    }
    double sum = 0;
    for (int g : grades)
        sum += g;
    return sum / grades.size();
}

QList<JudgeStats> consistency(const QList<GradedForm> &forms, int judges)
{
    QMap<int, JudgeStats> stats;
    QMap<int, double> accuracySum, presentationSum;
    for (const GradedForm &graded : forms) {
        QList<int> accuracy, presentation;
        const QJsonArray list = graded.grades.value(Payload::ocenki).toArray();
        for (const QJsonValue &value : list) {
            accuracy << value.toObject().value(Payload::ocenkiT).toInt();
            presentation << value.toObject().value(Payload::ocenkiP).toInt();
        }
        const double accuracyMean = trimmedMean(accuracy);
        const double presentationMean = trimmedMean(presentation);
        const Scoring::Extremes struck = Scoring::extremes(graded.grades, judges);
        for (const QJsonValue &value : list) {
            const QJsonObject entry = value.toObject();
            const int judge = entry.value(Payload::ocenkiNomsud).toInt();
            // The first access creates the judge's entry. The map is sorted by key, so the result
            // comes out in ascending judge number.
            JudgeStats &s = stats[judge];
            s.judge = judge;
            ++s.forms;
            // Dividing by ten turns the tenths of the grades into points: a grade of 80 against a
            // mean of 77.5 deviates by 0.25.
            const double a = std::abs(entry.value(Payload::ocenkiT).toInt() - accuracyMean) / 10.0;
            const double p = std::abs(entry.value(Payload::ocenkiP).toInt() - presentationMean) / 10.0;
            accuracySum[judge] += a;
            presentationSum[judge] += p;
            s.deviations << (a + p) / 2;
            // Each comparison adds 0 or 1, so one form can raise this counter by two if the judge
            // was struck in both parts.
            s.droppedHigh += (judge == struck.accuracyMax) + (judge == struck.presentationMax);
            s.droppedLow += (judge == struck.accuracyMin) + (judge == struck.presentationMin);
            // The strict comparison keeps the earliest form when deviations are equal, and
            // accuracy wins over an equal presentation deviation in the same form.
            if (a > s.largest) {
                s.largest = a;
                s.largestWhere = graded.label + QStringLiteral(", техника");
            }
            if (p > s.largest) {
                s.largest = p;
                s.largestWhere = graded.label + QStringLiteral(", презентация");
            }
        }
    }
    QList<JudgeStats> result;
    for (JudgeStats s : stats) {
        if (s.forms > 0) {
            // Divides by the forms this judge graded, not by all the forms, so a judge who missed
            // some is not made to look closer to the panel.
            s.accuracyDeviation = accuracySum.value(s.judge) / s.forms;
            s.presentationDeviation = presentationSum.value(s.judge) / s.forms;
        }
        result << s;
    }
    return result;
}

} // namespace Protocol
