/*
 * Runs the operator's window for side-by-side bouts: queues pairs, starts, stops and accepts
 * performances, and turns their results into winners, next rounds and files. Changes go to the
 * court through court->request, whose first function gets the Court and whose second updates the
 * widgets with the answer. The run's signals refresh runNow, which the other handlers read for the
 * current corner and form. The hall's screen hears the same events through this window's own
 * signals. shownBout and cornerSum tell which bout the corner boxes show and what each corner has
 * earned, so a bout must be reset before another is shown.
 */
#include "consoles/sbsolimpicwindow.h"

#include "dialogs/athletestatusdialog.h"
#include "dialogs/deductiondialog.h"
#include "dialogs/drawdialog.h"

#include "competition/boutday.h"
#include "competition/court.h"
#include "competition/performancerun.h"
#include "consoles/gradegrid.h"
#include "consoles/judgepanel.h"
#include "consoles/judgesregistry.h"
#include "consoles/mytablemodel.h"
#include "consoles/performancetables.h"
#include "consoles/rankingtabs.h"
#include "dialogs/correctiondialog.h"
#include "dialogs/csvimport.h"
#include "dialogs/operatordialogs.h"
#include "dialogs/regrade.h"
#include "domain/athletecsv.h"
#include "domain/athletestatus.h"
#include "domain/bout.h"
#include "domain/countdown.h"
#include "domain/payloads.h"
#include "domain/performanceclock.h"
#include "domain/scoring.h"
#include "screens/ekran_olimpic.h"
#include "screens/screenhelpers.h"
#include "ui_sbsolimpicwindow.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStatusBar>
#include <QTableView>

namespace {
// Column 6 is not in this list, yet the model still has it: deleteSelected takes the athlete's
// name from there. Renumbering the model's columns therefore means changing both places.
const QList<int> performanceColumns{0, 1, 2, 3, 4, 5, 7, 8, 9};
// The same number goes out as the "system" of stored pairs in storePairs and to the draw dialog,
// where it is written as a plain 2. The three must stay equal, or pairs would be stored under one
// system and listed under another.
constexpr int sideBySide = 2;

// Start numbers run in twos: the odd one is the blue corner, the even one the red. The bout number
// is (nomer + 1) / 2 in integer division, so 5 gives 6 / 2 = 3 and 6 gives 7 / 2 = 3: blue and red
// of bout 3. The whole window relies on this numbering to find the grid, the boxes and the sum of
// a performance.
bool isRed(int nomer)
{
    return nomer % 2 == 0;
}

QString cornerName(int nomer)
{
    return isRed(nomer) ? QStringLiteral("красный угол") : QStringLiteral("синий угол");
}
} // namespace

// The order of the steps matters. The tables come first because the grids, the registry and the
// handlers below refer to them or to the court they share; loadOlimpic makes the judges panel and
// the grade grids that connectRun's handlers use; the screen exists before it is connected. The
// court is kept as a plain pointer and is not deleted here, so it has to outlive the window.
SBSOlimpicWindow::SBSOlimpicWindow(Court *court, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::SBSOlimpicWindow)
    , court(court)
{
    ui->setupUi(this);
    ScreenHelpers::plainTextLabels(this);
    setObjectName(QStringLiteral("SBSOlimpicWindow"));
    formsModel = new MyTableModel(this);
    ui->comboBoxFirstOlimpic->setModel(formsModel);
    ui->comboBoxSecondOlimpic->setModel(formsModel);
    ui->comboBoxSecondOlimpic->hide();

    boutDay = court->boutDay();
    run = court->performanceRun();
    tables
        = new PerformanceTables(court, ui->vTableOlimpic, ui->vTableOlimpicEnd, performanceColumns, sideBySide, this);
    // The form list may move the boxes while it fills. The kept choice is restored first and
    // formsShown raised after it, so neither the filling nor the restoring is written back to the
    // settings as if the secretary had chosen it.
    tables->loadForms(formsModel, [this] {
        restoreForms();
        formsShown = true;
    });
    activeView = tables->activeView();
    allView = tables->allView();
    // The results page follows the lists.
    connect(tables, &PerformanceTables::reloaded, court, &Court::listsChanged);
    // A reload of the queue can bring new rounds or remove old ones. The flag makes the next
    // showRound read the list of rounds again and not trust the entries already in the box.
    connect(tables, &PerformanceTables::reloaded, this, [this] { roundsStale = true; });
    loadOlimpic();
    registry = JudgesRegistry::onConsoleTab(
        court, sideBySide, ui->tabWidget, ui->judges,
        {ui->tableJudgesWidget, ui->addRecording, ui->addJudges, ui->delBtnJudges, ui->addNFC}, ui->roundJudges, this);

    // The screen exists from the start so that opening it mid-bout shows the bout.
    screen = new Ekran_olimpic;
    connect(this, &SBSOlimpicWindow::sendDataSysOlimp, screen, &Ekran_olimpic::recieveDataSys);
    connect(this, &SBSOlimpicWindow::sendJudgesOcenOlimp, screen, &Ekran_olimpic::showJudgesOcen);
    connect(this, &SBSOlimpicWindow::sendOcenSysOlimp, screen, &Ekran_olimpic::recieveOcenSys);
    connect(this, &SBSOlimpicWindow::sendDecisionOlimp, screen, &Ekran_olimpic::showDecision);

    perfTimer = new Countdown(this);
    connect(perfTimer, &Countdown::changed, ui->lVistupTmrOlimp,
            [this](int, const QString &text) { ui->lVistupTmrOlimp->setText(text); });

    connect(ui->ekran_olimpic, &QPushButton::clicked, this, [this] { ScreenHelpers::showOnAudienceMonitor(screen); });
    // The handler hangs on clicked, which Qt emits for the user's click but not for setChecked.
    // restoreForms can therefore set the button without this code running and saving a
    // half-restored choice.
    connect(ui->phum1, &QRadioButton::clicked, this, [this] {
        ui->comboBoxSecondOlimpic->hide();
        formCount = 1;
        rememberForms();
    });
    connect(ui->phum2, &QRadioButton::clicked, this, [this] {
        ui->comboBoxSecondOlimpic->show();
        formCount = 2;
        rememberForms();
    });
    for (QComboBox *box : {ui->comboBoxFirstOlimpic, ui->comboBoxSecondOlimpic})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SBSOlimpicWindow::rememberForms);
    connect(ui->OK, &QPushButton::clicked, this, &SBSOlimpicWindow::addPairs);
    connect(ui->loadCSV, &QPushButton::clicked, this, &SBSOlimpicWindow::chooseCsvFile);
    // The dialog lives on the stack and is run modally, so its drawn signal arrives while it is
    // still open. The queue is reloaded before the drawn round is shown, as the draw may have
    // changed the order of the performances.
    connect(ui->btnDraw, &QPushButton::clicked, this, [this] {
        DrawDialog draw(this->court, 2, this);
        connect(&draw, &DrawDialog::drawn, this, [this](const QString &category, int round) {
            tables->reload();
            showRound(category, round);
        });
        dialogs().exec(draw);
    });
    connect(ui->delAll, &QPushButton::clicked, this, &SBSOlimpicWindow::deleteAll);
    connect(ui->update_2, &QPushButton::clicked, tables, &PerformanceTables::reload);
    connect(ui->upd1, &QPushButton::clicked, tables, &PerformanceTables::reload);
    connect(ui->del1, &QPushButton::clicked, this, &SBSOlimpicWindow::deleteSelected);
    // A selection of 0 means no performance was picked, and nothing happens then. Unlike deletion,
    // which goes through selectedWaiting, this takes its id from selectedAny.
    connect(ui->btnAthleteStatusOlimp, &QPushButton::clicked, this, [this] {
        if (const int id = tables->selectedAny(this))
            markAthlete(this, this->court, id);
    });
    connect(ui->read1, &QPushButton::clicked, tables, &PerformanceTables::editSelectedOrder);
    connect(ui->add1, &QPushButton::clicked, this, [this] { ui->tabWidget->setCurrentWidget(ui->tabSettings); });
    connect(tables, &PerformanceTables::orderEdited, this, [this](int id) {
        // The whole bout moves with the performance whose place was edited.
        this->court->request(
            this, [id](Court &c) { c.boutDay()->alignBoutOrder(id); }, [this] { tables->reload(); });
    });

    connect(ui->start, &QPushButton::clicked, this, &SBSOlimpicWindow::startClicked);
    connect(ui->stopBtn_2, &QPushButton::clicked, this, &SBSOlimpicWindow::stopPerformance);
    connect(ui->prinat_2, &QPushButton::clicked, this, &SBSOlimpicWindow::acceptPerformance);
    connect(ui->btnOlimpic03, &QPushButton::clicked, this, [this] { deductWithReason(this, this->court); });
    connect(ui->btnOlimpic03Back, &QPushButton::clicked, this,
            [this] { this->court->request([](Court &c) { c.performanceRun()->takeBackDeduction(); }); });
    // A click while the countdown is active does nothing, so a second press cannot start the
    // performance time afresh. The window and the hall's screen keep a countdown each, which is
    // why every start and stop in this constructor is given to both.
    connect(ui->btnTimerOlimp, &QPushButton::clicked, this, [this] {
        if (perfTimer->isActive())
            return;
        perfTimer->start(PerformanceClock::performanceSeconds);
        screen->startTimer();
    });
    connect(ui->pushButton, &QPushButton::clicked, this, [this] {
        perfTimer->stop();
        screen->stopTimer();
    });
    // Opens the bouts at the round being performed when the run has a category. Without one, the
    // round already selected in the box is loaded again.
    connect(ui->range_2, &QPushButton::clicked, this, [this] {
        const ZAVO::PerformanceData &p = runNow.data;
        if (!p.kategoria.isEmpty())
            showRound(p.kategoria, p.krugNomer);
        else
            loadBouts();
        ui->tabWidget->setCurrentWidget(ui->tabBouts);
    });
    // The signal used is activated, which Qt sends for a choice made by the user and not for
    // setCurrentIndex. showRoundList can therefore select an entry without starting another load.
    connect(ui->boutRound, QOverload<int>::of(&QComboBox::activated), this, [this] { loadBouts(); });
    connect(ui->btnRefereeBlue, &QPushButton::clicked, this, [this] { refereeDecision(true); });
    connect(ui->btnRefereeRed, &QPushButton::clicked, this, [this] { refereeDecision(false); });
    connect(ui->btnNextRoundOlimp, &QPushButton::clicked, this, &SBSOlimpicWindow::buildNextRound);
    connect(ui->btnExportOlimp, &QPushButton::clicked, this, &SBSOlimpicWindow::exportRanking);
    connect(ui->btnProtocolOlimp, &QPushButton::clicked, this, &SBSOlimpicWindow::protocolOnDemand);
    connect(ui->btnCorrectOlimp, &QPushButton::clicked, this, &SBSOlimpicWindow::correctSelected);
    // The run's signals are connected before its present state is asked for. A change that comes
    // in the meantime is thus heard, and the answer fills in runNow for a window opened while a
    // performance is already going on.
    connectRun();
    court->request(
        this, [](Court &c) { return c.performanceRun()->currentView(); },
        [this](const ZAVO::PerformanceRun::View &now) {
            runNow = now;
            applyRunState();
        });
    loadBouts();
    ScreenHelpers::reopenAfterRestart(screen);
}

// The screen was created without a parent, so Qt does not delete it with the window and it has to
// be deleted by hand. The grids, tables, timer and models were given this window as parent and go
// with it.
SBSOlimpicWindow::~SBSOlimpicWindow()
{
    delete screen;
    delete ui;
}

// Builds the judges panel and one grade grid per corner. Each grid gets its rows in the order
// accuracy and presentation of the first form, then the same two of the second. That order is what
// lets the handlers address a form by 2 * (form - 1): row 0 for form 1, row 2 for form 2.
void SBSOlimpicWindow::loadOlimpic()
{
    // The stored number of judges is held within 0 to 7: a setting of 9 gives 7 and -1 gives 0.
    // Both grids take the same number, and resetBoutView loops from 1 up to what the grid reports.
    const int judges = qBound(0, settings.ksudInt(), 7);
    panel = new JudgePanel(court, ui->judgesLayout, nullptr, this);
    connect(panel, &JudgePanel::buttonClicked, this, &SBSOlimpicWindow::onButtonClicked);
    blueGrid = new GradeGrid({ui->firstOnePerfomanceAccuracy, ui->firstOnePerfomancePresentation,
                              ui->secondOnePerfomanceAccuracy, ui->secondOnePerfomancePresentation},
                             judges, QStringLiteral("grades_blue"), this);
    redGrid = new GradeGrid({ui->firstTwoPerfomanceAccuracy, ui->firstTwoPerfomancePresentation,
                             ui->secondTwoPerfomanceAccuracy, ui->secondTwoPerfomancePresentation},
                            judges, QStringLiteral("grades_red"), this);
    for (QLineEdit *box : {ui->total1_1, ui->total1_2, ui->total_1, ui->total2_1, ui->total2_2, ui->total_2})
        box->setReadOnly(true);
}

// The two views are ignored, which is why correctSelected can pass null pointers. The tables
// object already knows its views, so the call amounts to a reload of the queue.
void SBSOlimpicWindow::loadPerfomance(QTableView *, QTableView *)
{
    tables->reload();
}

// The poomsae choice outlives the console (Ctrl+S mounts a new one): the next
// round is built with the forms the secretary chose.
void SBSOlimpicWindow::restoreForms()
{
    const QJsonObject kept = settings.sideBySideFormsObject();
    // A missing or damaged entry reads as 0, and everything other than 2 counts as one form. With
    // nothing stored the console therefore starts with one form and the second box hidden.
    formCount = kept.value(QStringLiteral("kolPhumse")).toInt() == 2 ? 2 : 1;
    (formCount == 2 ? ui->phum2 : ui->phum1)->setChecked(true);
    ui->comboBoxSecondOlimpic->setVisible(formCount == 2);
    const int rows = formsModel->rowCount();
    const QPair<QComboBox *, QString> boxes[]
        = {{ui->comboBoxFirstOlimpic, QStringLiteral("phum1")}, {ui->comboBoxSecondOlimpic, QStringLiteral("phum2")}};
    for (const auto &box : boxes) {
        // The stored value is a row of the form list. A missing entry gives -1 and is skipped, and
        // so is a row past the end: a stored 20 in a list of 17 rows leaves the box where it was.
        const int index = kept.value(box.second).toInt(-1);
        if (index >= 0 && index < rows)
            box.first->setCurrentIndex(index);
    }
}

// Called for a click on the number of forms and for a change of either box. Both indexes are
// stored even when one form is chosen, so the second box finds its former choice when two forms
// are selected again; formChoice, which describes real bouts, leaves the second one out.
void SBSOlimpicWindow::rememberForms()
{
    // Not before the kept choice is shown: loading the form list moves the boxes.
    if (!formsShown)
        return;
    settings.sideBySideForms({{"kolPhumse", formCount},
                              {"phum1", ui->comboBoxFirstOlimpic->currentIndex()},
                              {"phum2", ui->comboBoxSecondOlimpic->currentIndex()}});
}

// Rows 0 and 1 are accuracy and presentation of the first form, rows 2 and 3 those of the second.
// The judge is passed on as given, and judges are counted from 1.
QLineEdit *SBSOlimpicWindow::gradeEdit(bool red, int row, int judge) const
{
    return (red ? redGrid : blueGrid)->box(row, judge);
}

GradeGrid *SBSOlimpicWindow::gridOf(int nomer) const
{
    return isRed(nomer) ? redGrid : blueGrid;
}

// A form number other than 2 gives the first form's box, so there is no null result to test for.
// Callers that read the number from stored data check its range themselves, as showBoutSoFar does.
QLineEdit *SBSOlimpicWindow::formBox(int nomer, int form) const
{
    if (isRed(nomer))
        return form == 2 ? ui->total2_2 : ui->total2_1;
    return form == 2 ? ui->total1_2 : ui->total1_1;
}

QLineEdit *SBSOlimpicWindow::overallBox(int nomer) const
{
    return isRed(nomer) ? ui->total_2 : ui->total_1;
}

void SBSOlimpicWindow::closeScreen()
{
    screen->close();
}

// ---------------------------------------------------------------------------
// Judge terminals

void SBSOlimpicWindow::onButtonClicked(QAbstractButton *button)
{
    qDebug() << "Click";
    if (!button || !button->group() || button->group()->property("lineNumber").toInt() != 0)
        return;
    panel->seatSelected(qobject_cast<QPushButton *>(button));
}

// Gives the judge buttons back after joinedAllReady has disabled them, for instance when a seat
// has to be chosen again.
void SBSOlimpicWindow::slotShortcutCtrlJ()
{
    panel->setJudgeButtonsEnabled(true);
}

// ---------------------------------------------------------------------------
// The performances of a bout

void SBSOlimpicWindow::connectRun()
{
    using Run = ZAVO::PerformanceRun;
    // First: every other signal of the run finds the state it belongs to.
    connect(run, &Run::view, this, [this](const Run::View &now) { runNow = now; });
    // applyRunState gets no argument and reads runNow, so it depends on the view having been
    // stored before this signal comes. The same holds for the handlers below that take the corner
    // and the form from runNow.data.
    connect(run, &Run::stateChanged, this, &SBSOlimpicWindow::applyRunState);
    connect(boutDay, &BoutDay::athleteStatusChanged, this, &SBSOlimpicWindow::athleteStatusChanged);
    // The end of a round is announced at the acceptance without a note. When the protocol is
    // written this says the same sentence again with the path, and the status bar replaces the
    // earlier message.
    connect(boutDay, &BoutDay::protocolWritten, this, [this](const QString &category, int round, const QString &path) {
        showRoundDone(category, round, QStringLiteral(" Протокол записан: ") + path);
    });
    // An empty folder means none was chosen, and the operator is pointed to the button that writes
    // the protocol on demand. With a folder given the writing itself did not succeed, so the
    // message names the folder as the thing to check.
    connect(
        boutDay, &BoutDay::protocolNotWritten, this, [this](const QString &category, int round, const QString &folder) {
            showRoundDone(category, round,
                          folder.isEmpty() ? QStringLiteral(" Папка не выбрана: протокол — кнопкой «Протокол (PDF)» на "
                                                            "вкладке «Пары».")
                                           : QStringLiteral(" Протокол не записан: проверьте папку."));
        });
    connect(court, &Court::joinedAllReady, panel, [this] { panel->setJudgeButtonsEnabled(false); });
    // The readiness mark goes to the corner and form that runNow holds: start number 6 with form 2
    // marks the red grid at row 2. The judge numbers come from the court and are used as grid
    // columns.
    connect(court, &Court::judgesReady, this, [this](const QList<int> &judges) {
        const ZAVO::PerformanceData &p = runNow.data;
        for (int n : judges)
            gridOf(p.nomer)->setJudgeReady(2 * (p.pokaz - 1), n);
    });
    // Started by «Старт» or taken up again after a restart: the same view.
    connect(boutDay, &BoutDay::performanceStarted, this, [this](const BoutDay::Started &started) {
        const QJsonObject &start = started.start;
        showStarted(started);
        emit sendDataSysOlimp(QJsonObject{{Payload::idvist, start.value(Payload::idvist)},
                                          {Payload::pair, started.pair},
                                          {Payload::kategoria, start.value(Payload::kategoria)},
                                          {Payload::pokaz, start.value(Payload::pokaz)},
                                          {Payload::krugNomer, start.value(Payload::krugNomer)},
                                          {"nomer", start.value(QStringLiteral("nomer"))},
                                          {Payload::kolPhum, start.value(Payload::kolPhum)}});
    });
    // Grades are drawn as they arrive, and this may happen several times for one form. The screen
    // gets the same object, so the console and the hall show the same grades.
    connect(run, &Run::gradesRead, this, [this](const QJsonObject &grades) {
        const ZAVO::PerformanceData &p = runNow.data;
        gridOf(p.nomer)->showGrades(grades, 2 * (p.pokaz - 1));
        gridOf(p.nomer)->enableGraded(grades, 2 * (p.pokaz - 1));
        emit sendJudgesOcenOlimp(grades);
    });
    // The colour of a form's box tells its stage: red while it is performed, blue here when all
    // grades are in and the score waits for acceptance, and the plain colour once showAccepted has
    // stored it. Keep the three places together when a colour changes.
    connect(run, &Run::gradesComplete, this, [this](const QJsonObject &grades) {
        const ZAVO::PerformanceData &p = runNow.data;
        gridOf(p.nomer)->strikeExtremes(grades, 2 * (p.pokaz - 1));
        // The score as it will be accepted, shown before «Принято».
        QLineEdit *box = formBox(p.nomer, p.pokaz);
        box->setStyleSheet(QStringLiteral("color: #1565c0"));
        box->setText(Payload::scoreText(p.formScore.value(p.pokaz)));
    });
    connect(run, &Run::gradesReopened, this,
            [this] { formBox(runNow.data.nomer, runNow.data.pokaz)->setStyleSheet(QStringLiteral("color:red")); });
    // The number of deductions is always updated, but the score box changes only if this form has
    // been graded. Before that there is no result to lower, and the box keeps what it showed.
    connect(run, &Run::deducted, this, [this](int count, int score) {
        showDeductions(count);
        const ZAVO::PerformanceData &p = runNow.data;
        if (p.formGraded.contains(p.pokaz))
            formBox(p.nomer, p.pokaz)->setText(Payload::scoreText(score));
    });
    // A second form after a restart: the first form's grades come back from the database.
    connect(run, &Run::firstFormGrades, this, [this](const QJsonObject &grades) {
        gridOf(runNow.data.nomer)->showGrades(grades, 0);
        gridOf(runNow.data.nomer)->enableGraded(grades, 0);
    });
    connect(run, &Run::firstFormScored, this, [this](const QJsonObject &, int score) {
        formBox(runNow.data.nomer, 1)->setText(Payload::scoreText(score));
    });
}

// Puts the buttons in step with runNow: start is open while nothing runs, stop and deduction while
// something does, and acceptance solely when the grades are complete. startClicked and
// acceptPerformance test the state again, so a slot called in some other way keeps the same rule.
void SBSOlimpicWindow::applyRunState()
{
    const bool running = runNow.running();
    ui->start->setEnabled(!running);
    ui->stopBtn_2->setEnabled(running);
    ui->prinat_2->setEnabled(runNow.state == ZAVO::PerformanceRun::GradesComplete);
    ui->btnOlimpic03->setEnabled(running);
}

// The count comes as an argument because showStarted passes the stored number for the form, while
// the reasons are taken from runNow. With a count of 0 the reasons are dropped, so no old
// explanation stays beside a zero.
void SBSOlimpicWindow::showDeductions(int count)
{
    // The console and the hall's screen say the same: how many, and why.
    const QStringList reasons = count > 0 ? runNow.deductionReasons : QStringList();
    ui->lMinus03Olimp->setText(QString::number(count));
    ui->lMinus03Olimp->setToolTip(reasons.join(QStringLiteral(", ")));
    screen->showDeductions(count, reasons);
}

// The tests run from left to right, and the state of the run is read last, after the question
// about missing judges. The answer thus reflects the state when the question is closed, not when
// the button was pressed.
void SBSOlimpicWindow::startClicked()
{
    if (tables->queueEmpty(this) || !panel->confirmFewerJudges(this) || runNow.running())
        return;
    confirmAndStartNext(this, court);
}

// Prepares the corner for the performance that starts. The bout's boxes are cleared only when a
// new bout begins, so that blue's results stay in view while red performs and the first form stays
// while the second is on.
void SBSOlimpicWindow::showStarted(const BoutDay::Started &started)
{
    const ZAVO::PerformanceData &p = runNow.data;
    perfTimer->reset(PerformanceClock::performanceSeconds);
    // A new pair, or the first performance seen since the program started.
    const QString bout = QStringLiteral("%1/%2/%3").arg(p.kategoria).arg(p.krugNomer).arg((p.nomer + 1) / 2);
    // Blue's first form opens a bout and resets the view even if the key is unchanged, as when it
    // was stopped and started again. The comparison covers the rest: after a program start
    // shownBout is empty, so a bout taken up at red or at the second form is also reset and filled
    // from what was accepted.
    if ((p.pokaz == 1 && !isRed(p.nomer)) || bout != shownBout) {
        resetBoutView(started.pair);
        showBoutSoFar(started);
    }
    shownBout = bout;
    gridOf(p.nomer)->setPairEnabled(2 * (p.pokaz - 1), false);
    formBox(p.nomer, p.pokaz)->setStyleSheet(QStringLiteral("color:red"));
    // The map gives 0 for a form with no deductions. A form taken up again after a restart comes
    // back with the number it had.
    showDeductions(p.formDeductions.value(p.pokaz));
    ui->lCurrent->setText(QStringLiteral("Выступает: %1 (%2), пхумсэ %3 из %4. %5, круг %6, пара %7.")
                              .arg(p.sportsmen, cornerName(p.nomer))
                              .arg(p.pokaz)
                              .arg(p.kolPhum)
                              .arg(p.kategoria)
                              .arg(p.krugNomer)
                              .arg((p.nomer + 1) / 2));
    tables->refresh(p.idvist);
}

// Clears both corners for another bout: grades, scores, winner and the running sums. It must come
// before showBoutSoFar, which adds to cornerSum and would otherwise carry over points from the
// bout before.
void SBSOlimpicWindow::resetBoutView(const QString &pair)
{
    for (GradeGrid *grid : {blueGrid, redGrid}) {
        // Each form takes two rows, and the step of 2 names the first row of each: 0 and 2 in a
        // grid of four.
        for (int row = 0; row < grid->rowCount(); row += 2) {
            for (int j = 1; j <= grid->judges(); ++j)
                grid->resetJudge(row, j);
        }
    }
    for (QLineEdit *box : {ui->total1_1, ui->total1_2, ui->total_1, ui->total2_1, ui->total2_2, ui->total_2}) {
        box->setStyleSheet(QString());
        box->setText(QStringLiteral("0.0"));
    }
    ui->lWinner->clear();
    cornerSum[0] = cornerSum[1] = 0;
    // The pair's names over their corners.
    const QStringList names = pair.left(pair.indexOf(QLatin1Char(':'))).split(QLatin1Char(';'));
    ui->lBlueName->setText(QStringLiteral("Синий угол — ") + names.value(0));
    ui->lRedName->setText(names.value(1).isEmpty() ? QStringLiteral("Красный угол — без соперника")
                                                   : QStringLiteral("Красный угол — ") + names.value(1));
}

// Rebuilds the boxes and sums from the stored forms. For each one the screen gets the performance,
// then the grades, then the score, which is the order it sees in a live performance.
void SBSOlimpicWindow::showBoutSoFar(const BoutDay::Started &started)
{
    // After a restart mid-bout the forms accepted before it show again, here
    // and on the screen, which hears them in the order they were accepted.
    const ZAVO::PerformanceData &p = runNow.data;
    QMap<int, QMap<int, int>> scores; // start number -> form -> score, units
    for (const QJsonValue &v : started.soFar) {
        const QJsonObject form = v.toObject();
        const int id = form.value(QStringLiteral("id")).toInt();
        const int nomer = form.value(QStringLiteral("nomer")).toInt();
        const int pokaz = form.value(QStringLiteral("pokaz")).toInt();
        // Other form numbers are skipped, as they would point outside the four rows of the grid: 0
        // gives row -2 and 3 gives row 4.
        if (pokaz < 1 || pokaz > 2)
            continue;
        const QJsonObject grades = form.value(QStringLiteral("grades")).toObject();
        GradeGrid *grid = gridOf(nomer);
        grid->showGrades(grades, 2 * (pokaz - 1));
        grid->enableGraded(grades, 2 * (pokaz - 1));
        grid->strikeExtremes(grades, 2 * (pokaz - 1));
        // The score is worked out again from the stored grades and the number of judges in runNow,
        // then lowered by the stored deductions. It does not go below zero, so deductions larger
        // than the grade leave 0.
        const int graded = Scoring::form(Scoring::totals(grades), runNow.judges).score;
        const int score
            = qMax(0, graded - ZAVO::PerformanceRun::deductionUnits * form.value(QStringLiteral("deductions")).toInt());
        formBox(nomer, pokaz)->setText(Scoring::text(score));
        scores[nomer][pokaz] = score;
        // The sum grows form by form, each rounded on its own, because the screen is given the
        // standing after each form. showAccepted does not add to this value later but works the
        // corner's sum out anew.
        cornerSum[isRed(nomer) ? 1 : 0] += Scoring::rounded(score, 3);

        QJsonObject result = Scoring::totals(grades);
        result.insert(Payload::tempCalc, Scoring::rounded(score, 2));
        result.insert(QStringLiteral("totalFirst"), cornerSum[0]);
        result.insert(QStringLiteral("totalSecond"), cornerSum[1]);
        // The overall result exists once the last form is in. With two forms, form 1 is sent
        // without it and form 2 with the total of both; with one form the form's score is the
        // result. The scores are kept by start number, so blue's first form cannot enter red's
        // total.
        if (pokaz == p.kolPhum) {
            const int overall = p.kolPhum == 2 ? Scoring::twoFormTotal(scores[nomer].value(1), score) : score;
            overallBox(nomer)->setText(Scoring::text(overall));
            result.insert(Payload::overall, Scoring::rounded(overall, 3));
        }
        emit sendDataSysOlimp(QJsonObject{{Payload::idvist, id},
                                          {Payload::pair, started.pair},
                                          {Payload::kategoria, p.kategoria},
                                          {Payload::pokaz, pokaz},
                                          {Payload::krugNomer, p.krugNomer},
                                          {"nomer", nomer},
                                          {Payload::kolPhum, p.kolPhum}});
        emit sendJudgesOcenOlimp(grades);
        emit sendOcenSysOlimp(result);
    }
}

// Asks first, then stops the run and clears the boxes of that form alone. The sums, the other form
// and the opponent's corner are left as they are.
void SBSOlimpicWindow::stopPerformance()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите остановить выступление?")))
        return;
    court->request(
        this,
        [](Court &c) {
            std::optional<ZAVO::PerformanceData> stopped;
            if (Court::databaseAnswers()) {
                // The data is copied before stop(), so the answer still names the corner, form and
                // performance to clear whatever the run holds afterwards. An empty answer means
                // the database did not respond and stop() was not called.
                stopped = c.performanceRun()->data();
                c.performanceRun()->stop();
            }
            return stopped;
        },
        [this](const std::optional<ZAVO::PerformanceData> &stopped) {
            if (!stopped) {
                warnNoDatabase(this);
                return;
            }
            // The stored grades stay in the database; the boxes must not read as zeros.
            gridOf(stopped->nomer)->resetPair(2 * (stopped->pokaz - 1));
            ui->lCurrent->setText(QStringLiteral("Выступление остановлено."));
            tables->refresh(stopped->idvist);
        });
}

// Accepting needs two things from one request: the state before it and the outcome. They travel as
// a pair, and an empty answer means the database did not respond and accept() was not called.
void SBSOlimpicWindow::acceptPerformance()
{
    if (runNow.state != ZAVO::PerformanceRun::GradesComplete)
        return;
    court->request(
        this,
        [](Court &c) {
            std::optional<QPair<ZAVO::PerformanceData, BoutDay::Accepted>> accepted;
            if (Court::databaseAnswers()) {
                // What the acceptance is about to forget: this athlete's forms in this bout.
                const ZAVO::PerformanceData before = c.performanceRun()->data();
                accepted = qMakePair(before, c.boutDay()->accept());
            }
            return accepted;
        },
        [this](const std::optional<QPair<ZAVO::PerformanceData, BoutDay::Accepted>> &accepted) {
            if (!accepted)
                warnNoDatabase(this);
            else
                showAccepted(accepted->first, accepted->second);
        });
}

// Shows an accepted form in the corner, on the screen and in the queue, then the winner and the
// end of the round if this form brought them. The athlete comes from the state before the
// acceptance, while the scores come from its outcome.
void SBSOlimpicWindow::showAccepted(const ZAVO::PerformanceData &before, const BoutDay::Accepted &accepted)
{
    const ZAVO::PerformanceRun::Acceptance &done = accepted.done;
    // Nothing may have been accepted without an error, and then the window stays as it is. A
    // warning is given only when the acceptance itself failed.
    if (!done.done) {
        if (done.failed)
            warnNotAccepted(this);
        return;
    }
    QJsonObject result = done.result;

    const int side = isRed(before.nomer) ? 1 : 0;
    // The corner's sum is put together from its forms and then assigned, not added to the old
    // value, so showing a form again cannot count it twice. With 8100 for form 1 and 7950 for form
    // 2, accepting form 2 sets 16050. A form missing from the map counts as 0.
    int sum = 0;
    for (int form = 1; form <= done.form; ++form)
        sum += form == done.form ? done.formScore : before.formScore.value(form);
    cornerSum[side] = sum;
    // The screen shows the form in hundredths and the result in thousandths,
    // each rounded from the exact score.
    result.insert(Payload::tempCalc, Scoring::rounded(done.formExact, 2));
    result.insert(QStringLiteral("totalFirst"), cornerSum[0]);
    result.insert(QStringLiteral("totalSecond"), cornerSum[1]);
    if (done.athleteDone)
        result.insert(Payload::overall, Scoring::rounded(done.totalExact, 3));
    // The score is sent before showDecision further down, so the hall learns the result of the
    // last form before the winner.
    emit sendOcenSysOlimp(result);

    QLineEdit *box = formBox(before.nomer, done.form);
    box->setStyleSheet(QString());
    box->setText(Payload::scoreText(done.formScore));
    // The overall box is filled with the athlete's last form. After the first of two forms it
    // keeps the 0.0 of the reset.
    if (done.athleteDone)
        overallBox(before.nomer)->setText(Scoring::text(done.totalExact, 3));
    ui->lCurrent->setText(QStringLiteral("Принято: %1 (%2), пхумсэ %3 — %4.")
                              .arg(before.sportsmen, cornerName(before.nomer))
                              .arg(done.form)
                              .arg(Payload::scoreText(done.formScore)));
    tables->refresh(done.id);
    perfTimer->stop();
    screen->stopTimer();
    // After the bout's last performance its winner is known.
    if (done.athleteDone)
        showDecision(done.category, done.round, accepted.bout);
    // The round is shown again and the announcement made last, so that it stays in the status bar
    // even if the decision wrote something there.
    if (done.roundComplete) {
        showRound(done.category, done.round);
        // The protocol to sign, beside the ranking files, follows once painted.
        showRoundDone(done.category, done.round, QString());
    }
}

// The note is joined on after the numbers and the category are filled in, so a percent sign in a
// file path is not taken for a placeholder. The message stays for 30 seconds unless a newer one
// replaces it.
void SBSOlimpicWindow::showRoundDone(const QString &category, int round, const QString &protocolNote)
{
    statusBar()->showMessage(
        QStringLiteral("Круг %1 категории «%2» завершён: на вкладке «Пары» — победители и следующий круг.")
                .arg(round)
                .arg(category)
            + protocolNote,
        30000);
}

// ---------------------------------------------------------------------------
// Pairs: typed or loaded from a CSV file, added to the queue; the queue tables.

QJsonObject SBSOlimpicWindow::formChoice() const
{
    QJsonObject forms{{"kolPhumse", formCount}, {"phum1", ui->comboBoxFirstOlimpic->currentIndex()}};
    if (formCount == 2)
        forms.insert(QStringLiteral("phum2"), ui->comboBoxSecondOlimpic->currentIndex());
    return forms;
}

// Stores the bouts; the operator is told what went wrong. False: nothing stored.
void SBSOlimpicWindow::storePairs(const QStringList &blue, const QStringList &red, const QString &category,
                                  const std::function<void()> &stored, bool askByes)
{
    QStringList byes;
    for (int i = 0; i < blue.size(); ++i) {
        if (blue.at(i).trimmed().isEmpty())
            continue;
        if (i >= red.size()) {
            dialogs().information(this, QStringLiteral("Добавление"),
                                  QStringLiteral("Пара %1: у спортсмена «%2» нет соперника (строка %1 справа).")
                                      .arg(i + 1)
                                      .arg(blue.at(i).trimmed()));
            return;
        }
        if (red.at(i).trimmed().isEmpty())
            byes << blue.at(i).trimmed();
    }
    if (!byes.isEmpty() && askByes
        && !dialogs().confirm(this, QStringLiteral("Добавление"),
                              QStringLiteral("Без соперника (выступят одни и пройдут дальше): %1. Добавить?")
                                  .arg(byes.join(QStringLiteral(", ")))))
        return;
    // The names go as they were typed, blank lines included, because the matching depends on the
    // line numbers. Removing blanks from one side would give later athletes the wrong opponents.
    QJsonObject list = formChoice();
    list.insert(QStringLiteral("sport1"), blue.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("sport2"), red.join(QLatin1Char('\n')));
    list.insert(QStringLiteral("cat"), category);
    list.insert(QStringLiteral("system"), 2);
    court->request(
        this, [list](Court &c) { return c.boutDay()->addPairs(list); },
        [this, stored](bool added) {
            // On failure the stored callback is not called. Whatever the caller does on success,
            // such as clearing the typed names or reporting a loaded file, then does not happen.
            if (!added) {
                dialogs().warning(this, QStringLiteral("Добавление"),
                                  QStringLiteral("Выступления не добавлены: нет связи с базой данных!"));
                return;
            }
            tables->reload();
            loadBouts();
            if (stored)
                stored();
        });
}

void SBSOlimpicWindow::addPairs()
{
    if (ui->catEdit->text().trimmed().isEmpty()) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Категория пустая!"));
        return;
    }
    const QStringList blue = ui->sport1->toPlainText().split(QLatin1Char('\n'));
    const QStringList red = ui->sport2->toPlainText().split(QLatin1Char('\n'));
    // The boxes are emptied in the callback and not right after the call. If the secretary
    // declines the question or the database does not answer, the typed names are still there to
    // try again.
    storePairs(blue, red, ui->catEdit->text(), [this] {
        ui->sport1->clear();
        ui->sport2->clear();
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Выступление(я) добавлены!"));
    });
}

void SBSOlimpicWindow::chooseCsvFile()
{
    const QString path = CsvImport::chooseFile(this);
    if (!path.isEmpty())
        processCSVFile(path);
}

// Reads the file, parses it and stores the pairs under the category typed in the window. The
// category is checked after parsing, so a file with nothing in it ends with a log entry and not
// with a question about the category.
void SBSOlimpicWindow::processCSVFile(const QString &path)
{
    QStringList lines;
    if (!CsvImport::readLines(this, path, &lines))
        return;
    qWarning() << "Начало обработки файла...";
    const Bout::PairList pairs = Bout::parsePairs(lines);
    if (pairs.blue.isEmpty() && pairs.notes.isEmpty()) {
        qWarning() << "В файле нет пар.";
        return;
    }
    if (ui->catEdit->text().trimmed().isEmpty()) {
        dialogs().information(this, QStringLiteral("Добавление"), QStringLiteral("Категория пустая!"));
        return;
    }
    QString summary = QStringLiteral("Добавлено пар: %1.").arg(pairs.blue.size());
    if (!pairs.notes.isEmpty())
        summary += QStringLiteral("\n\n") + pairs.notes.join(QLatin1Char('\n'));
    // The summary is captured by value because it is shown after the pairs are stored, when this
    // function may have returned. A file that gave notes but no pairs stores nothing, and its
    // report, with 0 pairs, comes at once.
    auto report = [this, summary] { dialogs().information(this, QStringLiteral("Загрузка CSV"), summary); };
    if (pairs.blue.isEmpty())
        report();
    else
        storePairs(pairs.blue, pairs.red, ui->catEdit->text(), report);
}

void SBSOlimpicWindow::deleteAll()
{
    // The %1 is passed unfilled: it is a place in the question for the tables object, which
    // carries out the deletion. The bouts are loaded again through the callback it is given.
    tables->deleteAll(this, QStringLiteral("Удалить все выступления всех категорий (%1)? Это нельзя отменить."),
                      [this] { loadBouts(); });
}

// Goes in three steps: ask whether the performance is running, ask the operator, then withdraw.
// The running check comes first so that nobody confirms a removal that would be refused.
void SBSOlimpicWindow::deleteSelected()
{
    const int id = tables->selectedWaiting(this, QStringLiteral("выступление"));
    if (id == 0)
        return;
    // The name is taken from the selected row before the request, while the row still matches the
    // id. By the time the answer arrives the selection may have moved, and the question would name
    // another athlete.
    const QString athlete = activeView->model()->index(activeView->currentIndex().row(), 6).data().toString();
    court->request(
        this, [id](Court &c) { return c.performanceRun()->performanceRunning(id); },
        [this, id, athlete](bool running) {
            if (running) {
                dialogs().information(this, QStringLiteral("Удаление"),
                                      QStringLiteral("Идёт выступление: сначала остановите его."));
                return;
            }
            if (!dialogs().confirm(
                    this, QStringLiteral("Удаление"),
                    QStringLiteral("Снять спортсмена «%1» с пары (все его ожидающие пхумсэ)?").arg(athlete)))
                return;
            court->request(
                this, [id](Court &c) { c.boutDay()->withdrawWaiting(id); },
                [this] {
                    tables->reload();
                    loadBouts();
                });
        });
}

// ---------------------------------------------------------------------------
// The bouts of a round: results, winners, the referee's decision of a tie,
// the next round from the winners, and the ranking files.

namespace {
// The order is that of the header labels in showRoundResult. Columns stands last, so its value, 6,
// is the number of columns; a new column goes before it and needs a label at the same place.
enum Column { BoutNo, BlueName, BlueScore, RedName, RedScore, Winner, Columns };
} // namespace

// With nothing selected the category is empty and the round 0. showRound does not find such a
// round in the box and falls back to the first one on offer, which makes this also the way to fill
// the window at the start.
void SBSOlimpicWindow::loadBouts()
{
    const QString category = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("category")).toString();
    const int round = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("round")).toInt();
    showRound(category, round);
}

// Shows one round in two steps: the request finds the round and its results, and the answer fills
// the box and the table. It is the common path for every change that can affect the bouts.
void SBSOlimpicWindow::showRound(const QString &category, int round)
{
    // The rounds on offer are read again only when they may have changed.
    bool listed = false;
    for (int i = 0; i < ui->boutRound->count() && !listed && !roundsStale; ++i) {
        const QJsonObject r = ui->boutRound->itemData(i).toJsonObject();
        listed = r.value(QStringLiteral("category")).toString() == category
                 && r.value(QStringLiteral("round")).toInt() == round;
    }
    // The flag is lowered before the request is made and not when it is answered. A reload that
    // happens in between raises it again, and the next call reads the list once more.
    roundsStale = false;
    court->request(
        this,
        [listed, category, round](Court &c) {
            // The round asked for, or the first on offer when it is not listed.
            QPair<std::optional<QJsonArray>, QPair<QString, BoutDay::RoundResult>> found;
            QString shownCategory = category;
            int shownRound = round;
            // The list is left empty in the answer when the box already has the round, which tells
            // showRoundList to keep its entries. Otherwise it is read, and if the round is not in
            // it, the first is taken: asked for A round 3 with A 1, A 2 and B 1 on offer, A round
            // 1 is shown.
            if (!listed) {
                found.first = c.boutDay()->rounds();
                bool there = false;
                for (const QJsonValue &v : *found.first)
                    there = there
                            || (v.toObject().value(QStringLiteral("category")).toString() == category
                                && v.toObject().value(QStringLiteral("round")).toInt() == round);
                if (!there) {
                    const QJsonObject first = found.first->isEmpty() ? QJsonObject() : found.first->at(0).toObject();
                    shownCategory = first.value(QStringLiteral("category")).toString();
                    shownRound = first.value(QStringLiteral("round")).toInt();
                }
            }
            found.second.first = shownCategory;
            // With no rounds at all the category is empty and the result stays a default one. The
            // table is then emptied and the export and protocol buttons are disabled.
            if (!shownCategory.isEmpty())
                found.second.second = c.boutDay()->roundResult(shownCategory, shownRound);
            return found;
        },
        [this, category, round](const QPair<std::optional<QJsonArray>, QPair<QString, BoutDay::RoundResult>> &found) {
            showRoundList(found.first, category, round);
            showRoundResult(found.second.first, found.second.second);
        });
}

// Receives the round asked for, not the one the request fell back to. An unknown round selects
// index 0, which is the same first round whose results are shown, so the box and the table agree.
void SBSOlimpicWindow::showRoundList(const std::optional<QJsonArray> &rounds, const QString &category, int round)
{
    // The rounds on offer, with the one asked for selected (or the first).
    ui->boutRound->blockSignals(true);
    int selected = -1;
    for (int i = 0; i < ui->boutRound->count() && selected < 0 && !rounds; ++i) {
        const QJsonObject r = ui->boutRound->itemData(i).toJsonObject();
        if (r.value(QStringLiteral("category")).toString() == category
            && r.value(QStringLiteral("round")).toInt() == round)
            selected = i;
    }
    if (rounds) {
        selected = 0;
        ui->boutRound->clear();
        for (const QJsonValue &v : *rounds) {
            const QJsonObject r = v.toObject();
            const QString c = r.value(QStringLiteral("category")).toString();
            const int n = r.value(QStringLiteral("round")).toInt();
            // The count is read before the item is added and is therefore the index the item will
            // get: with two entries present it is 2, the third place.
            if (c == category && n == round)
                selected = ui->boutRound->count();
            ui->boutRound->addItem(QStringLiteral("%1 — круг %2").arg(c).arg(n), QVariant::fromValue(r));
        }
    }
    // An empty list needs -1, as there is no entry to select. Otherwise a search without a match,
    // which leaves -1, is raised to 0.
    ui->boutRound->setCurrentIndex(ui->boutRound->count() ? qMax(0, selected) : -1);
    ui->boutRound->blockSignals(false);
}

// Rebuilds the table from nothing each time, then sets the buttons and the note from the same
// result. Nothing is remembered between calls except what the cells carry.
void SBSOlimpicWindow::showRoundResult(const QString &category, const BoutDay::RoundResult &decided)
{
    const QString &cat = category;

    QTableWidget *table = ui->boutTable;
    table->clear();
    table->setColumnCount(Columns);
    table->setHorizontalHeaderLabels({QStringLiteral("Пара"), QStringLiteral("Синий угол"), QStringLiteral("Балл"),
                                      QStringLiteral("Красный угол"), QStringLiteral("Балл"),
                                      QStringLiteral("Победитель")});
    table->setRowCount(decided.bouts.size());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < decided.bouts.size(); ++row) {
        const BoutDay::BoutResult &b = decided.bouts.at(row);
        // Each cell carries the bout as JSON and whether its scores were equal. refereeDecision
        // and correctSelected read the bout back from the first cell of the row, so they work on
        // the bout that was shown and need no list kept beside the table.
        auto cell = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setData(Qt::UserRole, QJsonDocument(b.row).toJson(QJsonDocument::Compact));
            item->setData(Qt::UserRole + 1, b.tiedOnScores);
            table->setItem(row, column, item);
            return item;
        };
        cell(BoutNo, QString::number(b.number));
        auto named = [](const QString &name, const Bout::Corner &c) {
            return c.status.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, AthleteStatus::caption(c.status));
        };
        cell(BlueName, named(b.blueName, b.blue));
        cell(BlueScore, b.blue.done ? Scoring::text(b.blue.total, 3) : QStringLiteral("—"));
        cell(RedName, b.red.present ? named(b.redName, b.red) : QStringLiteral("без соперника"));
        cell(RedScore, b.red.done ? Scoring::text(b.red.total, 3) : QStringLiteral("—"));
        // For a tie or when both are out the name is replaced by an explanation. The remarks are
        // then added to it: a win without the opponent's performance, or a tie the referee has
        // settled, which is known by equal scores together with a result that is no longer a tie.
        QString winner = b.winner();
        if (b.result == Bout::Result::Tie)
            winner = QStringLiteral("Равный счёт: решение рефери");
        else if (b.result == Bout::Result::Neither)
            winner = QStringLiteral("Оба выбыли: победителя нет");
        if (!b.walkoverStatus().isEmpty())
            winner += QStringLiteral(" (без выступления соперника)");
        if (b.result != Bout::Result::Undecided && b.result != Bout::Result::Tie && b.tiedOnScores)
            winner += QStringLiteral(" (решение рефери)");
        QTableWidgetItem *w = cell(Winner, winner);
        if (b.result == Bout::Result::Tie)
            w->setForeground(Qt::red);
        QFont bold = table->font();
        bold.setBold(true);
        if (b.result == Bout::Result::Blue)
            table->item(row, BlueName)->setFont(bold);
        if (b.result == Bout::Result::Red)
            table->item(row, RedName)->setFont(bold);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    ui->btnNextRoundOlimp->setEnabled(decided.nextRoundDue());
    ui->btnExportOlimp->setEnabled(!cat.isEmpty());
    ui->btnProtocolOlimp->setEnabled(!cat.isEmpty());
    // The referee's buttons stay closed until a row is chosen; the handler below opens them. A
    // rebuilt table must not inherit them open from a row that is gone.
    ui->btnRefereeBlue->setEnabled(false);
    ui->btnRefereeRed->setEnabled(false);
    // A finished category is tested first, so its winner is named and no further round is
    // suggested. An existing next round comes before the invitation to make one for the same
    // reason.
    if (decided.finished())
        ui->lBoutNote->setText(QStringLiteral("Категория завершена: победитель — %1.").arg(decided.winners.first()));
    else if (decided.allDecided && decided.nextRoundMade)
        ui->lBoutNote->setText(QStringLiteral("Следующий круг уже составлен."));
    else if (decided.allDecided)
        ui->lBoutNote->setText(QStringLiteral("Все пары решены: можно составить следующий круг."));
    else
        ui->lBoutNote->clear();
    // The table is filled again after each change, and connecting a lambda each time would leave
    // one more handler behind. The old ones are removed first, so exactly one remains.
    disconnect(table, &QTableWidget::currentCellChanged, this, nullptr);
    connect(table, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem *item = ui->boutTable->item(row, BoutNo);
        // The test is for equal scores, not for an open tie. A bout the referee has already
        // decided keeps the mark, so its decision can still be given again.
        const bool tie = item && item->data(Qt::UserRole + 1).toBool();
        ui->btnRefereeBlue->setEnabled(tie);
        ui->btnRefereeRed->setEnabled(tie);
    });
}

// Announces how a bout ended, at the acceptance, after the referee's decision and after a change
// of an athlete's status. A bout without a number or still undecided announces nothing, for
// example when blue has finished and red has not performed, but the table is refreshed in each
// case.
void SBSOlimpicWindow::showDecision(const QString &category, int round, const BoutDay::BoutResult &b)
{
    const int number = b.number;
    if (number > 0 && b.result != Bout::Result::Undecided) {
        // The screen is told the winner as a number: 1 for blue, 2 for red and 0 when there is
        // none, which covers both a tie and two athletes out.
        int winner = 0;
        QString text;
        if (b.result == Bout::Result::Blue) {
            winner = 1;
            text = QStringLiteral("Пара %1: победа синего угла — %2.").arg(number).arg(b.blueName);
        } else if (b.result == Bout::Result::Red) {
            winner = 2;
            text = QStringLiteral("Пара %1: победа красного угла — %2.").arg(number).arg(b.redName);
        } else if (b.result == Bout::Result::Neither) {
            text = QStringLiteral("Пара %1: оба спортсмена выбыли, победителя нет.").arg(number);
        } else {
            text = QStringLiteral("Пара %1: равный счёт. Решение за рефери (вкладка «Пары»).").arg(number);
        }
        const bool walkover = !b.blue.status.isEmpty() || !b.red.status.isEmpty();
        // With no winner this gives blue's status, but it is not used then: the added sentence
        // needs a winner, and the screen gets a separate text for two athletes out.
        const QString loserStatus = winner == 1 ? b.red.status : b.blue.status;
        if (walkover && winner != 0)
            text += QStringLiteral(" Без выступления соперника (%1).").arg(AthleteStatus::caption(loserStatus));
        // The corners and the screen show one bout: a decision of another
        // bout (a tie settled later) must not land under its athletes. A
        // walkover between performances takes the screen: its bout is never
        // performed.
        const QString thisBout = QStringLiteral("%1/%2/%3").arg(category).arg(round).arg(number);
        // A running performance keeps the screen and the corners, and a walkover of another bout
        // then goes to the status bar. If red of bout 4 drops out between performances, the view
        // is reset, bout 4 becomes the one on show and blue is named the winner.
        const bool takeScreen = walkover && !runNow.running();
        if (takeScreen) {
            // The empty pair makes the reset label red as having no opponent. Both names are
            // written right after it, and shownBout is set before it is compared below, so the
            // text lands under the right athletes.
            resetBoutView(QString()); // the names follow
            shownBout = thisBout;
            ui->lBlueName->setText(QStringLiteral("Синий угол — ") + b.blueName);
            ui->lRedName->setText(QStringLiteral("Красный угол — ") + b.redName);
        }
        if (thisBout == shownBout)
            ui->lWinner->setText(text);
        else
            statusBar()->showMessage(QStringLiteral("%1, круг %2. ").arg(category).arg(round) + text, 30000);
        // The decision is sent also for a bout that is not on show here. Category, round and bout
        // number go with it, so the receiver can tell which bout is meant.
        QJsonObject decision{
            {"winner", winner}, {Payload::kategoria, category}, {Payload::krugNomer, round}, {"bout", number}};
        // A walkover is shown with its pair: that bout may never have been on the screen.
        if (takeScreen) {
            // The screen names the pair and the winner already: the hall reads why.
            decision.insert(
                QStringLiteral("walkover"),
                winner == 0
                    ? QStringLiteral("Оба спортсмена выбыли: победителя нет")
                    : QStringLiteral("Победа без выступления соперника (%1)").arg(AthleteStatus::caption(loserStatus)));
            decision.insert(QStringLiteral("blueName"), b.blueName);
            decision.insert(QStringLiteral("redName"), b.redName);
        }
        emit sendDecisionOlimp(decision);
    }
    showRound(category, round);
}

// An empty path means that no protocol was written now, and nothing is said. Asked for by the
// button, the same empty path is an error, which protocolWritten reports.
void SBSOlimpicWindow::showProtocolWritten(const QString &protocol)
{
    if (!protocol.isEmpty())
        statusBar()->showMessage(QStringLiteral("Протокол записан: ") + protocol, 30000);
}

// Without a selected row the table returns no item and nothing happens. Category, round and bout
// are read before the question and passed by value, so the decision is stored for the bout named
// in it even if the table changes meanwhile.
void SBSOlimpicWindow::refereeDecision(bool blueWins)
{
    const QTableWidgetItem *item = ui->boutTable->item(ui->boutTable->currentRow(), BoutNo);
    if (!item)
        return;
    const QJsonObject b = QJsonDocument::fromJson(item->data(Qt::UserRole).toByteArray()).object();
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    const int bout = b.value(QStringLiteral("bout")).toInt();
    const QString name = Bout::name(b, blueWins ? "blue" : "red");
    if (!dialogs().confirm(this, QStringLiteral("Решение рефери"),
                           QStringLiteral("Пара %1: победа %2 — %3?")
                               .arg(bout)
                               .arg(blueWins ? QStringLiteral("синего угла") : QStringLiteral("красного угла"))
                               .arg(name)))
        return;
    court->request(
        this,
        [category, round, bout, blueWins](Court &c) {
            return c.boutDay()->decideByReferee(category, round, bout, blueWins);
        },
        [this, category, round](const BoutDay::Decided &decided) {
            if (!decided.stored) {
                dialogs().warning(this, QStringLiteral("Решение рефери"),
                                  QStringLiteral("Решение не сохранено: нет связи с базой данных!"));
                return;
            }
            // The protocol's message comes after the decision, because both can use the status bar
            // and the later one stays. athleteStatusChanged keeps the same order.
            showDecision(category, round, decided.bout);
            showProtocolWritten(decided.protocol);
        });
}

// An athlete's new status can end a bout that was never performed. The queue is reloaded first, as
// its reloaded signal marks the rounds as out of date, and the bout is then announced like any
// other.
void SBSOlimpicWindow::athleteStatusChanged(const QJsonObject &change, const BoutDay::BoutResult &bout,
                                            const QString &protocol)
{
    tables->reload();
    showDecision(change.value(QStringLiteral("category")).toString(), change.value(QStringLiteral("round")).toInt(),
                 bout);
    showProtocolWritten(protocol);
}

bool SBSOlimpicWindow::chooseFolderOnce()
{
    // The folder is asked for the first time a file is written, then kept.
    if (settings.directoryString().isEmpty())
        settings.directory(dialogs().getExistingDirectory(nullptr, QStringLiteral("Папка для файлов ранжирования"),
                                                          QString(), QFileDialog::ShowDirsOnly));
    // A cancelled dialog gives an empty folder, which is stored and makes this return false. The
    // callers then write nothing, and the next attempt asks again.
    return !settings.directoryString().isEmpty();
}

// Writes the protocol of the round selected in the box. The folder is settled before the request,
// since the writing takes no question of its own from here.
void SBSOlimpicWindow::protocolOnDemand()
{
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        return;
    if (!chooseFolderOnce())
        return;
    court->request(
        this,
        [category, round = shown.value(QStringLiteral("round")).toInt()](Court &c) {
            return c.boutDay()->writeProtocol(category, round);
        },
        [this](const QString &path) { protocolWritten(path); });
}

void SBSOlimpicWindow::protocolWritten(const QString &path)
{
    if (path.isEmpty())
        dialogs().warning(this, QStringLiteral("Протокол"), QStringLiteral("Файл не записан: проверьте папку."));
    else
        statusBar()->showMessage(QStringLiteral("Записано: ") + path, 30000);
}

// Corrects an accepted result of the athlete whose name or score is selected. The column tells the
// corner, so the number and the winner columns are answered with a hint.
void SBSOlimpicWindow::correctSelected()
{
    const QString title = QStringLiteral("Исправление результата");
    const int row = ui->boutTable->currentRow();
    const int column = ui->boutTable->currentColumn();
    const QTableWidgetItem *item = ui->boutTable->item(row, BoutNo);
    const bool blue = column == BlueName || column == BlueScore;
    const bool red = column == RedName || column == RedScore;
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    if (!item || (!blue && !red)) {
        dialogs().information(this, title,
                              QStringLiteral("Выберите в таблице пар спортсмена: щёлкните его имя или балл."));
        return;
    }
    const QJsonObject bout = QJsonDocument::fromJson(item->data(Qt::UserRole).toByteArray()).object();
    // A corner without an athlete has no start number and reads as 0. The request then does not
    // look for a performance, and the operator is told that there is no accepted result.
    const int nomer
        = bout.value(QLatin1String(blue ? "blue" : "red")).toObject().value(QStringLiteral("nomer")).toInt();
    court->request(
        this,
        [category, round, nomer](Court &c) {
            return nomer > 0 ? c.boutDay()->rankedPerformance(category, round, nomer) : 0;
        },
        [this, title, category, round](int id) {
            if (id == 0) {
                dialogs().information(this, title, QStringLiteral("У этого спортсмена ещё нет принятого результата."));
                return;
            }
            correctResult(
                this, court, [](Court &c) { return c.boutDay()->corrections(); }, id,
                [this, title, category, round](const ResultCorrection::Outcome &done) {
                    // A correction that was not stored may come with a reason, which is shown.
                    // Without one the window says nothing and stays as it was.
                    if (!done.stored) {
                        if (!done.refused.isEmpty())
                            dialogs().warning(this, title, done.refused);
                        return;
                    }
                    QString said = QStringLiteral("Исправление записано (изменений: %1).").arg(done.changes);
                    if (!done.protocols.isEmpty())
                        said
                            += QStringLiteral(" Протокол записан заново: ") + done.protocols.join(QStringLiteral(", "));
                    statusBar()->showMessage(said, 30000);
                    // If the next round was made up again, its performances in the queue are
                    // others than before, so the tables are reloaded. The corrected round is then
                    // shown, and what happened to the next round is reported last, over an
                    // up-to-date table.
                    if (done.next == ResultCorrection::NextRound::Rebuilt)
                        loadPerfomance(nullptr, nullptr);
                    showRound(category, round);
                    reportNextRound(this, done);
                });
        });
}

// Only fetches the pairs the winners would form; nothing is stored until offerNextRound has been
// confirmed.
void SBSOlimpicWindow::buildNextRound()
{
    const QJsonObject shown = ui->boutRound->currentData().toJsonObject();
    const QString category = shown.value(QStringLiteral("category")).toString();
    const int round = shown.value(QStringLiteral("round")).toInt();
    court->request(
        this, [category, round](Court &c) { return c.boutDay()->nextPairs(category, round); },
        [this, category, round](const QList<QPair<QString, QString>> &pairs) {
            if (!pairs.isEmpty()) // else not every bout is decided
                offerNextRound(category, round, pairs);
        });
}

void SBSOlimpicWindow::offerNextRound(const QString &category, int round, const QList<QPair<QString, QString>> &pairs)
{
    // An empty second name is an athlete who has no opponent and goes through alone. The list says
    // so in words, so the operator sees it before agreeing.
    QStringList listing;
    for (int i = 0; i < pairs.size(); ++i) {
        listing << (pairs.at(i).second.isEmpty()
                        ? QStringLiteral("%1. %2 — без соперника: выступает один и проходит дальше")
                              .arg(i + 1)
                              .arg(pairs.at(i).first)
                        : QStringLiteral("%1. %2 — %3").arg(i + 1).arg(pairs.at(i).first, pairs.at(i).second));
    }
    QString forms = ui->comboBoxFirstOlimpic->currentText();
    if (formCount == 2)
        forms += QStringLiteral(", ") + ui->comboBoxSecondOlimpic->currentText();
    if (!dialogs().confirm(this, QStringLiteral("Следующий круг"),
                           QStringLiteral("Круг %1 категории «%2», пхумсэ: %3.\n\n%4\n\nДобавить эти пары?")
                               .arg(round + 1)
                               .arg(category, forms, listing.join(QLatin1Char('\n')))))
        return;
    // The pairs on view are not sent back: the court gets the category, the round just finished
    // and the forms, and makes the pairs itself. The forms are read after the confirmation and
    // passed by value.
    court->request(
        this,
        [category, round, forms = formChoice()](Court &c) { return c.boutDay()->addNextRound(category, round, forms); },
        [this, category, round](BoutDay::NextRound added) {
            switch (added) {
            case BoutDay::NextRound::Added:
                break;
            case BoutDay::NextRound::NoDatabase:
                dialogs().warning(this, QStringLiteral("Добавление"),
                                  QStringLiteral("Выступления не добавлены: нет связи с базой данных!"));
                return;
            // The round may have changed while the question was open: a bout is open again, or the
            // next round has been made elsewhere. Nothing was added then, and loading the bouts
            // shows how things stand.
            case BoutDay::NextRound::Undecided:
            case BoutDay::NextRound::AlreadyMade:
                loadBouts();
                return;
            }
            tables->reload();
            // The new round is not in the box yet, so showRound reads the list again and finds it
            // there. After round 1 this selects round 2.
            showRound(category, round + 1);
            statusBar()->showMessage(
                QStringLiteral("Круг %1 категории «%2» добавлен в очередь.").arg(round + 1).arg(category), 30000);
        });
}

// Exports the whole category with its rounds, not just the round selected. The folder is settled
// first, and the function handed to showCategory reads it from the settings when called.
void SBSOlimpicWindow::exportRanking()
{
    const QString category = ui->boutRound->currentData().toJsonObject().value(QStringLiteral("category")).toString();
    if (category.isEmpty())
        return;
    if (!chooseFolderOnce())
        return;
    court->request(
        this, [category](Court &c) { return c.rankings()->categoryRounds(category); },
        [this, category](const std::optional<QList<Rankings::Round>> &rounds) {
            RankingTabs tabs;
            const RankingTabs::Shown written
                = tabs.showCategory(category, rounds, [this] { return settings.directoryString(); });
            RankingTabs::report(this, written, statusBar());
        });
}
