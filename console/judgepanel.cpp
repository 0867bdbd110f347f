/*
 * Seats judge terminals on numbered buttons and keeps a list of terminals waiting for a seat. A
 * terminal enters the list through announce() and leaves it when an operator picks it for a
 * button, when it returns with its judge number, or when it is removed. Seating goes through
 * store(), which writes it to the database and puts a displaced terminal back on the list, and
 * then markAssigned(), which paints the button. A button's "click" property holds its state, 0 for
 * free and 1 for seated, and other methods read it. When a performance is running, a newly seated
 * terminal also joins it.
 */
#include "console/judgepanel.h"
#include "server/protocol.h"

#include "console/operatordialogs.h"
#include "console/qcomboboxmodel.h"
#include "cutoff/performancerun.h"
#include "db/sqlrequest.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

// The number of judges is held within 0 to 7. Without a deleteRow no cancel buttons are made, and
// deleteButton() then returns null for every number.
JudgePanel::JudgePanel(int judges, QHBoxLayout *buttonRow, QHBoxLayout *deleteRow, QObject *parent)
    : QObject(parent)
    , sql(new SqlRequest)
    , judgeCount(qBound(0, judges, 7))
    , buttonRow(buttonRow)
    , combo(new QComboBox)
    , model(new QComboBoxModel(this))
    , pendingList(new QList<QPair<int, QString>>)
    , judgeButtons(new QButtonGroup(this))
    , deleteButtons(new QButtonGroup(this))
    , holderTimer(new QTimer(this))
{
    // Single shot with a 300 ms delay, so that showCardHolders() calls close together share one
    // database lookup.
    holderTimer->setSingleShot(true);
    holderTimer->setInterval(300);
    connect(holderTimer, &QTimer::timeout, this, &JudgePanel::lookUpCardHolders);
    combo->setModel(model);
    buttonRow->addWidget(combo);
    combo->hide();
    // Both groups emit the same buttonClicked signal; a receiver tells judge buttons (0) from
    // cancel buttons (1) by this property.
    judgeButtons->setProperty("lineNumber", 0);
    deleteButtons->setProperty("lineNumber", 1);
    connect(judgeButtons, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &JudgePanel::buttonClicked);
    connect(deleteButtons, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &JudgePanel::buttonClicked);

    for (int n = 1; n <= judgeCount; ++n) {
        auto *button = new QPushButton(tr("Judges №") + QString::number(n));
        button->setProperty("styleclass", "judgesbtn");
        // "value" is the judge number counted from 1, and seatSelected() and assignSelected() read
        // it back from the button.
        button->setProperty("value", n);
        button->setProperty("click", 0);
        buttonRow->addWidget(button);
        judgeButtons->addButton(button);
        judgeButtonList << button;
        if (!deleteRow)
            continue;
        auto *cancel = new QPushButton(QStringLiteral("X"));
        cancel->setProperty("styleclass", "btndel");
        cancel->setProperty("value", n);
        // Stretch on both sides centres each cancel button in its share of the row.
        deleteRow->addStretch();
        deleteRow->addWidget(cancel);
        deleteRow->addStretch();
        deleteButtons->addButton(cancel);
        deleteButtonList << cancel;
    }
    // Nothing to seat until a terminal announces itself.
    buttonRow->setEnabled(false);
}

JudgePanel::~JudgePanel()
{
    delete sql;
    delete pendingList;
}

// Takes the judge number from 1, not a list index; an unknown number gives null, which callers use
// to ignore it.
QPushButton *JudgePanel::judgeButton(int n) const
{
    return n >= 1 && n <= judgeButtonList.size() ? judgeButtonList.at(n - 1) : nullptr;
}

QPushButton *JudgePanel::deleteButton(int n) const
{
    return n >= 1 && n <= deleteButtonList.size() ? deleteButtonList.at(n - 1) : nullptr;
}

void JudgePanel::announce(const QString &device, int socket)
{
    // Overwrites the earlier socket, so a terminal that reconnects is seated on its latest
    // connection.
    deviceSockets.insert(device, socket);
    // A terminal announced again is listed once: its older row goes first.
    for (int row = 0; row < pendingList->size(); ++row) {
        if (pendingList->at(row).second == device) {
            model->deleteRow(row);
            break;
        }
    }
    combo->show();
    buttonRow->setEnabled(true);
    pendingList->append(qMakePair(socket, device));
    model->populate(pendingList);
    combo->setModel(model);
}

// Both name and socket must match. If a terminal was listed on socket 12 and has since come back
// on 15, a call with 12 leaves the newer row alone.
void JudgePanel::removeIfPending(const QString &device, int socket)
{
    for (const auto &entry : qAsConst(*pendingList)) {
        if (entry.second == device && entry.first == socket) {
            removePending(device);
            // Has to leave the loop at once, since the list being iterated has just been changed.
            return;
        }
    }
}

void JudgePanel::removePending(const QString &device)
{
    for (int row = 0; row < pendingList->size(); ++row) {
        if (pendingList->at(row).second == device) {
            model->deleteRow(row);
            break;
        }
    }
    // Reads the list after deleteRow(), so it counts on the model taking the row out of this same
    // list.
    if (pendingList->isEmpty())
        combo->hide();
}

void JudgePanel::clearPending()
{
    combo->hide();
    pendingList->clear();
    model->clear();
}

// Returns false when the seat was not written, and then no displaced terminal is announced.
// Callers paint the button themselves.
bool JudgePanel::store(int n, const QString &device, int socket)
{
    QPair<QString, int> displaced;
    if (!sql->seatJudge(device, socket, n, settings.kortInt(), &displaced))
        return false;
    // A terminal that loses its seat while connected waits to be seated again.
    if (!displaced.first.isEmpty())
        announce(displaced.first, displaced.second);
    return true;
}

bool JudgePanel::assignSelected(QPushButton *button, int *socket)
{
    if (!button)
        return false;
    const int n = button->property("value").toInt();
    const int index = combo->currentIndex();
    // Also taken when the button is already seated: that press only frees the button's look and
    // mark, and another press is needed to seat a terminal. With nothing selected in the combo the
    // button turns red as well.
    if (index < 0 || index >= pendingList->size() || button->property("click").toInt() != 0) {
        button->setStyleSheet(QStringLiteral("background-color:red"));
        button->setProperty("click", 0);
        button->setText(tr("Judges №") + QString::number(n));
        return false;
    }
    const QString device = pendingList->at(index).second;
    const int seated = deviceSockets.value(device);
    if (!store(n, device, seated)) {
        // Separates two refusals. After a database failure the terminal stays in the list for
        // another try; otherwise it is treated as gone and its row is removed.
        const bool noDatabase = sql->lastFailed();
        if (!noDatabase)
            removePending(device);
        dialogs().warning(combo->parentWidget(), tr("Судьи"),
                          noDatabase ? tr("Нет связи с базой данных: пульт не назначен.")
                                     : tr("Пульт «%1» больше не подключён: выберите другой пульт.").arg(device));
        return false;
    }
    emit assignment(QJsonObject{{Protocol::command, Protocol::Out::AssignJudge}, {Protocol::nomersud, n}, {Protocol::socket, seated}});
    model->deleteRow(index);
    if (pendingList->isEmpty())
        combo->hide();
    markAssigned(n, device);
    // The caller's socket is written only on success, and may be null when it is not wanted.
    if (socket)
        *socket = seated;
    return true;
}

// Seats a known terminal without the combo. announceNumber controls only the AssignJudge message;
// terminalBack() turns it off during a performance, where join() follows instead.
void JudgePanel::seat(int n, const QString &device, int socket, bool announceNumber)
{
    store(n, device, socket);
    if (announceNumber)
        emit assignment(QJsonObject{{Protocol::command, Protocol::Out::AssignJudge}, {Protocol::nomersud, n}, {Protocol::socket, socket}});
    removePending(device);
    markAssigned(n, device);
}

void JudgePanel::markAssigned(int n, const QString &device)
{
    QPushButton *button = judgeButton(n);
    if (!button)
        return;
    // lookUpCardHolders() calls this again with the same device just to add the name, so the
    // holder is dropped only when the device differs.
    if (seatedDevice.value(n) != device)
        holders.remove(n); // another terminal: the card holder is not known yet
    seatedDevice.insert(n, device);
    QString text = tr("Judges ") + QString::number(n) + QLatin1Char('\n') + device;
    if (!holders.value(n).isEmpty())
        text += QLatin1Char('\n') + holders.value(n);
    button->setText(text);
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral("background-color:green"));
    button->setProperty("click", 1);
}

// `text` is the label up to the number, which is appended here: "Judges № " and 3 give "Judges №
// 3". Forgetting the device and holder keeps an old name from showing on the next terminal.
void JudgePanel::resetJudge(int n, const QString &text)
{
    QPushButton *button = judgeButton(n);
    if (!button)
        return;
    button->setStyleSheet(QStringLiteral("background-color:red"));
    button->setText(text + QString::number(n));
    button->setEnabled(true);
    button->setProperty("click", 0);
    seatedDevice.remove(n);
    holders.remove(n);
}

void JudgePanel::resetAll(const QString &text)
{
    for (int n = 1; n <= judgeCount; ++n)
        resetJudge(n, text);
}

// Changes only whether the buttons can be pressed; "click", colour and text stay, so a seated
// button still counts as seated.
void JudgePanel::setJudgeButtonsEnabled(bool enabled)
{
    for (QPushButton *button : qAsConst(judgeButtonList))
        button->setEnabled(enabled);
}

void JudgePanel::setDeleteButtonsEnabled(bool enabled)
{
    for (QPushButton *button : qAsConst(deleteButtonList))
        button->setEnabled(enabled);
}

QPair<QString, int> JudgePanel::announceDevice(int idDevice)
{
    const QJsonObject device = sql->deviceSelect(idDevice);
    const QString name = device.value(QStringLiteral("device_name")).toString();
    // The socket is read as a JSON number here, while terminalBack() reads it as text. The two are
    // not interchangeable: QJsonValue::toInt() gives 0 for a string, and toString() gives an empty
    // string for a number.
    const int socket = device.value(QStringLiteral("device_socketConn")).toInt();
    announce(name, socket);
    return qMakePair(name, socket);
}

// Joins the running performance only after seating succeeded, using the socket that
// assignSelected() handed back.
bool JudgePanel::seatSelected(QPushButton *button)
{
    int socket = 0;
    if (!assignSelected(button, &socket))
        return false;
    if (performanceRun && performanceRun->isRunning())
        performanceRun->join(button->property("value").toInt(), socket);
    return true;
}

void JudgePanel::terminalBack(const QJsonObject &message)
{
    const int n = message.value(QStringLiteral("nomersud")).toInt();
    const int socket = message.value(QStringLiteral("device_socketConn")).toString().toInt();
    if (n < 1 || n > judgeCount)
        return; // no judge number of this court to come back to: it stays pending
    const bool running = performanceRun && performanceRun->isRunning();
    seat(n, message.value(QStringLiteral("deviceName")).toString(), socket, !running);
    if (running)
        performanceRun->join(n, socket);
}

// Judge 0 means the terminal had no seat, so there is no button to reset.
void JudgePanel::terminalDropped(int judge)
{
    if (judge != 0)
        resetJudge(judge, tr("Judges № "));
}

// Asks only when seats are empty, for example 5 of 7; with all seated it returns true without a
// dialog.
bool JudgePanel::confirmFewerJudges(QWidget *parent) const
{
    int seated = 0;
    for (QPushButton *button : judgeButtonList)
        seated += button->property("click").toInt() == 1 ? 1 : 0;
    return seated >= judgeCount
           || dialogs().confirm(parent, QStringLiteral("Старт"),
                                QStringLiteral("Назначено пультов: %1 из %2. Начать выступление без всех судей?")
                                    .arg(seated)
                                    .arg(judgeCount));
}

void JudgePanel::showCardHolders(int idPerformance)
{
    holderPerformance = idPerformance;
    // An active timer is not restarted, so steady calls cannot keep postponing the lookup. It uses
    // the id from the latest call: 41 and then 42 within 300 ms looks up only 42.
    if (!holderTimer->isActive())
        holderTimer->start();
}

void JudgePanel::lookUpCardHolders()
{
    const QMap<int, QString> names = sql->cardHolders(holderPerformance);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        QPushButton *button = judgeButton(it.key());
        // Skips free seats and names already shown, so only buttons with something new are
        // repainted.
        if (!button || holders.value(it.key()) == it.value() || button->property("click").toInt() != 1)
            continue;
        // Stored before markAssigned(), which takes the name for the button text from holders.
        holders.insert(it.key(), it.value());
        markAssigned(it.key(), seatedDevice.value(it.key()));
    }
}
