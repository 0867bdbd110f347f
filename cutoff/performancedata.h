#pragma once

#include <QMap>
#include <QString>

namespace ZAVO {

// The running performance of the cut-off console and the athlete's per-form
// scores, kept until the athlete's last form is accepted.
struct PerformanceData
{
    QMap<int, int> formScore;        // form -> score, thousandths, extremes dropped
    QMap<int, int> formAccuracy;     // form -> accuracy average, thousandths
    QMap<int, int> formPresentation; // form -> presentation average, thousandths
    QMap<int, int> formRawSum;       // form -> plain sum of all grades, tenths
    QMap<int, int> formGraded;       // form -> score before deductions, thousandths
    QMap<int, int> formDeductions;   // form -> deductions of 0.3 given
    int idvist = 0;
    int idvistpred = 0;
    int pokaz = 0;
    int kolPhum = 0;
    int countAthlethe = 0;
    int nomer = 0;
    int krugNomer = 1;
    int lineBase = 0;
    QString kategoria;
    QString sportsmen;
};

} // namespace ZAVO
