#pragma once

#include "competition/corrections.h"

#include <QDialog>

#include <functional>

class Court;
class QDoubleSpinBox;
class QSpinBox;

namespace Ui {
class CorrectionDialog;
}

// An accepted result opened for correction: every judge's accuracy and
// presentation grade of each form and the form's deductions, all changeable,
// with the reason (required) and the chief referee who ordered it. «Сохранить»
// only once something changed and both are given.
class CorrectionDialog : public QDialog
{
    Q_OBJECT

public:
    // `referees`: the names of the judges' register to pick from.
    CorrectionDialog(const ResultCorrection::Athlete &athlete, const QStringList &referees, QWidget *parent = nullptr);
    ~CorrectionDialog() override;

    // The athlete with the values as they stand in the dialog.
    ResultCorrection::Athlete corrected() const;
    QString reason() const;
    QString orderedBy() const;

    // The boxes, named "accuracy_<form>_<judge>", "presentation_<form>_<judge>"
    // and "deductions_<form>".
    QDoubleSpinBox *gradeBox(int form, int judge, bool accuracy) const;
    QSpinBox *deductionBox(int form) const;

private:
    void refresh();

    Ui::CorrectionDialog *ui;
    ResultCorrection::Athlete original;
    QList<int> judges; // the judge numbers of the rows
};

// Opens the result of ranked performance `id` for correction and has the
// court store what the secretary saves through the system's corrections
// (`corrections` picks them). `done` gets what was done (nothing stored when
// cancelled, `refused` saying why it could not be).
void correctResult(QWidget *parent, Court *court, const std::function<Corrections *(Court &)> &corrections, int id,
                   const std::function<void(const ResultCorrection::Outcome &)> &done);
// Tells the secretary what became of the next round: made again, or left
// and no longer following the results.
void reportNextRound(QWidget *parent, const ResultCorrection::Outcome &done);
