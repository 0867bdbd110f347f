#pragma once

#include "domain/scoring.h"

#include <QMap>
#include <QString>

namespace ZAVO {

// The running performance of the cut-off console and the athlete's per-form
// scores, kept until the athlete's last form is accepted.
struct PerformanceData
{
    // The exact figures rank and decide; the thousandths are those figures
    // rounded half up, as every display shows them.
    QMap<int, int> formExact;                 // form -> score, units of Scoring, extremes dropped, deductions applied
    QMap<int, Scoring::Form> formGradedExact; // form -> the grades' means (units) before deductions
    QMap<int, int> formScore;                 // form -> score, thousandths (rounded formExact)
    QMap<int, int> formAccuracy;              // form -> accuracy average, thousandths (rounded)
    QMap<int, int> formPresentation;          // form -> presentation average, thousandths (rounded)
    QMap<int, int> formRawSum;                // form -> plain sum of all grades, tenths
    QMap<int, int> formGraded;                // form -> score before deductions, thousandths (rounded)
    QMap<int, int> formDeductions;            // form -> deductions of 0.3 given
    int idvist = 0;
    int idvistpred = 0;
    int pokaz = 0;
    int kolPhum = 0;
    int countAthlethe = 0;
    int nomer = 0;
    int krugNomer = 1;
    int lineBase = 0;
    int rematchOf = 0; // a rematch: the ranking row (performance id) its score orders
    QString kategoria;
    QString sportsmen;
};

} // namespace ZAVO
