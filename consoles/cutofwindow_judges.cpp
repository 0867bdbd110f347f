// Judge terminals: pending, seated, back after a drop, sent away.

#include "consoles/cutofwindow.h"

#include "competition/court.h"
#include "competition/performancerun.h"
#include "consoles/judgepanel.h"
#include "dialogs/operatordialogs.h"
#include "ui_cutofwindow.h"

#include <QButtonGroup>
#include <QPushButton>

// Routes a judge-button click by the lineNumber property of its group: 1 cancels the judge in the
// running performance, 0 seats the selected terminal through the panel. Buttons outside a group
// are ignored.
void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    if (!button || !button->group())
        return;
    // A property that was not set reads as 0, so a group without lineNumber would take the seating
    // branch.
    const int line = button->group()->property("lineNumber").toInt();
    const int n = button->property("value").toInt();
    if (line == 1) {
        // The run is tested first, so a click outside a performance never queries the database.
        if (run->isRunning() && databaseAnswers(this))
            run->cancelJudge(n);
    } else if (line == 0) {
        if (panel->seatSelected(qobject_cast<QPushButton *>(button)))
            assignedJudge = n;
    }
}

void CutOfWindow::disconnectAll()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    court->disconnectAllTerminals();
}

void CutOfWindow::slotShortcutCtrlJ()
{
    panel->setJudgeButtonsEnabled(true);
}
