#pragma once

#include <QDialog>

namespace Ui {
class AthleteStatusDialog;
}
class Court;

// Marks an athlete of a round absent, withdrawn or disqualified (the last two
// with the reason), or lifts the mark. «OK» only once the choice is complete
// and differs from the athlete's status now.
class AthleteStatusDialog : public QDialog
{
    Q_OBJECT

public:
    AthleteStatusDialog(const QString &athlete, const QString &status, const QString &reason,
                        QWidget *parent = nullptr);
    ~AthleteStatusDialog() override;

    // "absent", "withdrawn", "disqualified", or "" to lift the mark.
    QString status() const;
    QString reason() const;

private:
    void updateOk();

    Ui::AthleteStatusDialog *ui;
    QString current;
    QString currentReason;
};

// Asks the secretary, then the court marks the athlete of performance `id`;
// one not stored is told.
void markAthlete(QWidget *parent, Court *court, int id);
