/*
 * Turns judges' grades and ranked rows into the figures of a results protocol and a per-judge
 * deviation report. A form takes its exact score and struck judges from Scoring. Places and
 * advancement are then marked in place on a list the caller has already put in ranking order;
 * neither function sorts. The judges' report works apart from that, from the raw grades, with its
 * own trimmed mean in tenths that it turns into points.
 */
#include "domain/protocol.h"

#include "domain/payloads.h"

#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace Protocol {

// Each deduction takes 0.3 of a point, so two of them turn 7.2 into 6.6; the result stops at 0.
// The multiplication comes before the division by 10, so integer division truncates only once.
int Form::scoreWithDeductions() const
{
    return qMax(0, score.score - int(deductions.size()) * 3 * Scoring::unitsPerPoint / 10);
}

Form form(int id, int number, const QJsonObject &grades)
{
    Form result;
    result.id = id;
    result.number = number;
    result.grades = grades;
    // The length of the stored array is the judge count here, not "ocenkiCount". Both calls below
    // need the same number, so that the score and the struck judges follow one trimming rule.
    const int judges = grades.value(Payload::ocenki).toArray().size();
    result.score = Scoring::form(Scoring::totals(grades), judges);
    result.struck = Scoring::extremes(grades, judges);
    return result;
}

// Works from neighbours only, so equal totals must already stand side by side. Marks left from an
// earlier run are overwritten.
void markPlacesAndTies(QList<Athlete> &ranked)
{
    // Checks the criteria in ranking order and names the first one on which the two differ.
    auto rule = [](const Athlete &a, const Athlete &b) {
        if (a.sumpres != b.sumpres)
            return QStringLiteral("презентация");
        if (a.sumobsh != b.sumobsh)
            return QStringLiteral("сумма оценок");
        if (a.rematch != b.rematch)
            return QStringLiteral("переигровка");
        return QStringLiteral("полное равенство");
    };
    // False past either end of the list as well, so the first and last athletes can ask about a
    // neighbour that isn't there.
    auto placed = [&ranked](int i) { return i >= 0 && i < ranked.size() && ranked.at(i).status.isEmpty(); };
    for (int i = 0; i < ranked.size(); ++i) {
        ranked[i].place = 0;
        ranked[i].decidedBy.clear();
        if (!placed(i))
            continue;
        // The neighbour above has priority: in a run of three equal totals the middle one reports
        // what separated it from the first. Only the top of a run looks below.
        const bool tiedBefore = placed(i - 1) && ranked.at(i - 1).total == ranked.at(i).total;
        const bool tiedAfter = placed(i + 1) && ranked.at(i + 1).total == ranked.at(i).total;
        if (tiedBefore)
            ranked[i].decidedBy = rule(ranked.at(i - 1), ranked.at(i));
        else if (tiedAfter)
            ranked[i].decidedBy = rule(ranked.at(i), ranked.at(i + 1));
        // A full tie (no rule separates the two) shares the place above.
        const bool shared = tiedBefore && ranked[i].decidedBy == QLatin1String("полное равенство");
        // With the second and third fully equal, the third copies place 2 and the fourth gets its
        // index plus one, giving 1, 2, 2, 4.
        ranked[i].place = shared ? ranked.at(i - 1).place : i + 1;
    }
}

void markAdvancing(QList<Athlete> &ranked, int round)
{
    // Athletes with a status don't count towards the field: 21 placed and 2 withdrawn in round 1
    // make a field of 21, of which 11 advance.
    int placedCount = 0;
    for (const Athlete &a : ranked)
        placedCount += a.status.isEmpty() ? 1 : 0;
    const int count = Scoring::advanceCount(round, placedCount);
    int taken = 0;
    for (Athlete &a : ranked) {
        a.advances = a.status.isEmpty() && taken < count;
        taken += a.advances ? 1 : 0;
    }
}

double trimmedMean(QList<int> grades)
{
    if (grades.isEmpty())
        return 0;
    std::sort(grades.begin(), grades.end());
    // Sorting has put the extremes at the two ends, and one of each goes even when several are
    // equal: 36, 38, 40, 44 leaves 38 and 40, mean 39.
    if (grades.size() > 3) {
        grades.removeFirst();
        grades.removeLast();
    }
    double sum = 0;
    for (int g : grades)
        sum += g;
    return sum / grades.size();
}

// The first pass over a form collects its grades for the means and extremes, the second measures
// each judge against them. Sums gather per key across the forms and become means at the end.
QList<JudgeStats> consistency(const QList<GradedForm> &forms)
{
    using Key = QPair<int, QString>; // seat, registered judge
    QMap<Key, JudgeStats> stats;
    QMap<Key, double> accuracySum, presentationSum;
    for (int index = 0; index < forms.size(); ++index) {
        const GradedForm &graded = forms.at(index);
        QList<int> accuracy, presentation;
        const QJsonArray list = graded.grades.value(Payload::ocenki).toArray();
        for (const QJsonValue &value : list) {
            accuracy << value.toObject().value(Payload::ocenkiT).toInt();
            presentation << value.toObject().value(Payload::ocenkiP).toInt();
        }
        const double accuracyMean = trimmedMean(accuracy);
        const double presentationMean = trimmedMean(presentation);
        // The extremes are dropped as the score dropped them: by the grades the
        // form has, not by the court's judge count of the moment.
        const bool dropped = list.size() > 3;
        // Judges who share an extreme split it: if two of five gave the highest grade, each gets
        // 0.5.
        auto share = [dropped](const QList<int> &grades, int grade, bool highest) {
            if (!dropped)
                return 0.0;
            const int extreme = highest ? *std::max_element(grades.begin(), grades.end())
                                        : *std::min_element(grades.begin(), grades.end());
            return grade == extreme ? 1.0 / grades.count(extreme) : 0.0;
        };
        for (const QJsonValue &value : list) {
            const QJsonObject entry = value.toObject();
            const int judge = entry.value(Payload::ocenkiNomsud).toInt();
            const Key key{judge, graded.names.value(judge)};
            JudgeStats &s = stats[key];
            s.judge = judge;
            s.name = key.second;
            ++s.forms;
            const int t = entry.value(Payload::ocenkiT).toInt();
            const int p = entry.value(Payload::ocenkiP).toInt();
            // Grades are in tenths, the report in points: 40 against a mean of 38.5 deviates by
            // 0.15.
            const double a = std::abs(t - accuracyMean) / 10.0;
            const double d = std::abs(p - presentationMean) / 10.0;
            accuracySum[key] += a;
            presentationSum[key] += d;
            s.deviations << qMakePair(index + 1, (a + d) / 2);
            s.droppedHigh += share(accuracy, t, true) + share(presentation, p, true);
            s.droppedLow += share(accuracy, t, false) + share(presentation, p, false);
            // Strictly greater, so of equal deviations the earliest form keeps its label, and
            // accuracy goes before presentation.
            if (a > s.largest) {
                s.largest = a;
                s.largestWhere = graded.label + QStringLiteral(", техника");
            }
            if (d > s.largest) {
                s.largest = d;
                s.largestWhere = graded.label + QStringLiteral(", презентация");
            }
        }
    }
    QList<JudgeStats> result;
    // The map is ordered by its key, which puts the result in seat order, then by name within a
    // seat.
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        JudgeStats s = it.value();
        if (s.forms > 0) {
            s.accuracyDeviation = accuracySum.value(it.key()) / s.forms;
            s.presentationDeviation = presentationSum.value(it.key()) / s.forms;
        }
        result << s;
    }
    return result;
}

} // namespace Protocol
