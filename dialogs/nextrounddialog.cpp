#include "dialogs/nextrounddialog.h"

#include "competition/cutoffday.h"
#include "dialogs/dialog.h"
#include "dialogs/operatordialogs.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace NextRound {

int run(QWidget *parent, CutOffDay *day, int proposed, const QString &category, int round, QTextEdit *names,
        QLineEdit *categoryEdit, QPushButton *add, QList<AthleteDetails> *details)
{
    Dialog dialog(parent);
    dialog.countPerfomanceKrug(proposed);
    const int result = dialogs().exec(dialog);
    if (result == QDialog::Accepted) {
        const int count = dialog.countKrugNext();
        const QList<AthleteDetails> next = day->nextRoundAthletes(count, category, round);
        names->setPlainText(AthleteDetails::names(next).join(QLatin1Char('\n')));
        if (details)
            *details = next;
        categoryEdit->setText(category);
        add->setEnabled(true);
    } else if (result == QDialog::Rejected) {
        qDebug() << "Rejected";
        add->setEnabled(true);
    } else if (result == 3) {
        qDebug() << "Unexpected";
    }
    return result;
}

} // namespace NextRound
