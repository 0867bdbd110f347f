/*
 * Lets the secretary set or lift an athlete's status mark and passes the choice to the court.
 * markAthlete first asks the court for the athlete's present status, fills the dialog with it, and
 * on acceptance sends a second request that stores the new one. Inside the dialog each change of a
 * button or of the reason goes through updateOk, which compares the choice with the status the
 * dialog was opened with.
 */
#include "dialogs/athletestatusdialog.h"

#include "competition/court.h"
#include "competition/performancerun.h"
#include "dialogs/operatordialogs.h"
#include "domain/athletestatus.h"
#include "ui_athletestatusdialog.h"

#include <QPushButton>

#include <optional>

AthleteStatusDialog::AthleteStatusDialog(const QString &athlete, const QString &status, const QString &reason,
                                         QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AthleteStatusDialog)
    , current(status)
    , currentReason(reason)
{
    ui->setupUi(this);
    // Both placeholders are filled in one arg() call, so a percent sign in the athlete's name is
    // not taken for a placeholder.
    ui->athleteLabel->setText(
        status.isEmpty() ? athlete : QStringLiteral("%1 — %2").arg(athlete, AthleteStatus::caption(status)));
    ui->statusReason->setText(reason);
    if (status == QLatin1String("absent"))
        ui->statusAbsent->setChecked(true);
    else if (status == QLatin1String("withdrawn"))
        ui->statusWithdrawn->setChecked(true);
    else if (status == QLatin1String("disqualified"))
        ui->statusDisqualified->setChecked(true);
    // Only a mark that is there can be lifted.
    ui->statusNone->setVisible(!status.isEmpty());
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QRadioButton *button : {ui->statusAbsent, ui->statusWithdrawn, ui->statusDisqualified, ui->statusNone})
        connect(button, &QRadioButton::toggled, this, &AthleteStatusDialog::updateOk);
    connect(ui->statusReason, &QLineEdit::textChanged, this, &AthleteStatusDialog::updateOk);
    // The fields were filled before their signals were connected, so the first state of OK has to
    // be computed here.
    updateOk();
}

AthleteStatusDialog::~AthleteStatusDialog()
{
    delete ui;
}

// An empty string stands both for lifting the mark and for no button chosen yet; updateOk tells
// the two apart through `chosen`.
QString AthleteStatusDialog::status() const
{
    if (ui->statusAbsent->isChecked())
        return QStringLiteral("absent");
    if (ui->statusWithdrawn->isChecked())
        return QStringLiteral("withdrawn");
    if (ui->statusDisqualified->isChecked())
        return QStringLiteral("disqualified");
    return QString();
}

// Lifting a mark drops whatever is typed as reason. simplified() trims the text, so a reason of
// blanks counts as empty.
QString AthleteStatusDialog::reason() const
{
    return status().isEmpty() ? QString() : ui->statusReason->text().simplified();
}

void AthleteStatusDialog::updateOk()
{
    const bool chosen = ui->statusAbsent->isChecked() || ui->statusWithdrawn->isChecked()
                        || ui->statusDisqualified->isChecked() || ui->statusNone->isChecked();
    // A reason is optional for "absent" but is still kept. Going from "absent" to "withdrawn" with
    // an empty reason leaves OK disabled until something is typed; correcting just the reason of a
    // stored mark is enough of a change.
    const bool needsReason = status() == QLatin1String("withdrawn") || status() == QLatin1String("disqualified");
    const bool changed = status() != current || reason() != currentReason;
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(chosen && changed && (!needsReason || !reason().isEmpty()));
}

void markAthlete(QWidget *parent, Court *court, int id)
{
    if (id <= 0)
        return;
    court->request(
        parent,
        [id](Court &c) {
            // Stays unset when the database does not answer, which leads to a warning. An empty
            // object means there is no athlete to mark, and the reply then ends silently.
            std::optional<QJsonObject> now;
            if (Court::databaseAnswers())
                now = c.performanceRun()->athleteStatus(id);
            return now;
        },
        [parent, court, id](const std::optional<QJsonObject> &now) {
            if (!now) {
                warnNoDatabase(parent);
                return;
            }
            if (now->isEmpty())
                return;
            AthleteStatusDialog dialog(now->value(QStringLiteral("athlete")).toString(),
                                       now->value(QStringLiteral("status")).toString(),
                                       now->value(QStringLiteral("reason")).toString(), parent);
            if (dialogs().exec(dialog) != QDialog::Accepted)
                return;
            // The status and reason are copied into the request because the dialog is a local that
            // ends with this callback.
            court->request(
                parent,
                [id, status = dialog.status(), reason = dialog.reason()](Court &c) {
                    return c.performanceRun()->setAthleteStatus(id, status, reason);
                },
                [parent](bool stored) {
                    if (!stored)
                        dialogs().warning(
                            parent, QStringLiteral("Статус спортсмена"),
                            QStringLiteral("Отметка не записана: база данных её не приняла. Попробуйте ещё раз."));
                });
        });
}
