// Judge terminals: pending, seated, back after a drop, sent away.

#include "cutoff/cutofwindow.h"
#include "server/protocol.h"

#include "console/judgepanel.h"
#include "console/operatordialogs.h"
#include "cutoff/performancerun.h"
#include "db/sqlrequest.h"
#include "ui_cutofwindow.h"

#include <QButtonGroup>
#include <QPushButton>

// Keeps the name and socket that the panel returns, because createComboBox takes no arguments and
// reads them from these members.
void CutOfWindow::connectJudges(int idDevice)
{
    const QPair<QString, int> device = panel->announceDevice(idDevice);
    deviceName = device.first;
    deviceSocket = device.second;
}

void CutOfWindow::createComboBox()
{
    panel->announce(deviceName, deviceSocket);
}

void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    // A button outside a group has no lineNumber to read, so there is no way to choose an action
    // for it.
    if (!button || !button->group())
        return;
    // The group selects the action and the button supplies the judge number. An unset property
    // reads as 0, which is also the seating line, so a group for another purpose needs its own
    // lineNumber.
    const int line = button->group()->property("lineNumber").toInt();
    const int n = button->property("value").toInt();
    if (line == 1) {
        // The run is tested first, so databaseAnswers is not called when no performance is
        // running.
        if (run->isRunning() && databaseAnswers(this))
            run->cancelJudge(n);
    } else if (line == 0) {
        if (panel->seatSelected(qobject_cast<QPushButton *>(button)))
            assignedJudge = n;
    }
}

void CutOfWindow::judgesConnect(QJsonObject j)
{
    panel->terminalBack(j);
}

void CutOfWindow::diskonectJudges(int nomer)
{
    panel->terminalDropped(nomer);
}

void CutOfWindow::disconnectAll()
{
    // A refusal returns before anything is sent or reset, so the seats and the pending list stay
    // as they were.
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    emit exitPulti(QJsonObject{{Protocol::command, Protocol::Out::DisconnectAll}});
    panel->resetAll(tr("Judges № "));
    // Every terminal goes, so none of them is pending any more.
    panel->clearPending();
}

void CutOfWindow::slotShortcutCtrlJ()
{
    panel->setJudgeButtonsEnabled(true);
}

void CutOfWindow::terminalLeft(const QString &name, int socket)
{
    panel->removeIfPending(name, socket);
}
