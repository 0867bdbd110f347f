/*
 * Runs the dialog for the number of athletes and, once accepted, has the court pick them and fills
 * the caller's widgets from the answer. The result code is returned to the caller unchanged.
 */
#include "dialogs/nextrounddialog.h"

#include "competition/court.h"
#include "dialogs/dialog.h"
#include "dialogs/operatordialogs.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace NextRound {

int run(QWidget *parent, Court *court, int proposed, const QString &category, int round, QTextEdit *names,
        QLineEdit *categoryEdit, QPushButton *add, QList<AthleteDetails> *details)
{
    Dialog dialog(parent);
    dialog.countPerfomanceKrug(proposed);
    const int result = dialogs().exec(dialog);
    if (result == QDialog::Accepted) {
        court->request(
            parent,
            [count = dialog.countKrugNext(), category, round](Court &c) {
                return c.cutOffDay()->nextRoundAthletes(count, category, round);
            },
            [names, details, categoryEdit, add, category](const QList<AthleteDetails> &next) {
                // The names and `details` come from one list in the same order, so line n of the
                // text belongs to entry n. Both pointers must still be valid when this callback
                // runs.
                names->setPlainText(AthleteDetails::names(next).join(QLatin1Char('\n')));
                if (details)
                    *details = next;
                categoryEdit->setText(category);
                add->setEnabled(true);
            });
    } else if (result == QDialog::Rejected) {
        qDebug() << "Rejected";
        // A result other than Accepted or Rejected leaves `add` as it was.
        add->setEnabled(true);
    } else if (result == 3) {
        qDebug() << "Unexpected";
    }
    return result;
}

} // namespace NextRound
