/*
 * Wraps a single spin box: countPerfomanceKrug presets the number before the dialog runs, and
 * countKrugNext reads it back afterwards.
 */
#include "dialogs/dialog.h"

#include "ui_dialog.h"

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Dialog)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("ЗАВО-диалог"));
    ui->label->hide();
    ui->label_2->hide();
}

Dialog::~Dialog()
{
    delete ui;
}

void Dialog::countPerfomanceKrug(int n)
{
    ui->spinBox->setValue(n);
}

int Dialog::countKrugNext() const
{
    return ui->spinBox->value();
}
