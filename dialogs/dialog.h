#pragma once

#include <QDialog>

namespace Ui {
class Dialog;
}

// Asks how many athletes go on to the next round.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    void countPerfomanceKrug(int n);
    int countKrugNext() const;

private:
    Ui::Dialog *ui;
};
