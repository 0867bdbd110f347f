// Judge terminals: pending, seated, back after a drop, sent away.

#include "cutoff/cutofwindow.h"

#include "console/judgepanel.h"
#include "console/operatordialogs.h"
#include "cutoff/performancerun.h"
#include "db/sqlrequest.h"
#include "ui_cutofwindow.h"

#include <QButtonGroup>
#include <QPushButton>

void CutOfWindow::connectJudges(int idDevice)
{
    const QJsonObject device = sql->deviceSelect(idDevice);
    deviceName = device.value(QStringLiteral("device_name")).toString();
    deviceSocket = device.value(QStringLiteral("device_socketConn")).toInt();
    createComboBox();
}

void CutOfWindow::createComboBox()
{
    panel->announce(deviceName, deviceSocket);
}

void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    if (!button || !button->group())
        return;
    const int line = button->group()->property("lineNumber").toInt();
    const int n = button->property("value").toInt();
    if (line == 1) {
        if (run->isRunning() && databaseAnswers(this))
            run->cancelJudge(n);
    } else if (line == 0) {
        int socket = 0;
        if (!panel->assignSelected(qobject_cast<QPushButton *>(button), &socket))
            return;
        assignedJudge = n;
        if (run->isRunning())
            run->join(n, socket);
    }
}

void CutOfWindow::judgesConnect(QJsonObject j)
{
    const int n = j.value(QStringLiteral("nomersud")).toInt();
    const int socket = j.value(QStringLiteral("device_socketConn")).toString().toInt();
    if (n < 1 || n > judges())
        return; // no judge number of this court to come back to: it stays pending
    panel->seat(n, j.value(QStringLiteral("deviceName")).toString(), socket, !run->isRunning());
    if (run->isRunning())
        run->join(n, socket);
}

void CutOfWindow::diskonectJudges(int nomer)
{
    if (nomer != 0)
        panel->resetJudge(nomer, tr("Judges № "));
}

void CutOfWindow::disconnectAll()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    emit exitPulti(QJsonObject{{"command", 900}});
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
