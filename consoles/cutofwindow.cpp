/*
 * Runs the secretary's console for the cut-off system: queue, performance run, grades, rankings
 * and rematches. Work on shared competition data goes through Court::request(), whose first
 * function gets the Court and whose second, if given, puts the result into the widgets. The run
 * reports back by signals; its view signal refreshes runNow, the copy that the other handlers and
 * applyRunState() read. autoAction and autoTimer link the steps together: 1 accepts a complete
 * form, 2 starts the next performance, 0 does nothing. Screen output leaves through signals
 * connected to ekran in the constructor.
 */
#include "consoles/cutofwindow.h"

#include "dialogs/athletestatusdialog.h"
#include "dialogs/deductiondialog.h"
#include "dialogs/drawdialog.h"
#include "domain/athletestatus.h"

#include "competition/court.h"
#include "competition/cutoffday.h"
#include "competition/performancerun.h"
#include "competition/rankings.h"
#include "consoles/gradegrid.h"
#include "consoles/judgepanel.h"
#include "consoles/judgesregistry.h"
#include "consoles/mytablemodel.h"
#include "consoles/performancetables.h"
#include "dialogs/correctiondialog.h"
#include "dialogs/csvimport.h"
#include "dialogs/nextrounddialog.h"
#include "dialogs/operatordialogs.h"
#include "dialogs/regrade.h"
#include "domain/athletecsv.h"
#include "domain/countdown.h"
#include "domain/payloads.h"
#include "domain/performanceclock.h"
#include "domain/scoring.h"
#include "reports/protocolpdf.h"
#include "screens/ekran_ocen.h"
#include "screens/screenhelpers.h"
#include "ui_cutofwindow.h"
#include "ui_rematchdialog.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <optional>

namespace {
// An ordered list, not a range: 12 stands between 5 and 6, 13 comes last, and 10 and 11 are left
// out.
const QList<int> performanceColumns{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9, 13};
constexpr int cutOffSystem = 1;

// Grey marks a score as settled, in contrast to the blue of a complete form waiting for «Принять»
// and the red of a reset or reopened one. The score comes as a whole number of thousandths.
void showScore(QLineEdit *box, int thousandths)
{
    box->setStyleSheet(QStringLiteral("color: grey"));
    box->setText(Payload::scoreText(thousandths));
}
} // namespace

// The order of the steps matters. The tables must exist before their views are fetched,
// loadWidget() creates the panel and grid that connectRun() uses, and ekran must exist before its
// connections and before showDeductions() can reach it. The run's current state is requested near
// the end, when the controls it changes are in place.
CutOfWindow::CutOfWindow(Court *court, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::CutOfWindow)
    , court(court)
{
    ui->setupUi(this);
    ScreenHelpers::plainTextLabels(this);
    setObjectName(QStringLiteral("CutOfWindow"));
    formsModel = new MyTableModel(this);
    run = court->performanceRun();
    day = court->cutOffDay();
    tables
        = new PerformanceTables(court, ui->lineVitupTable, ui->vTableWidgetEnd, performanceColumns, cutOffSystem, this);
    tables->loadForms(formsModel);
    activeView = tables->activeView();
    allView = tables->allView();
    // The results page follows the lists.
    connect(tables, &PerformanceTables::reloaded, court, &Court::listsChanged);
    loadWidget();
    registry = JudgesRegistry::onConsoleTab(
        court, cutOffSystem, ui->tabSystem, ui->judges,
        {ui->tableJudgesWidget, ui->addRecording, ui->addJudges, ui->delBtnJudges, ui->addNFC}, ui->roundJudges, this);

    // Created without a parent, so it is a window of its own that Qt does not delete together with
    // the console; the destructor does that.
    ekran = new ekran_ocen;
    // These string-based connections are checked only at run time. After a change to a signal or
    // slot signature a mismatch compiles, prints a warning and leaves the pair unconnected.
    connect(this, SIGNAL(setSizeEkran(QJsonObject)), ekran, SLOT(setSize(QJsonObject)));
    connect(this, SIGNAL(setBackgroundEkran(int)), ekran, SLOT(setBackground(int)));
    connect(this, SIGNAL(sendDataSys(QJsonObject)), ekran, SLOT(recieveDataSys(QJsonObject)));
    connect(this, SIGNAL(sendJudgesOcen(QJsonObject)), ekran, SLOT(showJudgesOcen(QJsonObject)));
    connect(this, SIGNAL(predEkranOcenki(QJsonObject)), ekran, SLOT(predVivodOcenki(QJsonObject)));
    connect(this, SIGNAL(predEkranTotal(QJsonObject)), ekran, SLOT(predVivodTotal(QJsonObject)));
    connect(this, SIGNAL(sendOcenSys(QJsonObject)), ekran, SLOT(recieveOcenSys(QJsonObject)));
    connect(this, &CutOfWindow::readRange, ekran, &ekran_ocen::range);
    connect(ui->btnStartTimer, SIGNAL(clicked()), ekran, SLOT(startTimer()));
    connect(ui->btnStopTimer, SIGNAL(clicked()), ekran, SLOT(stopTimer()));
    connect(ui->btnStartRelax, SIGNAL(clicked()), ekran, SLOT(startRelax()));
    connect(ui->btnStopRelax, SIGNAL(clicked()), ekran, SLOT(stopRelax()));

    // Both boxes share one model, so the same index means the same form in either, yet each keeps
    // its own selection.
    ui->comboBoxFirst->setModel(formsModel);
    ui->comboBoxSecond->setModel(formsModel);
    ui->comboBoxSecond->hide();

    connect(ui->phum1, &QRadioButton::clicked, this, &CutOfWindow::clickCBPhumseFirst);
    connect(ui->phum2, &QRadioButton::clicked, this, &CutOfWindow::clickCBPhumseSecond);
    connect(ui->OK, &QPushButton::clicked, this, &CutOfWindow::addPerformances);
    // The lists are reloaded as soon as the dialog reports a draw. The dialog lives on the stack,
    // and its connection ends with it. The lambda captures only this, hence this->court in place
    // of the constructor's parameter.
    connect(ui->btnDraw, &QPushButton::clicked, this, [this] {
        DrawDialog draw(this->court, 1, this);
        connect(&draw, &DrawDialog::drawn, tables, &PerformanceTables::reload);
        dialogs().exec(draw);
    });
    connect(ui->delPerfomance, &QPushButton::clicked, this, &CutOfWindow::deleteAllPerformances);
    connect(ui->btnLoadCSV, &QPushButton::clicked, this, &CutOfWindow::chooseCsvFile);
    connect(ui->upd, &QPushButton::clicked, this, [this] { loadPerfomance(activeView, allView); });
    // An id of 0 means that no performance was selected, and then nothing is opened.
    connect(ui->btnAthleteStatus, &QPushButton::clicked, this, [this] {
        if (const int id = tables->selectedAny(this))
            markAthlete(this, this->court, id);
    });
    connect(ui->start, &QPushButton::clicked, this, &CutOfWindow::startClicked);
    connect(ui->stopBtn, &QPushButton::clicked, this, &CutOfWindow::stopPerformance);
    connect(ui->prinat, &QPushButton::clicked, this, [this] { acceptGrades(activeView, allView); });
    connect(ui->range, &QPushButton::clicked, this, &CutOfWindow::showRanking);
    connect(ui->exitBtn, &QPushButton::clicked, this, &CutOfWindow::disconnectAll);
    connect(ui->btnDirectory, &QPushButton::clicked, this, &CutOfWindow::openDirectory);
    connect(ui->btnNextKrug, &QPushButton::clicked, this, &CutOfWindow::showDialog);
    connect(ui->btnProtocol, &QPushButton::clicked, this, [this] { protocolsOnDemand(false); });
    connect(ui->btnJudgesReport, &QPushButton::clicked, this, [this] { protocolsOnDemand(true); });
    // rankTabs does not exist until the first list of categories has arrived. Passing 0 in that
    // case makes correctResultOf() ask for a selection.
    connect(ui->btnCorrect, &QPushButton::clicked, this,
            [this] { correctResultOf(rankTabs ? rankTabs->selectedPerformance() : 0); });
    connect(ui->ekran, &QPushButton::clicked, this, [this] { ScreenHelpers::showOnAudienceMonitor(ekran); });
    connect(ui->btnApply, &QPushButton::clicked, this, &CutOfWindow::applyScreenSizes);
    connect(ui->checkBackground, &QPushButton::clicked, this,
            [this] { emit setBackgroundEkran(ui->cbColor->currentIndex()); });
    // The countdown is not stopped here, but with autoAction at 0 its end does nothing. Clearing
    // the box keeps startAutoTimer() from starting another one and, through the toggled connection
    // below, stores the setting as off.
    connect(ui->stopTimer, &QPushButton::clicked, this, [this] {
        autoAction = 0;
        ui->checkBox->setChecked(false);
    });
    // «Автостарт» and its countdown stay as the secretary left them, restarts included.
    ui->checkBox->setChecked(settings.autoAcceptBool());
    // Restored before the connections below are made, so loading the stored values does not save
    // them again. A negative number leaves the spin box at the value from its form.
    if (settings.autoSecondsInt() >= 0)
        ui->spinBoxStart->setValue(settings.autoSecondsInt());
    connect(ui->checkBox, &QCheckBox::toggled, this, [this](bool on) { settings.autoAccept(on); });
    connect(ui->spinBoxStart, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int seconds) { settings.autoSeconds(seconds); });
    connect(ui->checkBoxTest, &QCheckBox::toggled, run, &ZAVO::PerformanceRun::setTestMode);
    connect(ui->checkBoxNFC, &QCheckBox::toggled, run, &ZAVO::PerformanceRun::setNfcMode);
    connectTimers();
    connectRun();

    // The timer controls wait for a performance: the started handler in connectRun() enables the
    // first button, and each press then opens the next step.
    ui->lTimerPerfomance->hide();
    for (QPushButton *b : {ui->btnStartTimer, ui->btnStopTimer, ui->btnStartRelax, ui->btnStopRelax})
        b->setEnabled(false);
    ui->btnStartRelax->hide();
    ui->btnStopRelax->hide();
    // A run can already be under way when the console opens, after a restart for example. Its view
    // is therefore fetched once here, and later changes arrive through the view signal.
    court->request(
        this, [](Court &c) { return c.performanceRun()->currentView(); },
        [this](const ZAVO::PerformanceRun::View &now) {
            runNow = now;
            applyRunState();
        });
    ScreenHelpers::reopenAfterRestart(ekran);
}

CutOfWindow::~CutOfWindow()
{
    delete ekran;
    delete ui;
}

// Keeps the configured number of judges within 0 to 7: a setting of 9 gives 7, and -1 gives 0. The
// grid receives the number once, when loadWidget() builds it.
int CutOfWindow::judges() const
{
    return qBound(0, settings.ksudInt(), 7);
}

// The reference points into runNow, which the next view signal overwrites. Copy whatever has to
// outlive that.
const ZAVO::PerformanceData &CutOfWindow::performance() const
{
    return runNow.data;
}

QComboBox *CutOfWindow::pendingCombo() const
{
    return panel->pendingCombo();
}

QPushButton *CutOfWindow::judgeButton(int judge) const
{
    return panel->judgeButton(judge);
}

QPushButton *CutOfWindow::deleteButton(int judge) const
{
    return panel->deleteButton(judge);
}

// Grid lines follow the order given in loadWidget(): 0 and 1 are accuracy and presentation of the
// first form, 2 and 3 those of the second.
QLineEdit *CutOfWindow::gradeEdit(int line, int judge) const
{
    return grid->box(line, judge);
}

// ---------------------------------------------------------------------------
// Construction pieces

void CutOfWindow::connectTimers()
{
    autoTimer = new Countdown(this);
    autoTimer->setFloor(-1); // the action runs one second after 0 is shown
    connect(autoTimer, &Countdown::changed, this,
            [this](int seconds) { ui->lAutoTimer->setText(QString::number(seconds)); });
    // autoAction is read when the countdown ends, not when it starts. Changing it in the meantime
    // redirects the countdown, and setting it to 0 makes the end harmless without stopping the
    // timer.
    connect(autoTimer, &Countdown::finished, this, [this] {
        if (autoAction == 1)
            acceptGrades(activeView, allView);
        else if (autoAction == 2)
            startPerfomance(activeView, allView);
    });
    // Both countdowns belong to the clock and are only borrowed here, so clock->reset() in
    // connectRun() is the one call needed for a new performance.
    clock = new PerformanceClock(this);
    perfTimer = clock->performance();
    relaxTimer = clock->rest();
    connect(perfTimer, &Countdown::changed, ui->lTimerPerfomance,
            [this](int, const QString &text) { ui->lTimerPerfomance->setText(text); });
    connect(relaxTimer, &Countdown::changed, ui->lTimerRelax,
            [this](int, const QString &text) { ui->lTimerRelax->setText(text); });

    // The four buttons lead through one cycle: start, stop, start of rest, end of rest. Each
    // handler disables its own button, and the first three enable the next one. The cycle does not
    // close by itself, since only the run's started signal enables the first button again.
    connect(ui->btnStartTimer, &QPushButton::clicked, this, [this] {
        ui->btnStartTimer->setEnabled(false);
        ui->btnStopTimer->setEnabled(true);
        ui->lTimerPerfomance->show();
        clock->startPerformance();
    });
    // Stopping offers the rest period, whose button stays hidden until now. A form can be stopped
    // here without ending the run, because this handler touches only the clock.
    connect(ui->btnStopTimer, &QPushButton::clicked, this, [this] {
        ui->btnStopTimer->setEnabled(false);
        perfTimer->stop();
        ui->btnStartRelax->setEnabled(true);
        ui->btnStartRelax->show();
    });
    connect(ui->btnStartRelax, &QPushButton::clicked, this, [this] {
        ui->btnStopRelax->show();
        ui->btnStopRelax->setEnabled(true);
        ui->lTimerRelax->show();
        clock->startRest();
        ui->btnStartRelax->setEnabled(false);
        ui->btnStartRelax->hide();
    });
    connect(ui->btnStopRelax, &QPushButton::clicked, this, [this] {
        relaxTimer->stop();
        ui->btnStopRelax->hide();
        ui->btnStopRelax->setEnabled(false);
        ui->lTimerRelax->hide();
    });
}

void CutOfWindow::connectRun()
{
    using Run = ZAVO::PerformanceRun;
    // First: every other signal of the run finds the state it belongs to.
    connect(run, &Run::view, this, [this](const Run::View &now) { runNow = now; });
    // applyRunState() takes no argument and reads runNow, so it depends on the view signal having
    // come before this one.
    connect(run, &Run::stateChanged, this, &CutOfWindow::applyRunState);
    // Locks the judge buttons once the joining terminal finds all judges ready.
    // slotShortcutCtrlJ() unlocks them by hand.
    connect(court, &Court::joinedAllReady, panel, [this] { panel->setJudgeButtonsEnabled(false); });
    // lineBase is the first grid line of the running form, so the ready marks land in the pair of
    // lines being graded.
    connect(court, &Court::judgesReady, this, [this](const QList<int> &judges) {
        for (int n : judges)
            grid->setJudgeReady(runNow.data.lineBase, n);
    });
    // The screen's share of a start: the category and round are remembered for showRanking(), then
    // the data goes out unchanged. The second handler of the same signal, below, prepares the
    // console itself from runNow.
    connect(run, &Run::started, this, [this](const QJsonObject &performance) {
        // The screen's ranking is the round it showed last.
        screenCategory = performance.value(Payload::kategoria).toString();
        screenRound = performance.value(Payload::krugNomer).toInt();
        emit sendDataSys(performance);
    });
    // Started by «Старт» or taken up again after a restart: the same view.
    connect(run, &Run::started, this, [this] {
        const ZAVO::PerformanceData &p = runNow.data;
        clock->reset();
        // value() yields 0 for a form without an entry, so a fresh form starts with no deductions,
        // while one taken up again shows those it already has.
        showDeductions(p.formDeductions.value(p.pokaz));
        ui->btnStopTimer->setEnabled(false);
        ui->btnStartTimer->setEnabled(true);
        if (p.pokaz == 1) {
            // A new athlete: nothing of the one before stays on show.
            grid->resetPair(0);
            grid->resetPair(2);
            for (QLineEdit *e : {ui->total1, ui->total2, ui->total}) {
                e->setStyleSheet(QStringLiteral("color:red"));
                e->setText(QStringLiteral("0.0"));
            }
        }
        // Locks the boxes of the form that is starting. gradesRead later calls enableGraded() for
        // the same pair of lines.
        grid->setPairEnabled(p.lineBase, false);
        tables->refresh(p.idvist);
    });
    connect(run, &Run::accepted, this, &CutOfWindow::sendOcenSys);
    connect(day, &CutOffDay::athleteStatusChanged, this, &CutOfWindow::athleteStatusChanged);
    connect(day, &CutOffDay::performanceAccepted, this, &CutOfWindow::showAccepted);
    connect(day, &CutOffDay::roundCompleted, this, &CutOfWindow::roundCompleted);
    connect(day, &CutOffDay::rematchNeeded, this, &CutOfWindow::offerRematch);
    connect(day, &CutOffDay::protocolWritten, this, [this](const QString &, int, const QStringList &files) {
        statusBar()->showMessage(QStringLiteral("Протокол записан: ") + files.join(QStringLiteral(", ")), 30000);
    });
    connect(day, &CutOffDay::protocolNotWritten, this, &CutOfWindow::protocolNotWritten);
    // Every reading of grades goes to the grid and the hall's screen together, so the two show the
    // same state.
    connect(run, &Run::gradesRead, this, [this](const QJsonObject &grades) {
        grid->showGrades(grades, runNow.data.lineBase);
        grid->enableGraded(grades, runNow.data.lineBase);
        emit sendJudgesOcen(grades);
    });
    connect(run, &Run::gradesComplete, this, [this] {
        // The score as it will be accepted, shown before «Принять».
        QLineEdit *box = runNow.data.pokaz == 2 ? ui->total2 : ui->total1;
        // Blue tells the secretary that the score is complete but not yet accepted; showScore()
        // turns it grey on acceptance.
        box->setStyleSheet(QStringLiteral("color: #1565c0"));
        box->setText(Payload::scoreText(runNow.data.formScore.value(runNow.data.pokaz)));
        // Set even when «Автостарт» is off. startAutoTimer() then starts nothing, and the form
        // waits for «Принять».
        autoAction = 1;
        startAutoTimer();
    });
    // A form that is no longer complete must not be accepted by a countdown.
    auto reopened = [this] {
        (runNow.data.pokaz == 2 ? ui->total2 : ui->total1)->setStyleSheet(QStringLiteral("color:red"));
        // Only a pending acceptance is cancelled; a countdown to the next start, action 2, is left
        // alone. The box turns red but keeps its old number until a new score is written.
        if (autoAction == 1) {
            autoAction = 0;
            autoTimer->stop();
        }
    };
    connect(run, &Run::gradesReopened, this, reopened);
    // «-0.3»: a deduction of the running form, kept with it; the score shown
    // before «Принять» is the one with the deductions.
    connect(ui->btn03, &QPushButton::clicked, this, [this] { deductWithReason(this, court); });
    connect(ui->btn03Back, &QPushButton::clicked, this,
            [this] { court->request([](Court &c) { c.performanceRun()->takeBackDeduction(); }); });
    // The second argument is not needed here, because the exact score is taken from runNow. The
    // box is rewritten only while a complete form waits for acceptance; at other times just the
    // deduction count changes. Only the text is set, so the blue colour stays.
    connect(run, &Run::deducted, this, [this](int count, int) {
        showDeductions(count);
        const ZAVO::PerformanceData &p = runNow.data;
        if (runNow.state == ZAVO::PerformanceRun::GradesComplete)
            (p.pokaz == 2 ? ui->total2 : ui->total1)->setText(Scoring::text(p.formExact.value(p.pokaz)));
    });
    // Without this judge the form is no longer complete, so clearing the judge's boxes goes
    // together with reopened(), which calls off a pending automatic acceptance.
    connect(run, &Run::judgeCancelled, this, [this, reopened](int judge, int firstRow) {
        deletedJudge = judge;
        grid->resetJudge(firstRow, judge);
        reopened();
    });
    connect(run, &Run::firstFormGrades, this, [this](const QJsonObject &grades) {
        emit predEkranOcenki(grades);
        grid->showGrades(grades, 0);
        grid->enableGraded(grades, 0);
        grid->strikeExtremes(grades, 0);
    });
    // The first form's score is already settled here, so it goes to total1 in grey and the totals
    // go on to the screen.
    connect(run, &Run::firstFormScored, this, [this](const QJsonObject &totals, int score) {
        showScore(ui->total1, score);
        emit predEkranTotal(totals);
    });
}

// The one place where the run's state becomes the console's controls.
void CutOfWindow::applyRunState()
{
    const bool running = runNow.running();
    const bool complete = runNow.state == ZAVO::PerformanceRun::GradesComplete;
    // Start and stop are exact opposites, so one of the two is enabled after each call. «Принять»
    // is stricter: a running form is not enough, its grades must be complete.
    ui->start->setEnabled(!running);
    ui->stopBtn->setEnabled(running);
    ui->prinat->setEnabled(complete);
    ui->btn03->setEnabled(running);
    panel->setDeleteButtonsEnabled(running);
}

void CutOfWindow::showDeductions(int count)
{
    // The console and the hall's screen say the same: how many, and why.
    const QStringList reasons = count > 0 ? runNow.deductionReasons : QStringList();
    ui->lMinus03->setText(count == 0 ? QStringLiteral("Вычеты: 0")
                                     : QStringLiteral("Вычеты: %1 (%2)").arg(count).arg(reasons.join(", ")));
    ekran->showDeductions(count, reasons);
}

void CutOfWindow::loadWidget()
{
    panel = new JudgePanel(court, ui->button_judges, ui->del_button, this);
    connect(panel, &JudgePanel::buttonClicked, this, &CutOfWindow::onButtonClicked);
    // The order of the four containers fixes the line numbers used throughout this class. The pair
    // of a form starts at 2 * (pokaz - 1), which is 0 for the first form and 2 for the second.
    grid = new GradeGrid({ui->first_accurasy, ui->first_presentation, ui->second_accurasy, ui->second_presentation},
                         judges(), QStringLiteral("grades"), this);

    ui->cbColor->addItems({QStringLiteral("Чёрный"), QStringLiteral("Белый")});
    // Stays off until showCategoryRounds() finds a ranking that proposes athletes for a next
    // round.
    ui->btnNextKrug->setEnabled(false);
    ui->start->setToolTip(QStringLiteral("Подключите всех судей"));
    ui->checkSpeech->hide();
    ui->checkBoxTest->show();
    ui->lTimerRelax->hide();

    const QJsonObject size = settings.objScreenSize();
    // A key that is not stored reads as 0, which the spin box then raises to its own minimum if
    // that is higher.
    auto number = [&](const QString &key) { return int(size.value(key).toDouble()); };
    ui->sbOcenki->setValue(number(Payload::ocenFont));
    ui->sbHWOcen->setValue(number(Payload::ocenWH));
    ui->sbSport->setValue(number(Payload::sportText));
    for (QSpinBox *box : {ui->sbPhumse, ui->sbKat, ui->sbTimer})
        box->setValue(number(Payload::labelText));
    ui->sbItog12->setValue(number(Payload::totalText));
    ui->sbItogHW12->setValue(number(Payload::whTotalObshLabel));
    ui->sbItog->setValue(number(Payload::totalObshText));
    ui->sbItogHW->setValue(number(Payload::whTotalObshLabel));

    loadCategories();
}

void CutOfWindow::loadPerfomance(QTableView *, QTableView *)
{
    tables->reload();
}

void CutOfWindow::startAutoTimer()
{
    // Callers decide the effect through autoAction; this only decides whether a countdown runs at
    // all. With 5 in the spin box, 0 is shown after five seconds and the action follows about a
    // second later, because of the floor of -1 set in connectTimers().
    if (ui->checkBox->isChecked())
        autoTimer->start(ui->spinBoxStart->value());
}

void CutOfWindow::applyScreenSizes()
{
    // insert() replaces the value of an existing key, so the complete set is sent on each press
    // and not just the changes.
    screenSize.insert(Payload::ocen, ui->sbOcenki->value());
    screenSize.insert(Payload::labelText, ui->sbKat->value());
    screenSize.insert(Payload::totalText, ui->sbItog12->value());
    screenSize.insert(Payload::sportText, ui->sbSport->value());
    screenSize.insert(Payload::totalObshText, ui->sbItog->value());
    screenSize.insert(Payload::ocenHW, ui->sbHWOcen->value());
    screenSize.insert(Payload::totalTextHW, ui->sbItogHW12->value());
    screenSize.insert(Payload::totalObshTextHW, ui->sbItogHW->value());
    screenSize.insert(Payload::backroundStyle, ui->cbColor->currentIndex());
    emit setSizeEkran(screenSize);
}

void CutOfWindow::closeScreen()
{
    ekran->close();
}

// ---------------------------------------------------------------------------
// Performance run

void CutOfWindow::startPerfomance(QTableView *active, QTableView *all)
{
    // The way in for the countdown. Unlike startClicked(), it checks neither the queue nor the
    // number of judges before it calls startNext(). The test for a running performance keeps a
    // late countdown from starting a second one.
    Q_UNUSED(active)
    Q_UNUSED(all)
    if (!runNow.running())
        startNext(this, court);
}

void CutOfWindow::startClicked()
{
    // The checks run in this order, so an empty queue ends the click before the question about
    // missing judges comes up.
    if (tables->queueEmpty(this) || !panel->confirmFewerJudges(this))
        return;
    // Tested after the question, not before: a modal dialog keeps handling events, so a countdown
    // may have started the performance while it was open.
    if (!runNow.running())
        confirmAndStartNext(this, court);
}

void CutOfWindow::stopPerformance()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите остановить выступление?")))
        return;
    court->request(
        this,
        [](Court &c) {
            const ZAVO::PerformanceData &p = c.performanceRun()->data();
            const QPair<int, int> stopped{Court::databaseAnswers() ? p.idvist : -1, p.pokaz};
            if (stopped.first >= 0)
                c.performanceRun()->stop();
            return stopped;
        },
        [this](const QPair<int, int> &stopped) {
            if (stopped.first < 0) {
                warnNoDatabase(this);
                return;
            }
            // A stopped performance must not be accepted by a countdown still running.
            autoAction = 0;
            autoTimer->stop();
            // The stored grades stay in the database; the boxes must not read as zeros.
            grid->resetPair(2 * (stopped.second - 1));
            tables->refresh(stopped.first);
        });
}

// ---------------------------------------------------------------------------
// Grades, scores and acceptance

void CutOfWindow::sumGrades()
{
    // The form number is read inside the request, so the form scored is the one the run is on when
    // the request is carried out, not the one last copied to runNow.
    court->request([](Court &c) { c.performanceRun()->scoreForm(c.performanceRun()->data().pokaz); });
}

void CutOfWindow::readOcenkiPred()
{
    court->request([](Court &c) { c.performanceRun()->restoreFirstForm(); });
}

void CutOfWindow::sumGradesPred()
{
    court->request([](Court &c) { c.performanceRun()->scoreFirstForm(); });
}

void CutOfWindow::acceptGrades(QTableView *active, QTableView *all)
{
    Q_UNUSED(active)
    Q_UNUSED(all)
    if (!runNow.running())
        return;
    // Reached both from «Принять» and from the countdown. An empty optional means that the
    // database gave no answer and nothing was tried. Otherwise the result tells acceptance from
    // failure, and one that is neither passes without a message.
    court->request(
        this,
        [](Court &c) {
            std::optional<ZAVO::PerformanceRun::Acceptance> done;
            if (Court::databaseAnswers())
                done = c.cutOffDay()->accept();
            return done;
        },
        [this](const std::optional<ZAVO::PerformanceRun::Acceptance> &done) {
            if (!done) {
                warnNoDatabase(this);
            } else if (done->done) {
                // This countdown leads to the next start, because showAccepted() sets autoAction
                // to 2 when performanceAccepted arrives. If roundCompleted() has set it to 0, the
                // countdown ends without an action.
                startAutoTimer();
            } else if (done->failed) {
                warnNotAccepted(this);
            }
        });
}

void CutOfWindow::showAccepted(const ZAVO::PerformanceRun::Acceptance &done)
{
    // The first form fills only its own box; the overall total appears with the second. Any other
    // form number leaves the boxes untouched.
    if (done.form == 1) {
        showScore(ui->total1, done.formScore);
    } else if (done.form == 2) {
        showScore(ui->total2, done.formScore);
        showScore(ui->total, done.total);
    }
    if (done.athleteDone)
        ui->range->setEnabled(true);
    // From here on a countdown means the next start. Leaving it at 1 would make the timer try to
    // accept again.
    autoAction = 2;
    tables->refresh(done.id);
    // Comes back with the next started signal, so the clock cannot be run between performances.
    ui->btnStartTimer->setEnabled(false);
    // Every finished athlete can be ranked and exported at once, mid-round too:
    // the list is read again only when a category joins it.
    if (done.athleteDone && ui->tableCategory->findItems(done.category, Qt::MatchExactly).isEmpty())
        loadCategories();
}

void CutOfWindow::athleteStatusChanged(const QJsonObject &change)
{
    const QString category = change.value(QStringLiteral("category")).toString();
    const int round = change.value(QStringLiteral("round")).toInt();
    const QString caption = AthleteStatus::caption(change.value(QStringLiteral("status")).toString());
    tables->reload();
    loadCategories();
    // Each further arg() fills the lowest marker left: the athlete and category take %1 and %2,
    // the round takes %3 and the caption %4. An empty caption means that the athlete has no
    // special status, and the text then says that he or she performs again.
    statusBar()->showMessage(QStringLiteral("%1 (%2, круг %3): %4")
                                 .arg(change.value(QStringLiteral("athlete")).toString(), category)
                                 .arg(round)
                                 .arg(caption.isEmpty() ? QStringLiteral("снова выступает") : caption),
                             30000);
}

// In test mode autoAction is left as it is, so an automatic run can carry on past the end of a
// round.
void CutOfWindow::roundCompleted()
{
    // Auto-start pauses at the end of a category round so the ranking can be shown.
    if (!ui->checkBoxTest->isChecked())
        autoAction = 0;
    ui->range->setEnabled(true);
}

void CutOfWindow::protocolNotWritten(const QString &category, int round, const QString &folder)
{
    // An empty folder name means that none has been chosen, which calls for a different remedy
    // than a folder that could not be written to. The text therefore either names the button to
    // press or the folder to check.
    dialogs().warning(this, QStringLiteral("Протокол"),
                      folder.isEmpty()
                          ? QStringLiteral("Круг %1 категории «%2» завершён, но протокол не записан: не "
                                           "выбрана папка для файлов. Выберите её кнопкой «Выбор каталога "
                                           "сохранения категорий» и нажмите «Протокол круга (PDF)».")
                                .arg(round)
                                .arg(category)
                          : QStringLiteral("Круг %1 категории «%2» завершён, но протокол не записан в папку "
                                           "%3: проверьте, что она доступна для записи.")
                                .arg(round)
                                .arg(category, folder));
}

// ---------------------------------------------------------------------------
// Judge terminals: pending, seated, back after a drop, sent away.

void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    // Buttons outside a group carry no line number and are ignored.
    if (!button || !button->group())
        return;
    const int line = button->group()->property("lineNumber").toInt();
    const int n = button->property("value").toInt();
    if (line == 1) {
        if (!runNow.running())
            return;
        court->request(
            this,
            [n](Court &c) {
                if (!Court::databaseAnswers())
                    return false;
                // The grid is not touched from here. The run's judgeCancelled signal clears the
                // judge's boxes and reopens the form.
                c.performanceRun()->cancelJudge(n);
                return true;
            },
            [this](bool answered) {
                if (!answered)
                    warnNoDatabase(this);
            });
    } else if (line == 0) {
        panel->seatSelected(qobject_cast<QPushButton *>(button));
    }
}

void CutOfWindow::disconnectAll()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    court->request([](Court &c) { c.disconnectAllTerminals(); });
}

void CutOfWindow::slotShortcutCtrlJ()
{
    // The manual counterpart to the lock that connectRun() sets when every judge is ready.
    panel->setJudgeButtonsEnabled(true);
}

// ---------------------------------------------------------------------------
// Athlete lists: typed or loaded from a CSV file, added to the queue.

void CutOfWindow::clickCBPhumseFirst()
{
    ui->comboBoxSecond->hide();
    // Hiding the second box does not clear its selection. addPerformances() passes its index along
    // in either case, together with this count.
    formCount = 1;
}

void CutOfWindow::clickCBPhumseSecond()
{
    ui->comboBoxSecond->show();
    formCount = 2;
}

void CutOfWindow::chooseCsvFile()
{
    const QString path = CsvImport::chooseFile(this);
    if (!path.isEmpty())
        processCSVFile(path);
}

void CutOfWindow::processCSVFile(QString path)
{
    // A file that cannot be read, or is not a list, changes nothing on the page.
    QStringList lines;
    // Reading and the check for separators come before any widget is changed, so a rejected file
    // leaves a half-typed list as it was.
    if (!CsvImport::readLines(this, path, &lines))
        return;
    if (!AthleteCsv::separated(lines)) {
        dialogs().warning(this, QStringLiteral("Загрузка CSV"),
                          QStringLiteral("В файле нет полей, разделённых «;». Сохраните таблицу как CSV с "
                                         "разделителем «;» и загрузите снова."));
        return;
    }

    const AthleteCsv csv = AthleteCsv::parse(lines);
    if (!csv.category.isEmpty())
        ui->catEdit->setText(csv.category);
    // Form numbers in the file count from 1 and box indexes from 0: "3,5" selects index 2 in the
    // first box and 4 in the second. An empty text still splits into one part, which is not a
    // number, so one form is set with nothing selected. With three or more parts, the number of
    // forms stays as it was.
    const QStringList parts = csv.specification.split(QLatin1Char(','));
    bool ok = false;
    const int first = parts.value(0).trimmed().toInt(&ok);
    ui->comboBoxFirst->setCurrentIndex(ok ? first - 1 : -1);
    if (parts.size() == 1) {
        // Called directly because setChecked() does not emit clicked, the signal these handlers
        // are connected to.
        clickCBPhumseFirst();
        ui->phum1->setChecked(true);
        ui->phum2->setChecked(false);
    } else if (parts.size() == 2) {
        clickCBPhumseSecond();
        ui->phum2->setChecked(true);
        const int second = parts.value(1).trimmed().toInt(&ok);
        ui->comboBoxSecond->setCurrentIndex(ok ? second - 1 : -1);
    }
    ui->perfomanceText->setPlainText(csv.names);
    // Kept beside the visible names, which hold only text. addPerformances() sends both, and the
    // secretary can still edit the names in between.
    listed = csv.athletes;
    QString summary = QStringLiteral("Прочитано спортсменов: %1.").arg(csv.count);
    if (!csv.notes.isEmpty())
        summary += QStringLiteral("\n\n") + csv.notes.join(QLatin1Char('\n'));
    dialogs().information(this, QStringLiteral("Загрузка CSV"), summary);
}

void CutOfWindow::addPerformances()
{
    if (ui->chTestPerfomance->isChecked()) {
        ui->catEdit->setText(QStringLiteral("Тестовая категория"));
        // The test names are appended to whatever the list already holds; a count of 3 adds Test
        // 1, Test 2 and Test 3.
        for (int i = 1; i <= ui->sbCountPerfomance->value(); ++i)
            ui->perfomanceText->append(QStringLiteral("Test ") + QString::number(i));
    }
    // The widgets are read here, into captures held by value, so the function that gets the Court
    // needs nothing from the page. An index is -1 when no form is selected.
    court->request(
        this,
        [category = ui->catEdit->text(), names = ui->perfomanceText->toPlainText().split(QLatin1Char('\n')),
         details = listed, forms = formCount, first = ui->comboBoxFirst->currentIndex(),
         second = ui->comboBoxSecond->currentIndex()](Court &c) {
            return c.cutOffDay()->addList(category, names, details, forms, first, second);
        },
        [this](CutOffDay::Listing added) { listAdded(added); });
}

void CutOfWindow::listAdded(CutOffDay::Listing added)
{
    if (added == CutOffDay::Listing::Empty) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }
    if (added == CutOffDay::Listing::NoDatabase) {
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    // The entry page is cleared only after a successful insert. Both failures above return early
    // and leave the names in place for another try.
    ui->perfomanceText->clear();
    // Cleared together with the text, or the details from this file would be sent along with the
    // next list typed by hand.
    listed.clear();
    ui->chTestPerfomance->setChecked(false);
    loadPerfomance(activeView, allView);
    dialogs().information(this, tr("Добавление"), tr("Выступление(я) добавлены!"));
}

void CutOfWindow::deleteAllPerformances()
{
    // The %1 is not filled in here; deleteAll() receives the question as a template.
    tables->deleteAll(this,
                      QStringLiteral("Удалить все выступления всех категорий (%1), вместе с очередью и ходом "
                                     "кругов? Это нельзя отменить."),
                      {});
}

// ---------------------------------------------------------------------------
// Category rankings, their files and the next round.

void CutOfWindow::loadCategories()
{
    court->request(
        this, [](Court &c) { return c.rankings()->categories(1); },
        [this](const QStringList &categories) { showCategories(categories); });
}

void CutOfWindow::showCategories(const QStringList &categories)
{
    QTableWidget *table = ui->tableCategory;
    // clear() removes the header along with the items, so the header is set again on each call.
    table->clear();
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral("Категория")});
    table->setRowCount(categories.size());
    table->setShowGrid(true);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < categories.size(); ++i)
        table->setItem(i, 0, new QTableWidgetItem(categories.at(i)));
    // Created with the first answer and reused afterwards. A category can only be clicked once
    // this function has filled the table, so by then the tabs exist for showCategoryRounds(),
    // which does not check for null.
    if (!rankTabs) {
        rankTabs = new RankingTabs(this);
        connect(rankTabs, &RankingTabs::performanceActivated, this, &CutOfWindow::correctResultOf);
        rankTabs->hide();
        ui->vRange->addWidget(rankTabs);
    }
}

// Linked by setupUi() through its name, so the slot and the table must be renamed together. The -1
// means that no particular tab is asked for.
void CutOfWindow::on_tableCategory_itemClicked(QTableWidgetItem *item)
{
    if (item)
        showCategoryTabs(item->text(), -1);
}

void CutOfWindow::showCategoryTabs(const QString &category, int tab, const std::function<void()> &then)
{
    // The reply captures its values by copy, since it may run after this call has returned and the
    // caller's arguments are gone. then runs last, once the tabs have been updated, and also when
    // there was nothing to build.
    court->request(
        this, [category](Court &c) { return c.rankings()->categoryRounds(category); },
        [this, category, tab, then](const std::optional<QList<Rankings::Round>> &rounds) {
            showCategoryRounds(category, rounds);
            if (tab >= 0)
                rankTabs->setCurrentIndex(tab);
            if (then)
                then();
        });
}

void CutOfWindow::showCategoryRounds(const QString &category, const std::optional<QList<Rankings::Round>> &rounds)
{
    // The folder function holds a reference to this local variable, so it is valid only while
    // showCategory() is running and must not be stored for later. It can still return an empty
    // folder if the chooser was cancelled.
    bool asked = false;
    const RankingTabs::Shown shown = rankTabs->showCategory(category, rounds, [this, &asked] {
        // Asked for once; a cancelled chooser leaves the rankings unwritten.
        if (settings.directoryString().isEmpty() && !asked) {
            asked = true;
            openDirectory();
        }
        return settings.directoryString();
    });
    // Returning here keeps the previous selection, advance count and round, so the next-round and
    // protocol buttons go on working with the last category that was built.
    if (!shown.built)
        return;
    RankingTabs::report(this, shown, statusBar());
    categoryShown.clear();
    // These two values are what showDialog() later passes on: how many athletes to propose and
    // from which round.
    advanceCount = shown.proposed;
    lastRound = shown.lastRound;
    rankTable = rankTabs->lastTable();
    if (shown.anyProposed)
        ui->btnNextKrug->setEnabled(true);
    // Without a table the category does not become the selected one, and protocolsOnDemand()
    // therefore does not switch to it.
    if (shown.anyTable) {
        selectedCategory = category;
        categoryShown.insert(category, 1);
    }
}

void CutOfWindow::showDialog()
{
    // run() fills the name list, the category and listed; nothing is queued yet. That happens when
    // the secretary presses the add button, which sends the list through addPerformances().
    if (NextRound::run(this, court, advanceCount, selectedCategory, lastRound, ui->perfomanceText, ui->catEdit, ui->OK,
                       &listed)
        == QDialog::Accepted) {
        // Sent only after an accepted dialog, and ahead of that button press, so CutOffDay knows
        // the round before the list arrives.
        court->request([round = lastRound](Court &c) { c.cutOffDay()->setEntryRound(round); });
        // The list waits on the entry tab for a check and «Добавить выступление».
        ui->tabSystem->setCurrentWidget(ui->tabSettings);
        statusBar()->showMessage(QStringLiteral("Список следующего круга — на вкладке «Настройки»: проверьте его и "
                                                "нажмите «Добавить выступление»."),
                                 30000);
    }
}

void CutOfWindow::openDirectory()
{
    settings.directory(dialogs().getExistingDirectory(nullptr, QStringLiteral("Папка для файлов ранжирования"),
                                                      QString(), QFileDialog::ShowDirsOnly));
}

void CutOfWindow::showRanking()
{
    showRankingOnScreen(screenCategory, screenRound);
    // Enabled again by the next finished athlete or completed round, in showAccepted() and
    // roundCompleted().
    ui->range->setEnabled(false);
    // Старт follows the run: the ranking on the screen does not end a performance.
    startAutoTimer();
}

void CutOfWindow::showRankingOnScreen(const QString &category, int round)
{
    // The ranking goes only to the hall's screen. The tabs on this page are filled separately by
    // showCategoryTabs(), so the two can show different categories.
    court->request(
        this, [category, round](Court &c) { return c.rankings()->ranking(category, round); },
        [this](const QJsonObject &ranking) { emit readRange(ranking); });
}

void CutOfWindow::protocolsOnDemand(bool judgesReport)
{
    if (selectedCategory.isEmpty() || !rankTabs || rankTabs->count() == 0) {
        dialogs().information(this, QStringLiteral("Протокол"), QStringLiteral("Выберите категорию в таблице."));
        return;
    }
    if (settings.directoryString().isEmpty())
        openDirectory();
    // Checked a second time because the chooser may have been cancelled, which leaves no folder to
    // write to.
    if (settings.directoryString().isEmpty())
        return;
    // The tab's position is used as an index into the list of rounds, so the two must be in the
    // same order: with the second tab open, index 1 is read and its nomer gives the round number.
    // A tab index of -1 is raised to 0.
    court->request(
        this,
        [category = selectedCategory, tab = qMax(0, rankTabs->currentIndex()), judgesReport](Court &c) {
            // The round of the tab on show.
            const QJsonArray rounds = c.rankings()->rounds(category).toArray();
            const int round = rounds.at(tab).toObject().value(QStringLiteral("nomer")).toInt();
            QStringList written = c.cutOffDay()->writeProtocols(category, round, judgesReport);
            // The judges' report adds the report for the current day. Its name is empty when it
            // was not written, and it is then left out, so the message lists only files that
            // exist.
            if (judgesReport) {
                const QString report = c.cutOffDay()->writeDayReport(QDate::currentDate());
                if (!report.isEmpty())
                    written << report;
            }
            return written;
        },
        [this](const QStringList &written) {
            if (written.isEmpty())
                dialogs().warning(this, QStringLiteral("Протокол"),
                                  QStringLiteral("Файл не записан: проверьте папку."));
            else
                statusBar()->showMessage(QStringLiteral("Записано: ") + written.join(QStringLiteral(", ")), 30000);
        });
}

void CutOfWindow::correctResultOf(int id)
{
    const QString title = QStringLiteral("Исправление результата");
    // The button passes 0 when no row is selected. A row activated in the tabs arrives here with
    // its own id and goes straight on.
    if (id == 0) {
        dialogs().information(this, title, QStringLiteral("Выберите спортсмена в таблице круга."));
        return;
    }
    correctResult(
        this, court, [](Court &c) { return c.cutOffDay()->corrections(); }, id,
        [this](const ResultCorrection::Outcome &done) { showCorrection(done); });
}

void CutOfWindow::showCorrection(const ResultCorrection::Outcome &done)
{
    const QString title = QStringLiteral("Исправление результата");
    // Nothing was stored, so nothing on the page changes. A refusal with a reason is shown; one
    // without a reason ends silently.
    if (!done.stored) {
        if (!done.refused.isEmpty())
            dialogs().warning(this, title, done.refused);
        return;
    }
    // The tables and the hall's screen follow the new ranking (the results
    // page follows the competition), then the secretary is told.
    if (!ui->tableCategory->findItems(done.category, Qt::MatchExactly).isEmpty())
        showCategoryTabs(done.category, rankTabs->currentIndex(), [this, done] { correctionShown(done); });
    else
        correctionShown(done);
}

void CutOfWindow::correctionShown(const ResultCorrection::Outcome &done)
{
    // The hall's screen is redrawn only if it is showing a ranking of this very category and
    // round. A correction elsewhere must not replace what the audience is looking at.
    if (ekran->rankingOnShow() && screenCategory == done.category && screenRound == done.round)
        showRankingOnScreen(done.category, done.round);
    QString said = QStringLiteral("Исправление записано (изменений: %1).").arg(done.changes);
    // A finished round's signed protocol was written again, with the correction listed.
    if (!done.protocols.isEmpty())
        said += QStringLiteral(" Протокол записан заново: ") + done.protocols.join(QStringLiteral(", "));
    statusBar()->showMessage(said, 30000);

    // The queue is read again only when the correction changed the list of the next round.
    if (done.next == ResultCorrection::NextRound::Rebuilt)
        loadPerfomance(activeView, allView);
    // Comes last, so any message about the next round appears over tables that are already up to
    // date.
    reportNextRound(this, done);
}

void CutOfWindow::offerRematch(const QList<CutOffDay::Tie> &ties)
{
    askRematch(ties, 0);
}

void CutOfWindow::askRematch(const QList<CutOffDay::Tie> &ties, int from)
{
    // Asks about one tie at a time, starting at from. Take three ties: the first is declined, the
    // second accepted, so its request is sent and the function returns. If the database refuses
    // it, askRematch() goes on with the third. If that one is declined too, the loop runs out and
    // the places are shared.
    for (int i = from; i < ties.size(); ++i) {
        const CutOffDay::Tie &tie = ties.at(i);
        QDialog dialog(this);
        Ui::RematchDialog form;
        form.setupUi(&dialog);
        // Lines broken here, not wrapped: a wrapped label is sized short in a dialog.
        form.tieLabel->setText(
            QStringLiteral("Круг %1 категории «%2»: полное равенство на месте %3\n(%4):\nодинаковы итог, "
                           "презентация и сумма всех оценок.\n\n%5\n\nПереигровка решит только их порядок, "
                           "остальные сохраняют места.\nБез переигровки место будет общим.")
                .arg(tie.round)
                .arg(tie.category)
                .arg(tie.place)
                .arg(tie.cutLine ? QStringLiteral("граница выхода в следующий круг") : QStringLiteral("призовое место"))
                .arg(tie.athletes.join(QLatin1Char('\n'))));
        // Copied in the same order, so a row chosen in the dialog is also an index in the
        // console's list of forms.
        for (int f = 0; f < ui->comboBoxFirst->count(); ++f)
            form.rematchForm->addItem(ui->comboBoxFirst->itemText(f));
        // Proposes the form selected on the entry tab, or the first one if none is selected there.
        form.rematchForm->setCurrentIndex(qMax(0, ui->comboBoxFirst->currentIndex()));
        form.buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Переигровка"));
        form.buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Общее место"));
        // The button box only emits signals. Without these two connections neither button would
        // close the dialog.
        connect(form.buttonBox, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(form.buttonBox, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialogs().exec(dialog) != QDialog::Accepted)
            continue;
        // The tie is copied and the chosen form read now, because the dialog and the loop variable
        // are gone once the function returns. The reply takes the whole list and the position, so
        // it can carry on after a refusal.
        court->request(
            this,
            [tie, chosen = form.rematchForm->currentIndex()](Court &c) {
                return c.cutOffDay()->queueRematch(tie, chosen);
            },
            [this, ties, i](bool queued) {
                if (!queued) {
                    dialogs().warning(this, QStringLiteral("Переигровка"),
                                      QStringLiteral("Переигровка не добавлена: база данных её не приняла."));
                    askRematch(ties, i + 1);
                    return;
                }
                const CutOffDay::Tie &tie = ties.at(i);
                tables->reload();
                statusBar()->showMessage(
                    QStringLiteral("Переигровка (%1, круг %2, место %3) добавлена в начало очереди: %4")
                        .arg(tie.category)
                        .arg(tie.round)
                        .arg(tie.place)
                        .arg(tie.athletes.join(QStringLiteral(", "))),
                    30000);
            });
        // Leaves before the places are shared: a rematch has been requested, so the order is still
        // open. Later ties are not asked about in this call unless the request is refused.
        return;
    }
    // Every tie left as it is: the places are shared.
    if (!ties.isEmpty())
        court->request([category = ties.first().category, round = ties.first().round](Court &c) {
            c.cutOffDay()->sharePlaces(category, round);
        });
}
