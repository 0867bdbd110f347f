/*
 * Shows the court's judge seats and turns the secretary's choices into seating requests. Signals
 * from JudgeSeats refresh seatsNow, a local copy of the seats, and the combo box, captions and
 * colours are drawn from that copy. A click on a judge button is only forwarded as buttonClicked;
 * seatSelected() does the seating when it is called. Requests go to the court, and a button turns
 * green or red when the seats' own signal comes back, not when the request is made.
 */
#include "consoles/judgepanel.h"

#include "competition/court.h"
#include "competition/judgeseats.h"
#include "consoles/qcomboboxmodel.h"
#include "dialogs/operatordialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
// What the secretary is told when seating did not happen.
void report(JudgeSeats::Seating result, const QString &device, QWidget *parent)
{
    switch (result) {
    // Success needs no message here: the seated signal paints the button through markAssigned().
    case JudgeSeats::Seating::Seated:
        return;
    case JudgeSeats::Seating::NoDatabase:
        dialogs().warning(parent, JudgePanel::tr("Судьи"),
                          JudgePanel::tr("Нет связи с базой данных: пульт не назначен."));
        return;
    case JudgeSeats::Seating::Gone:
        dialogs().warning(parent, JudgePanel::tr("Судьи"),
                          JudgePanel::tr("Пульт «%1» больше не подключён: выберите другой пульт.").arg(device));
        return;
    }
}
} // namespace

JudgePanel::JudgePanel(Court *court, QHBoxLayout *buttonRow, QHBoxLayout *deleteRow, QObject *parent)
    : QObject(parent)
    , court(court)
    , seats(court->judgeSeats())
    , judgeCount(seats->judges())
    , buttonRow(buttonRow)
    , combo(new QComboBox)
    , giveBack(new QPushButton(tr("Вернуть место")))
    , model(new QComboBoxModel(this))
    , judgeButtons(new QButtonGroup(this))
    , deleteButtons(new QButtonGroup(this))
{
    // The model gets the address of shown, not a copy. The pendingRemoved handler relies on this
    // when it tests shown right after model->deleteRow().
    model->populate(&shown);
    combo->setModel(model);
    buttonRow->addWidget(combo);
    combo->hide();
    // Next to the list: a terminal that asks for its seat from another machine
    // gets it from the secretary with one click.
    giveBack->setObjectName(QStringLiteral("btnGiveBack"));
    giveBack->setToolTip(tr("Дать выбранному пульту место, которое он просит"));
    buttonRow->addWidget(giveBack);
    giveBack->hide();
    connect(giveBack, &QPushButton::clicked, this, &JudgePanel::giveBackSelected);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &JudgePanel::updateGiveBack);
    judgeButtons->setProperty("lineNumber", 0);
    deleteButtons->setProperty("lineNumber", 1);
    connect(judgeButtons, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &JudgePanel::buttonClicked);
    connect(deleteButtons, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &JudgePanel::buttonClicked);

    for (int n = 1; n <= judgeCount; ++n) {
        auto *button = new QPushButton(freeCaption(n));
        button->setProperty("styleclass", "judgesbtn");
        // "value" is the judge number counted from 1, and "click" is 0 for a free seat and 1 for a
        // seated one. seatSelected() decides from these two properties, so they must follow the
        // button's look.
        button->setProperty("value", n);
        button->setProperty("click", 0);
        buttonRow->addWidget(button);
        judgeButtons->addButton(button);
        judgeButtonList << button;
        // Without a row for them no "X" buttons exist, and deleteButton() then gives nullptr for
        // every number.
        if (!deleteRow)
            continue;
        auto *cancel = new QPushButton(QStringLiteral("X"));
        cancel->setProperty("styleclass", "btndel");
        cancel->setProperty("value", n);
        // A stretch on both sides keeps each "X" in the middle of its share of the row.
        deleteRow->addStretch();
        deleteRow->addWidget(cancel);
        deleteRow->addStretch();
        deleteButtons->addButton(cancel);
        deleteButtonList << cancel;
    }
    // Nothing to seat until a terminal announces itself.
    buttonRow->setEnabled(false);

    // The seats as they were when each of their signals was sent.
    connect(seats, &JudgeSeats::view, this, [this](const JudgeSeats::View &now) { seatsNow = now; });
    connect(seats, &JudgeSeats::pendingChanged, this, &JudgePanel::showPending);
    // One terminal more or less: the list is updated, not rebuilt.
    connect(seats, &JudgeSeats::pendingAdded, this, [this](int socket, const QString &device) {
        model->append(qMakePair(socket, label(device)));
        combo->show();
        this->buttonRow->setEnabled(true);
        updateGiveBack();
    });
    // The row counts in the pending list, which the combo box shows in the same order, so it can
    // be passed to the model as it is.
    connect(seats, &JudgeSeats::pendingRemoved, this, [this](int row) {
        model->deleteRow(row);
        if (shown.isEmpty())
            combo->hide();
        updateGiveBack();
    });
    connect(seats, &JudgeSeats::seated, this, [this](int n) { markAssigned(n); });
    connect(seats, &JudgeSeats::released, this, &JudgePanel::resetJudge);
    // The same method as for seating, run again to add the card holder's name to the caption; for
    // a seat nobody holds it returns without a change.
    connect(seats, &JudgeSeats::cardHolderKnown, this, [this](int n) { markAssigned(n); });
    connect(seats, &JudgeSeats::expectedChanged, this, &JudgePanel::showExpected);
    // A console shown while the court already runs shows what it finds.
    court->request(
        this, [](Court &c) { return c.judgeSeats()->currentView(); },
        [this](const JudgeSeats::View &now) {
            // The whole view comes first, because both methods below draw from it. showExpected()
            // handles seated and free seats alike, so one pass brings every button up to date.
            seatsNow = now;
            showExpected();
            if (!seatsNow.pending.isEmpty())
                showPending();
        });
}

JudgePanel::~JudgePanel() = default;

// The reference points into seatsNow, whose content is replaced with each new view. Copy the list
// before keeping it.
const QList<QPair<int, QString>> &JudgePanel::pending() const
{
    return seatsNow.pending;
}

QString JudgePanel::cardHolder(int judge) const
{
    return seatsNow.cardHolder(judge);
}

QPushButton *JudgePanel::judgeButton(int n) const
{
    // Seats count from 1 and the list from 0: with five judges, 5 gives index 4, while 0 and 6
    // give nullptr. Callers with a number from outside must test the result.
    return n >= 1 && n <= judgeButtonList.size() ? judgeButtonList.at(n - 1) : nullptr;
}

QPushButton *JudgePanel::deleteButton(int n) const
{
    return n >= 1 && n <= deleteButtonList.size() ? deleteButtonList.at(n - 1) : nullptr;
}

QString JudgePanel::label(const QString &device) const
{
    // 0 means that the terminal asks for no seat, so its plain name is shown.
    const int asks = seatsNow.requestOf(device);
    return asks == 0 ? device : tr("%1 — просит место №%2").arg(device).arg(asks);
}

QString JudgePanel::selectedDevice() const
{
    // The list shows the seats' pending terminals row for row.
    const int index = combo->currentIndex();
    // The name is taken by row and not from the combo's text, which may also carry the seat asked
    // for. The bounds test covers an empty combo and a moment when its rows and seatsNow differ in
    // length.
    const auto &pending = seatsNow.pending;
    return index >= 0 && index < pending.size() ? pending.at(index).second : QString();
}

void JudgePanel::updateGiveBack()
{
    // Shown only while some pending terminal asks for a seat.
    bool asked = false;
    for (const auto &entry : seatsNow.pending)
        asked = asked || seatsNow.requestOf(entry.second) != 0;
    // isHidden() tells whether the combo itself was hidden. isVisible() would also be false while
    // the console's window is not on screen yet, and the button would then stay hidden.
    giveBack->setVisible(asked && !combo->isHidden());
    const QString device = selectedDevice();
    // Visible when some terminal asks for a seat, but enabled only when the selected one does.
    giveBack->setEnabled(!device.isEmpty() && seatsNow.requestOf(device) != 0);
}

void JudgePanel::showPending()
{
    // The combo box keeps the secretary's choice when the list grows.
    const QString chosen = combo->currentText();
    // The texts are built anew from seatsNow, since a terminal's label changes when it starts or
    // stops asking for a seat.
    shown.clear();
    for (const auto &entry : seatsNow.pending)
        shown.append(qMakePair(entry.first, label(entry.second)));
    model->populate(&shown);
    combo->setModel(model);
    if (shown.isEmpty()) {
        // The combo is hidden before updateGiveBack(), which reads that state to hide its own
        // button.
        combo->hide();
        updateGiveBack();
        return;
    }
    // The whole label is compared. A terminal that began to ask for a seat meanwhile has a new
    // text, so the earlier choice is not found and not restored.
    const int again = combo->findText(chosen);
    if (again >= 0)
        combo->setCurrentIndex(again);
    combo->show();
    buttonRow->setEnabled(true);
    updateGiveBack();
}

void JudgePanel::seatSelected(QPushButton *button)
{
    if (!button)
        return;
    const int n = button->property("value").toInt();
    const QString device = selectedDevice();
    // Two cases free the seat: no terminal is selected, or the button is already seated. Seating
    // therefore needs both a selection and a "click" of 0.
    if (device.isEmpty() || button->property("click").toInt() != 0) {
        // Only the caption changes at once. The colour and "click" are left to resetJudge(), which
        // runs on the released signal.
        court->request([n](Court &c) { c.judgeSeats()->release(n); });
        button->setText(freeCaption(n));
        return;
    }
    // The device name and number are copied into the request, so a later change of selection does
    // not alter it. The terminal may be gone by then, which report() tells the secretary.
    court->request(
        this, [device, n](Court &c) { return c.judgeSeats()->seatPending(device, n); },
        [this, device](JudgeSeats::Seating result) { report(result, device, combo->parentWidget()); });
}

void JudgePanel::giveBackSelected()
{
    const QString device = selectedDevice();
    if (device.isEmpty())
        return;
    // Only the name is passed: the court's seats look up the number the terminal asks for.
    court->request(
        this, [device](Court &c) { return c.judgeSeats()->giveBack(device); },
        [this, device](JudgeSeats::Seating result) { report(result, device, combo->parentWidget()); });
}

QString JudgePanel::judgeLine(int n) const
{
    // The judge who graded with a card, and the one the round's panel expects:
    // the secretary sees at once when they are not the same person.
    const QString holder = seatsNow.cardHolder(n);
    const QString expected = seatsNow.expectedOn(n);
    // With holder A and expected B the line names both, A first. When they agree or one is
    // unknown, a single name is enough; with neither it is empty, and markAssigned() leaves the
    // name out.
    if (holder.isEmpty() || expected.isEmpty() || holder == expected)
        return holder.isEmpty() ? expected : holder;
    return QStringLiteral("%1 (бригада: %2)").arg(holder, expected);
}

QString JudgePanel::freeCaption(int n) const
{
    // A free seat's caption, two lines as a seated one's: the judge the round's
    // panel expects there, or that it is free.
    const QString expected = seatsNow.expectedOn(n);
    // For seat 3 with nobody expected this gives «Судья 3» above «свободно».
    return tr("Судья %1").arg(n) + QLatin1Char('\n') + (expected.isEmpty() ? tr("свободно") : expected);
}

void JudgePanel::showExpected()
{
    for (int n = 1; n <= judgeCount; ++n) {
        QPushButton *button = judgeButton(n);
        // A seated button goes through markAssigned(), as its caption may name the expected judge
        // too. One whose "click" is still 1 though its seat is free waits for resetJudge().
        if (seatsNow.isSeated(n)) {
            markAssigned(n);
        } else if (button->property("click").toInt() == 0) {
            // A free seat keeps its caption and look; only the name under it changes.
            button->setText(freeCaption(n));
        }
        button->setToolTip(seatsNow.expectedOn(n).isEmpty()
                               ? QString()
                               : QStringLiteral("По бригаде круга на месте %1: %2").arg(n).arg(seatsNow.expectedOn(n)));
    }
}

void JudgePanel::markAssigned(int n)
{
    QPushButton *button = judgeButton(n);
    // seatsNow decides, not the signal: if the latest view has the seat free, the button stays as
    // it is.
    if (!button || !seatsNow.isSeated(n))
        return;
    // Always two lines, seated or free: the buttons below never move.
    QString text = tr("Судья %1").arg(n) + QLatin1Char('\n') + seatsNow.seatedOn(n);
    if (!judgeLine(n).isEmpty())
        text += QStringLiteral(" · ") + judgeLine(n);
    button->setText(text);
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral("background-color:green"));
    // Once setJudgeButtonsEnabled(true) makes the button clickable again, this 1 makes
    // seatSelected() free the seat instead of seating another terminal on it.
    button->setProperty("click", 1);
}

void JudgePanel::resetJudge(int n)
{
    QPushButton *button = judgeButton(n);
    if (!button)
        return;
    button->setStyleSheet(QStringLiteral("background-color:red"));
    // The caption comes from seatsNow, so the judge the round expects here appears again in place
    // of the terminal.
    button->setText(freeCaption(n));
    button->setEnabled(true);
    button->setProperty("click", 0);
}

void JudgePanel::setJudgeButtonsEnabled(bool enabled)
{
    // Applies to all judge buttons, including seated ones that markAssigned() disabled; their
    // colour and "click" stay.
    for (QPushButton *button : qAsConst(judgeButtonList))
        button->setEnabled(enabled);
}

void JudgePanel::setDeleteButtonsEnabled(bool enabled)
{
    for (QPushButton *button : qAsConst(deleteButtonList))
        button->setEnabled(enabled);
}

bool JudgePanel::confirmFewerJudges(QWidget *parent) const
{
    const int seated = seatsNow.seatedCount();
    // The question is asked only when judges are missing: 5 of 5 gives true without a dialog,
    // while 3 of 5 depends on the operator's answer.
    return seated >= judgeCount
           || dialogs().confirm(parent, QStringLiteral("Старт"),
                                QStringLiteral("Назначено пультов: %1 из %2. Начать выступление без всех судей?")
                                    .arg(seated)
                                    .arg(judgeCount));
}
