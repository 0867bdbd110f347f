#pragma once

#include <QDateTime>
#include <QString>

// A result corrected after acceptance, by the chief referee's order.
namespace Correction {

// One grade or the deductions of an accepted form, changed.
struct Change
{
    int performance = 0;
    int form = 1;     // 1 or 2
    int judge = 0;    // 0: the deductions
    QString field;    // "accuracy", "presentation" or "deduction"
    int oldValue = 0; // a grade in tenths, or the deductions given
    int newValue = 0;
};

// A change as it was recorded, with who ordered it and why.
struct Record
{
    Change change;
    QString athlete;
    QString reason;
    QString orderedBy;
    QDateTime at;
};

} // namespace Correction
