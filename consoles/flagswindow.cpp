/*
 * Takes a bout from the typed pair to the recorded decision. Work on the court goes through
 * court->request in two steps: the first function gets the Court and returns a plain result, the
 * second receives that result and updates the window. In the other direction the run's signals
 * bring its state, kept in runNow, from which the buttons are set, and the flags, which are
 * counted, painted on the tiles and passed to the audience screen. Accepting a complete bout
 * stores the decision first and only then shows it, refreshes its row and adds a line to the
 * results.
 */
#include "consoles/flagswindow.h"

#include "competition/court.h"
#include "competition/flagsday.h"
#include "competition/performancerun.h"
#include "consoles/judgepanel.h"
#include "consoles/judgesregistry.h"
#include "consoles/mytablemodel.h"
#include "consoles/performancetables.h"
#include "dialogs/drawdialog.h"
#include "dialogs/operatordialogs.h"
#include "dialogs/regrade.h"
#include "domain/bout.h"
#include "domain/payloads.h"
#include "screens/ekran_flag.h"
#include "screens/screenhelpers.h"
#include "ui_flagswindow.h"

#include <QButtonGroup>
#include <QJsonArray>
#include <QLabel>
#include <QTableView>

namespace {
const QList<int> performanceColumns{0, 1, 2, 3, 4, 5, 7, 9};
// The tables, the judges' registry and each list of added bouts are given this same number, so
// they have to change together.
constexpr int flagBouts = 3;
// The look of a tile whose judge has not voted. resetVotes gives it to every tile, showVotes to
// those without a vote.
const char *const waitingTile = "background-color: rgb(200, 200, 200); color: black;";

QString describeBout(const QString &sportsmen)
{
    return Bout::flagPair(sportsmen);
}
} // namespace

// The order matters: the tables come before anything that uses their views, the tiles before
// resetVotes, and the panel before connectRun, which connects to it.
FlagsWindow::FlagsWindow(Court *court, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::FlagsWindow)
    , court(court)
{
    ui->setupUi(this);
    // Has to follow setupUi, which creates the labels.
    ScreenHelpers::plainTextLabels(this);
    setObjectName(QStringLiteral("FlagsWindow"));
    // One model behind both form boxes, so a single loadForms fills the two of them.
    formsModel = new MyTableModel(this);
    ui->comboBoxFirstFlags->setModel(formsModel);
    ui->comboBoxSecondFlags->setModel(formsModel);
    ui->comboBoxSecondFlags->hide();

    flagsDay = court->flagsDay();
    run = court->performanceRun();
    tables
        = new PerformanceTables(court, ui->vTableFlags, ui->vTableWidgetEndFlags, performanceColumns, flagBouts, this);
    tables->loadForms(formsModel);
    activeView = tables->activeView();
    allView = tables->allView();
    // The results page follows the lists.
    connect(tables, &PerformanceTables::reloaded, court, &Court::listsChanged);

    // The stored number is kept within 0 to 7: a setting of 9 gives seven tiles, a negative one
    // gives none.
    const int judges = qBound(0, settings.ksudInt(), 7);
    panel = new JudgePanel(court, ui->hJudgesFlags, nullptr, this);
    // Only buttons of a group with line number 0 choose a seat. A group without the property also
    // reads as 0, so a group meant for another purpose needs a number of its own.
    connect(panel, &JudgePanel::buttonClicked, this, [this](QAbstractButton *button) {
        if (button->group() && button->group()->property("lineNumber").toInt() == 0)
            panel->seatSelected(qobject_cast<QPushButton *>(button));
    });
    for (int n = 1; n <= judges; ++n) {
        auto *tile = new QLabel(QString::number(n));
        tile->setAlignment(Qt::AlignCenter);
        // A vote restyles its tile: a fixed size keeps that from laying out
        // (and repainting) the whole console at every flag.
        tile->setFixedSize(60, 40);
        ui->hFlagsVotes->addWidget(tile);
        // Appended in judge order, so judge n is at index n - 1; voteTile relies on this.
        votes << tile;
    }
    ui->hFlagsVotes->addStretch();
    resetVotes();
    for (QLabel *count : {ui->lFlagsBlue, ui->lFlagsRed}) {
        // The text is set before the size is taken, because sizeHint measures the text the label
        // holds.
        count->setText(QStringLiteral("0"));
        count->setFixedSize(count->sizeHint()); // one digit, whatever the count
    }
    registry = JudgesRegistry::onConsoleTab(
        court, flagBouts, ui->tabFlags, ui->judges,
        {ui->tableJudgesWidget, ui->addRecording, ui->addJudges, ui->delBtnJudges, ui->addNFC}, ui->roundJudges, this);

    // The screen exists from the start so that opening it mid-bout shows the bout.
    screen = new ekran_flag;
    connect(this, &FlagsWindow::sendDataFlags, screen, &ekran_flag::recieveDataFlag);
    connect(this, &FlagsWindow::sendOcenFlags, screen, &ekran_flag::recieveOcenFlag);
    connect(this, &FlagsWindow::sendDecisionFlags, screen, &ekran_flag::showDecision);

    connect(ui->phum1Flags, &QRadioButton::clicked, ui->comboBoxSecondFlags, &QWidget::hide);
    connect(ui->phum2Flags, &QRadioButton::clicked, ui->comboBoxSecondFlags, &QWidget::show);
    connect(ui->OKFlags, &QPushButton::clicked, this, &FlagsWindow::addBouts);
    connect(ui->btnDraw, &QPushButton::clicked, this, [this] {
        // The lambda captures only this, so the plain name would mean the constructor's parameter,
        // which is not captured; this-> selects the member.
        DrawDialog draw(this->court, 3, this);
        connect(&draw, &DrawDialog::drawn, tables, &PerformanceTables::reload);
        dialogs().exec(draw);
    });
    connect(ui->delPerfomanceFlags, &QPushButton::clicked, this, &FlagsWindow::deleteAll);
    connect(ui->delFlags, &QPushButton::clicked, this, &FlagsWindow::deleteSelected);
    connect(ui->updateFlags, &QPushButton::clicked, tables, &PerformanceTables::reload);
    connect(ui->updFlags, &QPushButton::clicked, tables, &PerformanceTables::reload);
    connect(ui->readFlags, &QPushButton::clicked, tables, &PerformanceTables::editSelectedOrder);
    connect(ui->readFlags_2, &QPushButton::clicked, this, [this] {
        // The order is edited in the waiting list.
        ui->tabFlags->setCurrentWidget(ui->flags);
        tables->editSelectedOrder();
    });
    connect(ui->startFlags, &QPushButton::clicked, this, &FlagsWindow::startClicked);
    connect(ui->prinatFlags, &QPushButton::clicked, this, &FlagsWindow::acceptBout);
    connect(ui->stopBtnFlags, &QPushButton::clicked, this, &FlagsWindow::stopBout);
    connect(ui->ekranFlags, &QPushButton::clicked, this, [this] { ScreenHelpers::showOnAudienceMonitor(screen); });
    connectRun();
    // A bout may already be going on when the console opens, and its earlier signals will not come
    // again. The signals are connected first and the present state asked for after that, so no
    // change falls between the two.
    court->request(
        this, [](Court &c) { return c.performanceRun()->currentView(); },
        [this](const ZAVO::PerformanceRun::View &now) {
            // Stored before applyRunState, which takes everything from runNow.
            runNow = now;
            applyRunState();
        });
    loadResults();
    ScreenHelpers::reopenAfterRestart(screen);
}

FlagsWindow::~FlagsWindow()
{
    // The screen was created without a parent, so Qt does not delete it with this window.
    delete screen;
    delete ui;
}

// Judges count from 1. With five tiles, judge 5 gives index 4, while 0 and 6 give nullptr.
QLabel *FlagsWindow::voteTile(int judge) const
{
    return judge >= 1 && judge <= votes.size() ? votes.at(judge - 1) : nullptr;
}

void FlagsWindow::closeScreen()
{
    screen->close();
}

// ---------------------------------------------------------------------------
// Judge terminals

void FlagsWindow::slotShortcutCtrlJ()
{
    // Opens the judge buttons again after joinedAllReady has disabled them.
    panel->setJudgeButtonsEnabled(true);
}

// ---------------------------------------------------------------------------
// A bout

void FlagsWindow::connectRun()
{
    using Run = ZAVO::PerformanceRun;
    // First: every other signal of the run finds the state it belongs to.
    connect(run, &Run::view, this, [this](const Run::View &now) { runNow = now; });
    connect(run, &Run::stateChanged, this, &FlagsWindow::applyRunState);
    connect(court, &Court::joinedAllReady, panel, [this] { panel->setJudgeButtonsEnabled(false); });
    // Started by «Старт» or taken up again after a restart: the same view.
    connect(run, &Run::started, this, [this](const QJsonObject &start) {
        // The flags and the last result are cleared before the new names appear, so an old
        // decision never stands beside a new pair.
        resetVotes();
        ui->lFlagsResult->clear();
        ui->lFlagsBout->setText(
            QStringLiteral("Бой: %1. %2.").arg(describeBout(runNow.data.sportsmen), runNow.data.kategoria));
        tables->refresh(runNow.data.idvist);
        // The screen gets just the names and the category of the start message.
        emit sendDataFlags(QJsonObject{{Payload::sportsmen, start.value(Payload::sportsmen)},
                                       {Payload::kategoria, start.value(Payload::kategoria)}});
    });
    connect(run, &Run::gradesRead, this, &FlagsWindow::showVotes);
}

// Derives the three buttons from runNow alone, so it can be called at any time and gives the same
// answer for the same state. Start and stop are opposites: one of them is enabled at any moment.
void FlagsWindow::applyRunState()
{
    const bool running = runNow.running();
    ui->startFlags->setEnabled(!running);
    ui->stopBtnFlags->setEnabled(running);
    // Every judge has raised a flag.
    ui->prinatFlags->setEnabled(runNow.state == ZAVO::PerformanceRun::GradesComplete);
}

// Clears the console's tiles and counts only. The result label is left to the caller, and nothing
// is sent to the audience screen.
void FlagsWindow::resetVotes()
{
    for (QLabel *tile : qAsConst(votes))
        ScreenHelpers::restyle(tile, QString::fromLatin1(waitingTile));
    ui->lFlagsBlue->setText(QStringLiteral("0"));
    ui->lFlagsRed->setText(QStringLiteral("0"));
}

// Paints the whole set of flags anew from the grades, without relying on what was shown before.
// With five judges, if judge 1 voted 1 and judge 3 voted another value, tile 1 turns blue, tile 3
// red, and tiles 2, 4 and 5 stay grey.
void FlagsWindow::showVotes(const QJsonObject &grades)
{
    const Bout::FlagCount count = Bout::countFlags(grades);
    ui->lFlagsBlue->setText(QString::number(count.blue));
    ui->lFlagsRed->setText(QString::number(count.red));
    // Three cases have to be told apart: true is blue, false is red, and a judge missing from the
    // map has not voted.
    QMap<int, bool> blue; // judge -> a blue flag
    for (const QJsonValue &v : grades.value(Payload::ocenki).toArray()) {
        const QJsonObject vote = v.toObject();
        // Only the value 1 is blue; any other, a missing one included, counts here as red. If a
        // judge appears twice, the later entry wins.
        blue.insert(vote.value(Payload::ocenkiNomsud).toInt(), vote.value(Payload::ocenkiT).toInt() == 1);
    }
    // Goes through the tiles and not the votes, so a tile whose vote is no longer in the grades
    // turns grey again.
    for (int n = 1; n <= votes.size(); ++n) {
        const auto vote = blue.constFind(n);
        ScreenHelpers::restyle(voteTile(n), vote == blue.cend() ? QString::fromLatin1(waitingTile)
                                            : *vote ? QStringLiteral("background-color: blue; color: white;")
                                                    : QStringLiteral("background-color: red; color: white;"));
    }
    emit sendOcenFlags(Bout::flagsPayload(grades));
}

void FlagsWindow::startClicked()
{
    // The tests run from left to right and the first that holds ends the call, so the run's state
    // is read last, after the two checks that are given this window.
    if (tables->queueEmpty(this) || !panel->confirmFewerJudges(this) || runNow.running())
        return;
    confirmAndStartNext(this, court);
}

void FlagsWindow::stopBout()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите остановить выступление?")))
        return;
    // A result below zero means the database did not answer, in which case the run is not stopped
    // and the flags stay up. Otherwise the result is the id of the row to refresh.
    court->request(
        this, [](Court &c) { return Court::databaseAnswers() ? c.flagsDay()->stop() : -1; },
        [this](int id) {
            if (id < 0) {
                warnNoDatabase(this);
                return;
            }
            // A bout stopped is fought again from the start: its flags go down.
            resetVotes();
            ui->lFlagsBout->setText(QStringLiteral("Бой остановлен."));
            // The id comes from the reply and not from runNow, which may have moved on by the time
            // the reply arrives.
            tables->refresh(id);
        });
}

void FlagsWindow::acceptBout()
{
    // The button is enabled by the same state, but the slot checks it again so that a decision is
    // never asked for while flags are missing.
    if (runNow.state != ZAVO::PerformanceRun::GradesComplete)
        return;
    court->request(
        this,
        [](Court &c) {
            // Stays empty when the database does not answer, which keeps that case apart from a
            // Decision that reports its own failure.
            std::optional<FlagsDay::Decision> decided;
            if (Court::databaseAnswers())
                decided = c.flagsDay()->accept();
            return decided;
        },
        [this](const std::optional<FlagsDay::Decision> &decided) {
            if (!decided)
                warnNoDatabase(this);
            else
                showDecision(*decided);
        });
}

// Handles three outcomes: a failed write warns and changes nothing on the console, so it can be
// tried again; a decision neither done nor failed is passed over in silence; only a stored one
// reaches the label, the screen, the tables and the results.
void FlagsWindow::showDecision(const FlagsDay::Decision &decided)
{
    if (!decided.done.done) {
        if (decided.done.failed)
            dialogs().warning(this, QStringLiteral("Принято"),
                              QStringLiteral("Решение не записано: база данных не ответила. Ничего не сохранено — "
                                             "нажмите «Принято» ещё раз."));
        return;
    }
    // Blue stands before the bar and red after it. value() gives an empty string if a part is
    // missing, where at() would go out of range.
    const QStringList names = decided.sportsmen.split(QLatin1Char('|'));
    const Bout::FlagCount &count = decided.count;
    // The number the screen receives: 1 for blue, 2 for red, and 0 when the flags are even.
    int winner = 0;
    QString text;
    if (decided.result == Bout::Result::Blue) {
        winner = 1;
        text = QStringLiteral("Победа синего: %1 (%2:%3).").arg(names.value(0)).arg(count.blue).arg(count.red);
    } else if (decided.result == Bout::Result::Red) {
        winner = 2;
        // The winner's count goes first here: two blue flags and three red ones read 3:2. The line
        // in the results list keeps blue first and reads 2:3.
        text = QStringLiteral("Победа красного: %1 (%2:%3).").arg(names.value(1)).arg(count.red).arg(count.blue);
    } else {
        text = QStringLiteral("Поровну (%1:%2): решение рефери, перебой.").arg(count.blue).arg(count.red);
    }
    ui->lFlagsResult->setText(describeBout(decided.sportsmen) + QStringLiteral(" — ") + text);
    emit sendDecisionFlags(QJsonObject{{"winner", winner}});
    tables->refresh(decided.done.id);
    // The count is passed on rather than the finished text, since the results list has its own
    // wording.
    appendResult(decided.done.category, decided.sportsmen, count);
}

namespace {
// One decided bout as the list of results shows it.
QString resultLine(const QString &category, const QString &sportsmen, const Bout::FlagCount &count)
{
    const QStringList names = sportsmen.split(QLatin1Char('|'));
    QString decision;
    // The winner is worked out from the count again, so a bout read from the database and one just
    // accepted are judged by the same rule.
    switch (Bout::decideFlags(count)) {
    case Bout::Result::Blue:
        decision = QStringLiteral("победа синего, %1").arg(names.value(0));
        break;
    case Bout::Result::Red:
        decision = QStringLiteral("победа красного, %1").arg(names.value(1));
        break;
    default:
        decision = QStringLiteral("поровну: решение рефери");
        break;
    }
    // For example, the pair A|B in category K with three blue flags and two red gives «K: A — B,
    // 3:2, победа синего, A».
    return QStringLiteral("%1: %2 — %3, %4:%5, %6")
        .arg(category, names.value(0), names.value(1))
        .arg(count.blue)
        .arg(count.red)
        .arg(decision);
}
} // namespace

// Used when the console opens and again after all bouts are deleted; a single new decision goes
// through appendResult instead.
void FlagsWindow::loadResults()
{
    court->request(
        this, [](Court &c) { return c.flagsDay()->results(); },
        [this](const QJsonArray &results) { showResults(results); });
}

void FlagsWindow::showResults(const QJsonArray &results)
{
    QStringList lines;
    for (const QJsonValue &v : results) {
        const QJsonObject r = v.toObject();
        lines << resultLine(r.value(QStringLiteral("category")).toString(),
                            r.value(QStringLiteral("sportsmen")).toString(),
                            {r.value(QStringLiteral("blue")).toInt(), r.value(QStringLiteral("red")).toInt()});
    }
    // Replaces the whole text, so an empty list of results leaves the box empty.
    ui->textEdit_2->setPlainText(lines.join(QLatin1Char('\n')));
}

void FlagsWindow::appendResult(const QString &category, const QString &sportsmen, const Bout::FlagCount &count)
{
    // One line more, not the whole day's list read and laid out again.
    const QString line = resultLine(category, sportsmen, count);
    if (ui->textEdit_2->document()->isEmpty())
        ui->textEdit_2->setPlainText(line);
    else
        ui->textEdit_2->append(line);
}

// ---------------------------------------------------------------------------
// Bouts in the queue

void FlagsWindow::addBouts()
{
    // The category is trimmed before the test, so one made of spaces counts as empty.
    const QString category = ui->catEditFlags->text().trimmed();
    if (category.isEmpty()) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Категория пустая!"));
        return;
    }
    // The whole list is checked before anything is sent: one bad line rejects it all, and no part
    // of it reaches the queue.
    const QStringList lines = ui->textEditFlags->toPlainText().split(QLatin1Char('\n'));
    int bouts = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Blank lines are skipped but still move the index, so the number in the message matches
        // the line in the box.
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList parts = lines.at(i).split(QLatin1Char('|'));
        // Exactly two non-blank names are needed: "A|B" passes, while "A", "A|" and "A|B|C" are
        // refused.
        if (parts.size() != 2 || parts.at(0).trimmed().isEmpty() || parts.at(1).trimmed().isEmpty()) {
            dialogs().information(
                this, QStringLiteral("Добавление"),
                QStringLiteral("Строка %1 («%2»): нужна пара «синий|красный».").arg(i + 1).arg(lines.at(i).trimmed()));
            return;
        }
        ++bouts;
    }
    if (bouts == 0) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Нет ни одной пары «синий|красный»."));
        return;
    }
    // The text goes as it was typed, blank lines and outer spaces included; the loop above checks
    // it but does not tidy it.
    QJsonObject list{{"str", ui->textEditFlags->toPlainText()},
                     {"cat", category},
                     {"phum1", ui->comboBoxFirstFlags->currentText()},
                     {"system", flagBouts}};
    // The key is present only when two forms are chosen. The radio button decides, not whether the
    // second box is visible.
    if (ui->phum2Flags->isChecked())
        list.insert(QStringLiteral("phum2"), ui->comboBoxSecondFlags->currentText());
    // The list is captured by value, because the request may outlive this function.
    court->request(
        this, [list](Court &c) { return c.flagsDay()->addBouts(list); },
        [this](bool added) {
            if (!added) {
                dialogs().warning(this, QStringLiteral("Добавление"),
                                  QStringLiteral("Выступления не добавлены: нет связи с базой данных!"));
                return;
            }
            // Cleared only on success, so after a failure the typed pairs are still there for
            // another try.
            ui->textEditFlags->clear();
            tables->reload();
            dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Выступление(я) добавлены!"));
        });
}

void FlagsWindow::deleteAll()
{
    // The text is passed with its %1 unfilled. The callback reads the results again, so the list
    // follows the deletion.
    tables->deleteAll(this, QStringLiteral("Удалить все выступления всех категорий (%1)? Это нельзя отменить."),
                      [this] { loadResults(); });
}

void FlagsWindow::deleteSelected()
{
    // Zero means that no waiting bout is selected, so there is nothing to delete.
    const int id = tables->selectedWaiting(this, QStringLiteral("бой"));
    if (id == 0)
        return;
    // Deletion takes two requests with the question between them: the first finds whether the bout
    // is running and who is in it, and the second removes it once the operator has agreed.
    court->request(
        this,
        [id](Court &c) {
            const bool running = c.performanceRun()->performanceRunning(id);
            // The names are looked up only for a bout that is not running; a running one is
            // refused without them.
            return qMakePair(
                running, running ? QString()
                                 : c.performanceRun()->athleteStatus(id).value(QStringLiteral("athlete")).toString());
        },
        [this, id](const QPair<bool, QString> &found) {
            if (found.first) {
                dialogs().information(this, QStringLiteral("Удаление"),
                                      QStringLiteral("Идёт бой: сначала остановите его."));
                return;
            }
            if (!dialogs().confirm(this, QStringLiteral("Удаление"),
                                   QStringLiteral("Удалить бой «%1»?").arg(describeBout(found.second))))
                return;
            // The removal returns nothing, so the reply only reloads the lists.
            court->request(
                this, [id](Court &c) { c.flagsDay()->remove(id); }, [this] { tables->reload(); });
        });
}
