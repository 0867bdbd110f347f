/*
 * Collects the reason for a deduction and passes it to the court's running performance. The radio
 * buttons and the text field both feed updateOk, which derives the state of OK from reason() and
 * text(). deductWithReason runs the dialog, copies the two answers into the court request and
 * reports back only a failure.
 */
#include "dialogs/deductiondialog.h"

#include "competition/court.h"
#include "competition/performancerun.h"
#include "dialogs/operatordialogs.h"
#include "ui_deductiondialog.h"

#include <QPushButton>

DeductionDialog::DeductionDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DeductionDialog)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QRadioButton *button : {ui->reasonBoundary, ui->reasonTime, ui->reasonOther})
        connect(button, &QRadioButton::toggled, this, &DeductionDialog::updateOk);
    connect(ui->reasonText, &QLineEdit::textChanged, this, [this] {
        // Typing selects "other" by itself. Clearing the text does not undo that choice, it only
        // disables OK.
        if (!ui->reasonText->text().trimmed().isEmpty())
            ui->reasonOther->setChecked(true);
        updateOk();
    });
    updateOk();
}

DeductionDialog::~DeductionDialog()
{
    delete ui;
}

QString DeductionDialog::reason() const
{
    if (ui->reasonBoundary->isChecked())
        return QStringLiteral("boundary");
    if (ui->reasonTime->isChecked())
        return QStringLiteral("time");
    return ui->reasonOther->isChecked() ? QStringLiteral("other") : QString();
}

QString DeductionDialog::text() const
{
    return ui->reasonOther->isChecked() ? ui->reasonText->text().simplified() : QString();
}

void DeductionDialog::updateOk()
{
    // "boundary" and "time" are enough alone; "other" with only spaces simplifies to an empty text
    // and keeps OK disabled.
    const bool ready = !reason().isEmpty() && (reason() != QLatin1String("other") || !text().isEmpty());
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ready);
}

void deductWithReason(QWidget *parent, Court *court)
{
    DeductionDialog dialog(parent);
    // The reason is tested as well because an installed OperatorDialogs can return Accepted
    // without any choice made.
    if (dialogs().exec(dialog) != QDialog::Accepted || dialog.reason().isEmpty())
        return;
    court->request(
        parent,
        [reason = dialog.reason(), text = dialog.text()](Court &c) {
            // Nothing runs any more (stopped meanwhile): nothing to deduct from, nothing to say.
            return c.performanceRun()->isRunning() ? c.performanceRun()->deduct(reason, text) : 0;
        },
        [parent](int given) {
            // The 0 of a performance no longer running passes silently; only a negative result
            // warns.
            if (given < 0)
                dialogs().warning(
                    parent, QStringLiteral("Вычет"),
                    QStringLiteral("Вычет не записан: база данных его не приняла. Нажмите «-0.3» ещё раз."));
        });
}
