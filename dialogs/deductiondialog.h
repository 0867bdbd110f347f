#pragma once

#include <QDialog>

namespace Ui {
class DeductionDialog;
}
class Court;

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

// Asks the secretary why, then the court gives the running form the
// deduction; nothing when the dialog is cancelled.
void deductWithReason(QWidget *parent, Court *court);
