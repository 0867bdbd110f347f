/*
 * Asks how many athletes go on to the next round and fills the entry form with their names and
 * category.
 */
#include "console/nextround.h"

#include "console/dialog.h"
#include "console/operatordialogs.h"
#include "db/sqlrequest.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

namespace NextRound {

QStringList names(SqlRequest &sql, int count, const QString &category, int round)
{
    QStringList list = sql.nextKrug(count, category, round);
    // Up to 8 names are turned round, so the first one fetched comes last; 9 or more keep the
    // fetched order.
    if (count <= 8)
        std::reverse(list.begin(), list.end());
    return list;
}

int run(QWidget *parent, int proposed, const QString &category, int round, QTextEdit *names, QLineEdit *categoryEdit,
        QPushButton *add)
{
    Dialog dialog(parent);
    dialog.countPerfomanceKrug(proposed);
    const int result = dialogs().exec(dialog);
    if (result == QDialog::Accepted) {
        const int count = dialog.countKrugNext();
        SqlRequest sql;
        // The qualifier is needed because the parameter names hides the function.
        names->setPlainText(NextRound::names(sql, count, category, round).join(QLatin1Char('\n')));
        categoryEdit->setText(category);
        add->setEnabled(true);
    } else if (result == QDialog::Rejected) {
        qDebug() << "Rejected";
        // Cancelling leaves the text as it was.
        add->setEnabled(true);
    } else if (result == 3) {
        qDebug() << "Unexpected";
    }
    return result;
}

} // namespace NextRound
