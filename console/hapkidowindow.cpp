/*
 * Wires the hapkido console's widgets to the court, the two countdowns, the judges register and
 * the judge panel. The constructor makes the lasting parts and ends with loadViewHapkido(), which
 * builds the parts that depend on the number of judges and can be run again. Confirming a category
 * sets the round and resets the participant number; each start then advances that number. Both go
 * through sendParticipants(), where listSent decides between the whole list and the next number.
 */
#include "console/hapkidowindow.h"

#include "console/countdown.h"
#include "console/gradegrid.h"
#include "console/judgepanel.h"
#include "console/judgesregistry.h"
#include "console/nextround.h"
#include "console/operatordialogs.h"
#include "console/performanceclock.h"
#include "db/sqlrequest.h"
#include "screens/screenhelpers.h"
#include "server/court.h"
#include "server/judgeseats.h"
#include "ui_hapkidowindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLayout>

namespace {
// A layout item does not own its widget, so both are deleted. Spacer items return a null widget,
// which delete ignores.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}
} // namespace

HapkidoWindow::HapkidoWindow(Court *court, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::HapkidoWindow)
    , court(court)
    , sql(new SqlRequest)
{
    // setupUi() also connects slots named on_<object>_clicked to the widgets of that name, which
    // is why on_btnTimer_clicked() and its like have no connect() here. Renaming such a slot or
    // its widget silently breaks the link.
    ui->setupUi(this);
    ScreenHelpers::plainTextLabels(this);
    setObjectName(QStringLiteral("HapkidoWindow"));
    clock = new PerformanceClock(this);
    connect(clock->performance(), &Countdown::changed, ui->lTimerPerfomance,
            [this](int, const QString &text) { ui->lTimerPerfomance->setText(text); });
    connect(clock->rest(), &Countdown::changed, ui->lTimerRelax,
            [this](int, const QString &text) { ui->lTimerRelax->setText(text); });
    registry = new JudgesRegistry(
        {ui->tableJudgesWidget, ui->addRecording, ui->addJudges, ui->delBtnJudges, ui->addNFC}, true, this);
    connect(registry, &JudgesRegistry::sendSaveJudges, court, &Court::sendToTerminal);
    connect(registry, &JudgesRegistry::sendNFCLable, court, &Court::sendToTerminal);
    // The register may have changed on another page: it is read again when shown.
    connect(ui->serverTabs, &QTabWidget::currentChanged, this, [this] {
        if (ui->serverTabs->currentWidget() == ui->judges)
            registry->selectJudges();
    });
    connect(ui->OK, &QPushButton::clicked, this, &HapkidoWindow::confirmCategory);
    connect(ui->start, &QPushButton::clicked, this, &HapkidoWindow::nextParticipant);
    // A display that connects once the category is known shows it at once.
    connect(court, &Court::participantsDisplayConnected, this, [this] {
        listSent = false;
        if (!category.isEmpty())
            sendParticipants();
    });
    // Comes last because it uses registry, which must exist by then.
    loadViewHapkido();
}

HapkidoWindow::~HapkidoWindow()
{
    delete sql;
    delete ui;
}

void HapkidoWindow::loadViewHapkido()
{
    ui->total2->hide();
    ui->total->hide();

    // A second build replaces the first instead of adding to it.
    delete panel;
    // Stays null when the court has no judge seats, so users of panel have to check it, as
    // slotShortcutCtrlJ() does.
    panel = nullptr;
    delete grid;
    // The panel and grid are deleted first, then whatever widgets remain in their rows, so the new
    // ones start from empty layouts.
    for (QLayout *layout : {static_cast<QLayout *>(ui->first_accurasy), static_cast<QLayout *>(ui->first_presentation),
                            static_cast<QLayout *>(ui->button_judges), static_cast<QLayout *>(ui->del_button)})
        clearLayout(layout);
    JudgeSeats *seats = court->judgeSeats();
    const int judges = seats ? seats->judges() : 0;
    grid = new GradeGrid({ui->first_accurasy, ui->first_presentation}, judges, QStringLiteral("grades"), this);
    if (seats) {
        panel = new JudgePanel(seats, ui->button_judges, ui->del_button, this);
        panel->pendingCombo()->hide();
        // Judge buttons seat the terminals as in every console; hapkido has no
        // grades to cancel, so the «X» buttons do nothing.
        connect(panel, &JudgePanel::buttonClicked, this, [this](QAbstractButton *button) {
            if (button->group() && button->group()->property("lineNumber").toInt() == 0)
                panel->seatSelected(qobject_cast<QPushButton *>(button));
        });
    }

    registry->selectJudges();
    ui->btnNextKrug->setEnabled(false);
    ui->start->setToolTip(tr("Подключите всех судей"));
    ui->checkSpeech->hide();
    ui->checkBoxTest->hide();
    ui->lTimerRelax->hide();
}

void HapkidoWindow::confirmCategory()
{
    const QString typed = ui->catEdit->text().trimmed();
    if (typed.isEmpty()) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }
    category = typed;
    // A category with no round yet still starts at round 1.
    round = qMax(1, sql->lastRound(category));
    number = 0;
    ui->btnNextKrug->setEnabled(true);
    // A new category: the participants display gets the whole list again.
    listSent = false;
    sendParticipants();
}

void HapkidoWindow::nextParticipant()
{
    if (category.isEmpty()) {
        dialogs().information(this, tr("Старт"), tr("Введите категорию и нажмите «OK»."));
        return;
    }
    // The participants display shows who performs now.
    ++number;
    sendParticipants();
}

// The first message after listSent is cleared is the whole list, later ones only the number: OK
// sends the list, the next two starts send 1 and 2. With no display connected nothing is sent and
// listSent keeps its value, so a list still owed goes out later.
void HapkidoWindow::sendParticipants()
{
    if (court->participantsTerminal() <= 0)
        return;
    if (!listSent)
        court->sendParticipantsList(category, round);
    else
        court->sendParticipantsNext(number);
    listSent = true;
}

// The label is chosen before toggle() changes the state: if the performance is running, this click
// shows the rest label, otherwise the performance label. The main judge's timer is toggled on the
// same click to keep step.
void HapkidoWindow::on_btnTimer_clicked()
{
    (clock->performance()->isActive() ? ui->lTimerRelax : ui->lTimerPerfomance)->show();
    clock->toggle();
    court->toggleMainJudgeTimer();
}

void HapkidoWindow::updateTimePerfomance()
{
    clock->performance()->tick();
}

void HapkidoWindow::updateTimerRelax()
{
    clock->rest()->tick();
}

// Counts up to 3; further clicks change nothing.
void HapkidoWindow::on_btn03_clicked()
{
    if (deductions < 3) {
        ++deductions;
        ui->lMinus03->setText(QString::number(deductions));
    }
}

void HapkidoWindow::on_stopTimer_clicked()
{
    ui->checkBox->setChecked(false);
}

void HapkidoWindow::showDialog()
{
    NextRound::run(this, sql->numberRound(category, round).first, category, round, ui->textEdit, ui->catEdit, ui->OK);
}

void HapkidoWindow::on_btnNextKrug_clicked()
{
    showDialog();
}

void HapkidoWindow::on_btnDirectory_clicked()
{
    // Remembered like the cut-off console's choice.
    const QString folder = dialogs().getExistingDirectory(this, tr("Папка для файлов категорий"),
                                                          settings.directoryString(), QFileDialog::ShowDirsOnly);
    // Cancelling the dialog gives an empty string, and the folder chosen earlier is kept.
    if (!folder.isEmpty())
        settings.directory(folder);
}

// Makes seated judges' buttons clickable again, since JudgePanel disables them on seating. They
// keep their "click" mark of 1, so the first press only turns the button red and clears the mark;
// the next one can seat the selected terminal.
void HapkidoWindow::slotShortcutCtrlJ()
{
    if (panel)
        panel->setJudgeButtonsEnabled(true);
}
