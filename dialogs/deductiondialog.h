#pragma once

#include <QDialog>

namespace Ui {
class DeductionDialog;
}
namespace ZAVO {
class PerformanceRun;
}

// Why a 0.3 deduction is given: leaving the boundary, the time limit, or
// another reason typed. «OK» only once a reason is there.
class DeductionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeductionDialog(QWidget *parent = nullptr);
    ~DeductionDialog() override;

    // "boundary", "time" or "other"; empty while none is chosen.
    QString reason() const;
    QString text() const;

private:
    void updateOk();

    Ui::DeductionDialog *ui;
};

// Asks the secretary why, then gives the running form the deduction; nothing
// when the dialog is cancelled. Returns the deductions now given, -1 for none.
int deductWithReason(QWidget *parent, ZAVO::PerformanceRun *run);
