#pragma once

#include "cutoff/scoring.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The figures of the signed results protocol and of the judges' consistency
// report, computed from the stored grades and ranking rows.
namespace Protocol {

struct Form
{
    int id = 0;
    int number = 1;          // 1 or 2
    QJsonObject grades;      // judges-grades object ("ocenki", "ocenkiCount")
    Scoring::Form score;     // thousandths, extremes dropped as in scoring
    Scoring::Extremes struck; // judge numbers of the dropped grades
};

// A form from its judges-grades object.
Form form(int id, int number, const QJsonObject &grades, int judges);

struct Athlete
{
    int place = 0;
    int nomer = 0;
    QString name;
    QList<Form> forms;
    int total = 0;   // thousandths
    int sumpres = 0; // thousandths, as ranked
    int sumobsh = 0; // hundredths, as ranked
    QString decidedBy; // empty, or what separated it from an athlete with the same total
    bool advances = false;
};

// Places 1.. in the given (ranking) order; among equal totals the rule that
// decided the order: "презентация", "сумма оценок" or "полное равенство".
void markPlacesAndTies(QList<Athlete> &ranked);
// The best of the round as many as the advancement rule takes.
void markAdvancing(QList<Athlete> &ranked, int round);

// A grade's distance from the form's trimmed mean, per judge.
struct JudgeStats
{
    int judge = 0;
    int forms = 0;                    // forms graded
    double accuracyDeviation = 0;     // mean |grade - trimmed mean|, points
    double presentationDeviation = 0; // mean |grade - trimmed mean|, points
    int droppedHigh = 0;              // grades struck as the highest
    int droppedLow = 0;               // grades struck as the lowest
    double largest = 0;               // points
    QString largestWhere;             // the form and kind of the largest one
    QList<double> deviations;         // per form graded: mean of both kinds, points
};

struct GradedForm
{
    QString label; // athlete and form, for the report
    QJsonObject grades;
};

// The mean of grades in tenths with the lowest and highest dropped when there
// are more than three, as scoring drops them.
double trimmedMean(QList<int> grades);

QList<JudgeStats> consistency(const QList<GradedForm> &forms, int judges);

} // namespace Protocol
