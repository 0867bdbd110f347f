#pragma once

#include <QDialog>

namespace Ui {
class AthleteStatusDialog;
}
namespace ZAVO {
class PerformanceRun;
}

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

// Asks the secretary, then marks the athlete of performance `id`. False when
// cancelled or not stored (the secretary is told).
bool markAthlete(QWidget *parent, ZAVO::PerformanceRun *run, int id);
