#pragma once

#include "domain/scoring.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The figures of the signed results protocol and of the judges' consistency
// report, computed from the stored grades and ranking rows.
namespace Protocol {

struct Form
{
    int id = 0;
    int number = 1;           // 1 or 2
    QJsonObject grades;       // judges-grades object ("ocenki", "ocenkiCount")
    Scoring::Form score;      // exact (units of Scoring), extremes dropped as in scoring
    Scoring::Extremes struck; // judge numbers of the dropped grades
    QStringList deductions;   // each 0.3 deduction's reason, in the order given
    // The form's score with its deductions, as it was ranked.
    int scoreWithDeductions() const;
};

// A form from its judges-grades object. The extremes are dropped by the number
// of grades the form has (the judges who sat for it), as its score was.
Form form(int id, int number, const QJsonObject &grades);

struct Athlete
{
    int place = 0;
    int nomer = 0;
    QString name;
    QString details; // club, region, year of birth, sex, registration number, as listed
    QList<Form> forms;
    int total = 0;       // exact, units of Scoring
    int sumpres = 0;     // exact, units of Scoring, as ranked
    int sumobsh = 0;     // tenths, as ranked
    qint64 rematch = -1; // a rematch's score (units) that ordered a full tie; -1: none
    QString decidedBy;   // empty, or what separated it from an athlete with the same total
    bool advances = false;
    QString status; // «Не явился», «Снят», «Дисквалифицирован»: no place; empty otherwise
    QString statusReason; // why withdrawn or disqualified
    bool scored = true;   // false: left the round without a result
};

// Places 1.. in the given (ranking) order, athletes equal on the total, the
// presentation, the sum of all grades and any rematch sharing one (1, 2, 2,
// 4); among equal totals the rule that decided the order: "презентация",
// "сумма оценок", "переигровка" or "полное равенство" (a shared place).
// Athletes with a status come last and get no place.
void markPlacesAndTies(QList<Athlete> &ranked);
// The best of the round as many as the advancement rule takes.
void markAdvancing(QList<Athlete> &ranked, int round);

// A grade's distance from the form's trimmed mean, per judge: a judge's seat
// number together with the registered judge whose card graded there (none
// when no registered card was used), so that two people on one seat over a
// day are told apart.
struct JudgeStats
{
    int judge = 0;
    QString name;                     // registered judge, or empty
    int forms = 0;                    // forms graded
    double accuracyDeviation = 0;     // mean |grade - trimmed mean|, points
    double presentationDeviation = 0; // mean |grade - trimmed mean|, points
    // Grades struck as the highest / the lowest. The score drops one grade of
    // each extreme; when k judges share it, each is counted 1/k, so that no
    // judge is picked arbitrarily and a column adds up to the grades dropped.
    double droppedHigh = 0;
    double droppedLow = 0;
    double largest = 0;   // points
    QString largestWhere; // the form and kind of the largest one
    QList<QPair<int, double>>
        deviations; // per form graded: its index in the report's list (from 1), mean of both kinds, points
};

struct GradedForm
{
    QString label; // athlete and form, for the report
    QJsonObject grades;
    QMap<int, QString> names; // judge number -> registered judge whose card graded
};

// The mean of grades in tenths with the lowest and highest dropped when there
// are more than three, as scoring drops them.
double trimmedMean(QList<int> grades);

// Per judge, in seat order. A form's extremes are the ones its score dropped:
// with more than three grades, the lowest and the highest of each kind.
QList<JudgeStats> consistency(const QList<GradedForm> &forms);

} // namespace Protocol
