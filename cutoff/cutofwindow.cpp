/*
 * Runs the console from which an operator enters athletes, conducts a performance, accepts its
 * grades and views the rankings. The run object holds the performance state; its signals, wired in
 * connectRun, update the judge panel, the grade grid and the audience screen, while button
 * handlers pass the operator's actions back to it. An optional countdown presses on by itself:
 * autoAction is 1 when its end accepts the grades, 2 when it starts the next performance and 0
 * when it does nothing. Accepted performances feed the ranking tabs, and the round shown there
 * decides where the next entry list goes.
 */
#include "cutoff/cutofwindow.h"

#include "console/countdown.h"
#include "console/gradegrid.h"
#include "console/judgepanel.h"
#include "console/nextround.h"
#include "console/operatordialogs.h"
#include "cutoff/athletecsv.h"
#include "cutoff/performancerun.h"
#include "cutoff/rankingexport.h"
#include "cutoff/scoring.h"
#include "db/mytablemodel.h"
#include "db/sqlrequest.h"
#include "screens/ekran_ocen.h"
#include "screens/payloads.h"
#include "screens/screenhelpers.h"
#include "ui_cutofwindow.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QStyledItemDelegate>
#include <QTextStream>

namespace {
// Given to both queue models in loadPerfomance, so the waiting and the full table show the same
// columns in the same order.
const QList<int> performanceColumns{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9};

// The header and the cells of a ranking table, as the CSV file holds them.
QList<QStringList> tableRows(const QTableWidget *table)
{
    QList<QStringList> rows;
    QStringList header;
    // Each column must already have a header item, because its text is read without a check.
    // on_tableCategory_itemClicked sets the labels before it calls this.
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    rows << header;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        // A cell that was never set has no item; it becomes an empty string, so each row keeps as
        // many fields as the header.
        for (int c = 0; c < table->columnCount(); ++c)
            row << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << row;
    }
    return rows;
}

// Grey marks a score that has been worked out. It replaces the red that startPerfomance gives the
// totals when a first form begins.
void showScore(QLineEdit *box, int thousandths)
{
    box->setStyleSheet(QStringLiteral("color: grey"));
    box->setText(Payload::scoreText(thousandths));
}
} // namespace

CutOfWindow::CutOfWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::CutOfWindow)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("CutOfWindow"));
    formsModel = new MyTableModel(this);
    activeView = new QTableView(this);
    allView = new QTableView(this);
    activeModel = new MyTableModel(this);
    allModel = new MyTableModel(this);
    sql = new SqlRequest;
    run = new ZAVO::PerformanceRun(this);

    // The models must exist by now, since this call fills them and attaches them to the views.
    // loadWidget in turn needs sql for the category list.
    loadPerfomance(activeView, allView);
    loadWidget();

    // Created without a parent, so it is a window of its own that can go on another monitor, and
    // the destructor has to delete it.
    ekran = new ekran_ocen;
    // These connections go by text and are matched at run time. Renaming a signal or slot, or
    // changing its parameters, still compiles but leaves the screen without that message.
    connect(this, SIGNAL(setSizeEkran(QJsonObject)), ekran, SLOT(setSize(QJsonObject)));
    connect(this, SIGNAL(setBackgroundEkran(int)), ekran, SLOT(setBackground(int)));
    connect(this, SIGNAL(sendDataSys(QJsonObject)), ekran, SLOT(recieveDataSys(QJsonObject)));
    connect(this, SIGNAL(sendJudgesOcen(QJsonObject)), ekran, SLOT(showJudgesOcen(QJsonObject)));
    connect(this, SIGNAL(predEkranOcenki(QJsonObject)), ekran, SLOT(predVivodOcenki(QJsonObject)));
    connect(this, SIGNAL(predEkranTotal(QJsonObject)), ekran, SLOT(predVivodTotal(QJsonObject)));
    connect(this, SIGNAL(sendOcenSys(QJsonObject)), ekran, SLOT(recieveOcenSys(QJsonObject)));
    connect(this, SIGNAL(readRange()), ekran, SLOT(range()));
    // The timer buttons drive two sets of countdowns: the screen's through these slots, and the
    // console's own through the handlers in connectTimers. A change to one set does not reach the
    // other.
    connect(ui->btnStartTimer, SIGNAL(clicked()), ekran, SLOT(startTimer()));
    connect(ui->btnStopTimer, SIGNAL(clicked()), ekran, SLOT(stopTimer()));
    connect(ui->btnStartRelax, SIGNAL(clicked()), ekran, SLOT(startRelax()));
    connect(ui->btnStopRelax, SIGNAL(clicked()), ekran, SLOT(stopRelax()));

    formsModel->loadPhumsesTraditional();
    ui->comboBoxFirst->setModel(formsModel);
    ui->comboBoxSecond->setModel(formsModel);
    ui->comboBoxSecond->hide();

    connect(ui->phum1, &QRadioButton::clicked, this, &CutOfWindow::clickCBPhumseFirst);
    connect(ui->phum2, &QRadioButton::clicked, this, &CutOfWindow::clickCBPhumseSecond);
    connect(ui->OK, &QPushButton::clicked, this, &CutOfWindow::addPerformances);
    connect(ui->delPerfomance, &QPushButton::clicked, this, [this] {
        sql->delAllPerfomance();
        loadPerfomance(activeView, allView);
    });
    connect(ui->btnLoadCSV, &QPushButton::clicked, this, &CutOfWindow::chooseCsvFile);
    connect(ui->upd, &QPushButton::clicked, this, [this] { loadPerfomance(activeView, allView); });
    connect(ui->start, &QPushButton::clicked, this, [this] { startPerfomance(activeView, allView); });
    connect(ui->stopBtn, &QPushButton::clicked, this, &CutOfWindow::stopPerformance);
    connect(ui->prinat, &QPushButton::clicked, this, [this] { acceptGrades(activeView, allView); });
    connect(ui->range, &QPushButton::clicked, this, &CutOfWindow::showRanking);
    connect(ui->exitBtn, &QPushButton::clicked, this, &CutOfWindow::disconnectAll);
    connect(ui->btnDirectory, &QPushButton::clicked, this, &CutOfWindow::openDirectory);
    connect(ui->btnNextKrug, &QPushButton::clicked, this, &CutOfWindow::showDialog);
    connect(ui->ekran, &QPushButton::clicked, this, [this] { ScreenHelpers::showOnAudienceMonitor(ekran); });
    connect(ui->btnApply, &QPushButton::clicked, this, &CutOfWindow::applyScreenSizes);
    connect(ui->checkBackground, &QPushButton::clicked, this,
            [this] { emit setBackgroundEkran(ui->cbColor->currentIndex()); });
    // A countdown already under way keeps counting, but its end does nothing while autoAction is
    // 0. Clearing the check box keeps startAutoTimer from beginning another.
    connect(ui->stopTimer, &QPushButton::clicked, this, [this] {
        autoAction = 0;
        ui->checkBox->setChecked(false);
    });
    connect(ui->checkBoxTest, &QCheckBox::toggled, run, &ZAVO::PerformanceRun::setTestMode);
    connect(ui->checkBoxNFC, &QCheckBox::toggled, run, &ZAVO::PerformanceRun::setNfcMode);
    connectTimers();
    connectRun();

    ui->lTimerPerfomance->hide();
    for (QPushButton *b : {ui->btnStartTimer, ui->btnStopTimer, ui->btnStartRelax, ui->btnStopRelax})
        b->setEnabled(false);
    ui->btnStartRelax->hide();
    ui->btnStopRelax->hide();
    // Comes last because it needs the panel made in loadWidget. It gives the buttons their idle
    // state before any signal from the run arrives.
    applyRunState();
}

CutOfWindow::~CutOfWindow()
{
    // The screen and sql have no parent that would delete them. The models, views and timers are
    // children of this window and go with it.
    delete ekran;
    delete sql;
    delete ui;
}

int CutOfWindow::judges() const
{
    // The configured number is held to 0 to 7: a setting of 9 gives 7 and one of -1 gives 0. Judge
    // numbers run from 1 to this value, and the panel and grid are sized by it once, in
    // loadWidget.
    return qBound(0, settings.ksudInt(), 7);
}

const ZAVO::PerformanceData &CutOfWindow::performance() const
{
    return run->data();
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
    perfTimer = new Countdown(this);
    relaxTimer = new Countdown(this);
    connect(autoTimer, &Countdown::changed, this,
            [this](int seconds) { ui->lAutoTimer->setText(QString::number(seconds)); });
    // The action is looked up when the countdown ends, not when it starts. Setting autoAction to 0
    // in the meantime is therefore enough to cancel it.
    connect(autoTimer, &Countdown::finished, this, [this] {
        if (autoAction == 1)
            acceptGrades(activeView, allView);
        else if (autoAction == 2)
            startPerfomance(activeView, allView);
    });
    connect(perfTimer, &Countdown::changed, ui->lTimerPerfomance, [this](int, const QString &text) {
        ui->lTimerPerfomance->setText(text);
    });
    connect(relaxTimer, &Countdown::changed, ui->lTimerRelax, [this](int, const QString &text) {
        ui->lTimerRelax->setText(text);
    });
    // The rest ending also ends a performance countdown still running.
    connect(relaxTimer, &Countdown::finished, perfTimer, &Countdown::stop);

    // The timer buttons form a chain: starting the performance enables its stop, stopping it
    // offers the rest, and starting the rest offers the rest's stop. Each step disables its own
    // button, so a countdown is not started twice. The performance counts from 90 seconds and the
    // rest from 30.
    connect(ui->btnStartTimer, &QPushButton::clicked, this, [this] {
        ui->btnStartTimer->setEnabled(false);
        ui->btnStopTimer->setEnabled(true);
        ui->lTimerPerfomance->show();
        perfTimer->start(90);
    });
    // The countdown reaching 0 by itself does not come through here; the rest button appears only
    // when the operator presses stop.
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
        relaxTimer->start(30);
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
    // Every change of the run's state goes through applyRunState, so handlers that start or stop
    // the run need not set those buttons themselves.
    connect(run, &Run::stateChanged, this, &CutOfWindow::applyRunState);
    connect(run, &Run::startMessage, this, &CutOfWindow::startPerfomanceDevice);
    connect(run, &Run::allJudgesReady, this, &CutOfWindow::connectCountJudges);
    connect(run, &Run::gradesEcho, this, &CutOfWindow::ocenkiSelect);
    connect(run, &Run::stopMessage, this, &CutOfWindow::stopVistup);
    connect(run, &Run::cancelMessage, this, &CutOfWindow::deleteGradesJudges);
    // Passed on from signal to signal. The constructor has tied sendDataSys and sendOcenSys to the
    // audience screen, so the run reaches it without knowing of it.
    connect(run, &Run::started, this, &CutOfWindow::sendDataSys);
    connect(run, &Run::accepted, this, &CutOfWindow::sendOcenSys);
    // Once all judges are ready the assignment buttons are locked, so a stray click cannot move a
    // judge. slotShortcutCtrlJ unlocks them.
    connect(run, &Run::joinedAllReady, this, [this](const QJsonObject &join) {
        emit reconnectDevice(join);
        panel->setJudgeButtonsEnabled(false);
    });
    // lineBase is the first of the two grid rows of the form being graded, so the same handler
    // serves both forms. The grades are shown before their boxes are enabled, and then go to the
    // screen.
    connect(run, &Run::gradesRead, this, [this](const QJsonObject &grades) {
        grid->showGrades(grades, run->data().lineBase);
        grid->enableGraded(grades, run->data().lineBase);
        emit sendJudgesOcen(grades);
    });
    // The action is set before the countdown starts, so its end finds the acceptance waiting.
    // Without the check box nothing counts down and the operator accepts by hand.
    connect(run, &Run::gradesComplete, this, [this] {
        autoAction = 1;
        startAutoTimer();
    });
    connect(run, &Run::judgeCancelled, this, [this](int judge, int firstRow) {
        deletedJudge = judge;
        grid->resetJudge(firstRow, judge);
        // With a grade withdrawn the set is no longer complete, so a waiting automatic acceptance
        // is called off. A waiting automatic start, action 2, is left alone.
        if (autoAction == 1) {
            autoAction = 0;
            autoTimer->stop();
        }
    });
    // The base is 0 here instead of lineBase: these are the first form's grades, and they belong
    // in the top pair of rows even while the second form is on.
    connect(run, &Run::firstFormGrades, this, [this](const QJsonObject &grades) {
        emit predEkranOcenki(grades);
        grid->showGrades(grades, 0);
    });
    connect(run, &Run::firstFormScored, this, [this](const QJsonObject &totals, int score) {
        showScore(ui->total1, score);
        emit predEkranTotal(totals);
    });
}

// The one place where the run's state becomes the console's controls.
void CutOfWindow::applyRunState()
{
    // Start and stop are opposites, so one of them is enabled at any time. Accepting and btn03
    // need a complete set of grades, and a judge's grade can be cancelled only during a run.
    const bool running = run->isRunning();
    const bool complete = run->state() == ZAVO::PerformanceRun::GradesComplete;
    ui->start->setEnabled(!running);
    ui->stopBtn->setEnabled(running);
    ui->prinat->setEnabled(complete);
    ui->btn03->setEnabled(complete);
    panel->setDeleteButtonsEnabled(running);
}

void CutOfWindow::loadWidget()
{
    panel = new JudgePanel(judges(), ui->button_judges, ui->del_button, this);
    connect(panel, &JudgePanel::buttonClicked, this, &CutOfWindow::onButtonClicked);
    connect(panel, &JudgePanel::assignment, this, &CutOfWindow::connectDevice);
    // The order of the layouts fixes the grid's row numbers: 0 and 1 are accuracy and presentation
    // of the first form, 2 and 3 those of the second. Code that uses lineBase or computes a pair
    // relies on it.
    grid = new GradeGrid({ui->first_accurasy, ui->first_presentation, ui->second_accurasy, ui->second_presentation},
                         judges(), QStringLiteral("grades"), this);

    ui->cbColor->addItems({QStringLiteral("Чёрный"), QStringLiteral("Белый")});
    ui->btnNextKrug->setEnabled(false);
    ui->start->setToolTip(QStringLiteral("Подключите всех судей"));
    ui->checkSpeech->hide();
    ui->checkBoxTest->show();
    ui->lTimerRelax->hide();

    const QJsonObject size = settings.objScreenSize();
    // A size missing from the settings reads as 0, which the spin box then raises to its own
    // minimum if that is higher.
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

void CutOfWindow::loadPerfomance(QTableView *active, QTableView *all)
{
    activeModel->loadActivePerformances(performanceColumns);
    allModel->loadAllPerformances(performanceColumns);
    // The view is given its model, delegate and place in the layout on the first call only. Later
    // calls just reload the model's rows, so this can be called after each change to the queue.
    if (active->model() != activeModel) {
        active->setModel(activeModel);
        active->setItemDelegate(new QStyledItemDelegate(active));
        ui->lineVitupTable->addWidget(active);
    }
    if (all->model() != allModel) {
        all->setModel(allModel);
        ui->vTableWidgetEnd->addWidget(all);
    }
    active->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    all->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void CutOfWindow::loadCategories()
{
    const QJsonObject categories = sql->categoriesRang();
    QTableWidget *table = ui->tableCategory;
    table->clear();
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({QStringLiteral("Категория")});
    table->setRowCount(categories.size());
    table->setShowGrid(true);
    table->horizontalHeader()->setStretchLastSection(true);
    // The keys count from 1 and the table rows from 0: "categories1" fills row 0 and "categories2"
    // row 1. An entry that is not an array leaves its row blank, and a click there finds no item.
    for (int i = 1; i <= categories.size(); ++i) {
        const QJsonValue entry = categories.value(QStringLiteral("categories") + QString::number(i));
        if (!entry.isArray())
            continue;
        table->setItem(i - 1, 0,
                       new QTableWidgetItem(entry.toArray().first().toObject().value("rang_category").toString()));
    }
    // Makes the empty tab area once, hidden until a category is clicked. acceptGrades also calls
    // this method, and the rankTabs test keeps a second tab widget from being added then.
    if (selectedCategory.isEmpty() && !rankTabs) {
        rankTabs = new QTabWidget(this);
        rankTabs->hide();
        ui->vRange->addWidget(rankTabs);
    }
}

void CutOfWindow::clickCBPhumseFirst()
{
    // The second box is only hidden and keeps its selection. formCount is what decides whether
    // addPerformances sends it.
    ui->comboBoxSecond->hide();
    formCount = 1;
}

void CutOfWindow::clickCBPhumseSecond()
{
    ui->comboBoxSecond->show();
    formCount = 2;
}

void CutOfWindow::startAutoTimer()
{
    if (ui->checkBox->isChecked())
        autoTimer->start(ui->spinBoxStart->value());
}

void CutOfWindow::slotShortcutCtrlJ()
{
    // Undoes the lock that connectRun sets when all judges are ready, so that a judge can be
    // reassigned during a performance.
    panel->setJudgeButtonsEnabled(true);
}

void CutOfWindow::openDirectory()
{
    settings.directory(dialogs().getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly));
}

void CutOfWindow::applyScreenSizes()
{
    // The sizes are gathered in a member object and sent as one message, so the screen gets them
    // all together, even if only one box was changed.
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

void CutOfWindow::showRanking()
{
    emit readRange();
    qWarning() << "range";
    ui->range->setEnabled(false);
    // Старт follows the run: the ranking on the screen does not end a performance.
    startAutoTimer();
}

void CutOfWindow::closeScreen()
{
    ekran->close();
}

// ---------------------------------------------------------------------------
// Athlete lists

void CutOfWindow::chooseCsvFile()
{
    const QString path = dialogs().getOpenFileName(this, QStringLiteral("Выберите CSV файл"), QDir::homePath(),
                                                   QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty()) {
        qWarning() << "Файл не выбран.";
        return;
    }
    qWarning() << "Выбран файл: " << path;
    processCSVFile(path);
}

void CutOfWindow::processCSVFile(QString path)
{
    // Cleared before the file is opened, so a failed load leaves an empty list and not the names
    // of an earlier file under the new choice.
    ui->perfomanceText->clear();
    QFile file(path);
    if (!file.exists()) {
        dialogs().critical(this, QStringLiteral("Ошибка"), QStringLiteral("Файл не существует!"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        dialogs().critical(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл!"));
        return;
    }
    // The secretaries' files are Cyrillic: read them as UTF-8.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    file.close();
    if (lines.isEmpty()) {
        dialogs().warning(this, QStringLiteral("Предупреждение"), QStringLiteral("Файл пуст!"));
        return;
    }

    // Loading only fills the entry fields. Nothing reaches the database until the operator has
    // looked them over and addPerformances runs.
    const AthleteCsv csv = AthleteCsv::parse(lines);
    if (!csv.category.isEmpty())
        ui->catEdit->setText(csv.category);
    // Splitting an empty specification still gives one empty part. A file without one therefore
    // counts as a single form, with no form selected.
    const QStringList parts = csv.specification.split(QLatin1Char(','));
    bool ok = false;
    const int first = parts.value(0).trimmed().toInt(&ok);
    // Forms are numbered from 1 in the file and from 0 in the box: "3,5" selects rows 2 and 4.
    // Text that is not a number clears the selection with -1.
    ui->comboBoxFirst->setCurrentIndex(ok ? first - 1 : -1);
    if (parts.size() == 1) {
        // Called by hand because setChecked does not emit clicked, the signal these handlers are
        // tied to. Without the call the radio button would change but formCount would not.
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
}

void CutOfWindow::addPerformances()
{
    if (ui->chTestPerfomance->isChecked()) {
        ui->catEdit->setText(QStringLiteral("Тестовая категория"));
        // The test names are appended to what the editor already holds, so a typed list is kept
        // and stored along with them.
        for (int i = 1; i <= ui->sbCountPerfomance->value(); ++i)
            ui->perfomanceText->append(QStringLiteral("Test ") + QString::number(i));
    }
    QJsonObject request{{"str", ui->perfomanceText->toPlainText()},
                        {"cat", ui->catEdit->text()},
                        {"kolPhumse", formCount},
                        {"phum1", ui->comboBoxFirst->currentIndex()}};
    if (formCount == 2)
        request.insert(QStringLiteral("phum2"), ui->comboBoxSecond->currentIndex());
    // Tested after the test names are filled in, so a test entry passes with nothing typed. An
    // empty athlete list is turned away just like an empty category.
    if (ui->catEdit->text().trimmed().isEmpty() || request.value("str").toString().isEmpty()) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }

    const QPair<int, int> counts = sql->numberRound(ui->catEdit->text(), entryRound);
    if (counts.first < 0) {
        // The database did not answer: guessing a round could misfile a whole list.
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    // An empty round restarts the entry at round 1, and two equal counts move it one round on.
    // With entryRound at 2, counts of 4 and 4 give round 3, while 2 and 4 keep the list in round
    // 2.
    if (counts.first == 0)
        entryRound = 1;
    else if (counts.first == counts.second)
        entryRound += 1;
    request.insert(QStringLiteral("krugNomerSetting"), entryRound);

    if (!sql->phumseServer(request)) {
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    // Reached only when the list is stored; after a failure the names stay in the editor for
    // another try. The category stays in both cases, ready for the next list.
    ui->perfomanceText->clear();
    ui->chTestPerfomance->setChecked(false);
    loadPerfomance(activeView, allView);
    dialogs().information(this, tr("Добавление"), tr("Выступление(я) добавлены!"));
}

// ---------------------------------------------------------------------------
// Performance run

void CutOfWindow::startPerfomance(QTableView *active, QTableView *all)
{
    // Called by the button and by the automatic countdown. The first test keeps either from
    // starting a second performance over a running one, and if the run has nothing to start the
    // controls stay as they are.
    if (run->isRunning() || !run->start())
        return;
    ui->btnStartTimer->setEnabled(true);
    // Red marks totals left from the previous athlete. It is set only at the first form, because
    // at the second one total1 already belongs to the current athlete.
    if (run->data().pokaz == 1) {
        for (QLineEdit *e : {ui->total1, ui->total2, ui->total})
            e->setStyleSheet(QStringLiteral("color:red"));
    }
    // lineBase is read after start() so that it is the new form's. The pair stays locked until
    // grades arrive, when the gradesRead handler opens the boxes that have one.
    grid->setPairEnabled(run->data().lineBase, false);
    loadPerfomance(active, all);
}

void CutOfWindow::perfomanceJudges(QJsonObject obj)
{
    // The boxes are marked first and the run is told afterwards, so the grid is up to date before
    // any signal the run sends in response.
    for (int n : ZAVO::PerformanceRun::readyJudges(obj))
        grid->setJudgeReady(run->data().lineBase, n);
    run->judgeJoined();
}

void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    if (!button || !button->group())
        return;
    // Both rows of buttons come here and are told apart by their group: 0 assigns a terminal to
    // judge n, 1 cancels that judge's grades. A group without the property also reads as 0.
    const int line = button->group()->property("lineNumber").toInt();
    const int n = button->property("value").toInt();
    if (line == 1) {
        run->cancelJudge(n);
    } else if (line == 0) {
        int socket = 0;
        // The panel supplies the socket of the chosen terminal. If it makes no assignment,
        // assignedJudge keeps its earlier value and the run is not told.
        if (!panel->assignSelected(qobject_cast<QPushButton *>(button), &socket))
            return;
        assignedJudge = n;
        // Before a start, seating the judge is enough. Once a performance is on, the terminal has
        // to be joined to it separately.
        if (run->isRunning())
            run->join(n, socket);
    }
}

void CutOfWindow::stopPerformance()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите остановить выступление?")))
        return;
    // A stopped performance must not be accepted by a countdown still running.
    autoAction = 0;
    autoTimer->stop();
    // The form number is copied before stop(), since data() is a reference into the run and may
    // change with it. It then picks the rows to unlock: form 1 gives row 0, form 2 gives row 2.
    const int form = run->data().pokaz;
    run->stop();
    grid->setPairEnabled(2 * (form - 1), true);
    loadPerfomance(activeView, allView);
}

// ---------------------------------------------------------------------------
// Grades, scores and acceptance

void CutOfWindow::readOcenki()
{
    run->readGrades();
}

void CutOfWindow::sumGrades()
{
    run->scoreForm(run->data().pokaz);
}

void CutOfWindow::readOcenkiPred()
{
    run->restoreFirstForm();
}

void CutOfWindow::sumGradesPred()
{
    run->scoreFirstForm();
}

void CutOfWindow::acceptGrades(QTableView *active, QTableView *all)
{
    // Called by the button and by the automatic countdown. The run decides whether there is
    // anything to accept; if not, the scores, the queue and the countdown are left untouched.
    const ZAVO::PerformanceRun::Acceptance done = run->accept();
    if (!done.done)
        return;
    // The overall total is shown only with a second form. After a single form just total1 is
    // filled in.
    if (done.form == 1) {
        showScore(ui->total1, done.formScore);
    } else if (done.form == 2) {
        showScore(ui->total2, done.formScore);
        showScore(ui->total, done.total);
    }
    if (done.athleteDone)
        ui->range->setEnabled(true);
    // Set before the round is examined, because the end of a round may take it back to 0 below.
    autoAction = 2;
    loadPerfomance(active, all);
    ui->btnStartTimer->setEnabled(false);
    // Auto-start pauses at the end of a category round so the ranking can be shown.
    if (done.roundComplete) {
        // Test mode leaves the action at 2, so a trial runs on from round to round without the
        // operator.
        if (!ui->checkBoxTest->isChecked())
            autoAction = 0;
        ui->range->setEnabled(true);
        loadCategories();
    }
    // The countdown starts even when the action is 0; it is then shown on the console, but its end
    // starts nothing.
    startAutoTimer();
}

// ---------------------------------------------------------------------------
// Rankings and the next round

QString CutOfWindow::gradesCell(int idPerformance, int idFirstForm)
{
    // A reader of its own: the console's grade lists belong to the running form,
    // whose totals are read again when it is accepted.
    SqlRequest reader;
    // Gives two lines for a form, accuracy above presentation, each listing the judges in the
    // order the grades were read.
    auto lines = [&reader](int id) {
        QList<int> accuracy, presentation;
        for (const QJsonValue &value : reader.ocenkiSelect(id).value(Payload::ocenki).toArray()) {
            accuracy << value.toObject().value(Payload::ocenkiT).toInt();
            presentation << value.toObject().value(Payload::ocenkiP).toInt();
        }
        return Scoring::gradeLine(accuracy) + QLatin1Char('\n') + Scoring::gradeLine(presentation);
    };
    // An id of 0 means there was no earlier form. Otherwise the cell holds the first form's two
    // lines, a blank line and then the second form's two.
    if (idFirstForm > 0)
        return lines(idFirstForm) + QStringLiteral("\n\n") + lines(idPerformance);
    return lines(idPerformance);
}

void CutOfWindow::on_tableCategory_itemClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    const QString category = item->text();
    const QJsonValue rounds = sql->krugCategory(category).value(QStringLiteral("kort"));
    // Leaves before the old tabs are removed, so a category that returns no rounds keeps the
    // previous ranking on view.
    if (!rounds.isArray())
        return;
    if (!rankTabs) {
        rankTabs = new QTabWidget(this);
        ui->vRange->addWidget(rankTabs);
    }
    // One category at a time: the tabs of the previous click go.
    while (rankTabs->count() > 0) {
        QWidget *page = rankTabs->widget(0);
        // removeTab only takes the page out of the tab widget and does not destroy it, so the
        // table has to be deleted here.
        rankTabs->removeTab(0);
        delete page;
    }
    categoryShown.clear();

    const QJsonArray list = rounds.toArray();
    static const QStringList headers{"Место", "Спортсмен", "Оценки", "Презентация", "Сумма общая", "Оценка"};
    for (int k = 1; k <= list.size(); ++k) {
        // Reset for each round, so after the loop advanceCount and lastRound both describe the
        // last round in the list. showDialog uses that pair to make up the next round.
        advanceCount = 0;
        lastRound = list.at(k - 1).toObject().value(QStringLiteral("nomer")).toInt();
        const QJsonValue ranking = sql->selectRange(category, lastRound).value(QStringLiteral("rang"));
        const int ranked = sql->countRang(category, lastRound);
        const int proposed = Scoring::advanceCount(lastRound, ranked);
        if (proposed > 0) {
            advanceCount = proposed;
            ui->btnNextKrug->setEnabled(true);
        }
        if (!ranking.isArray())
            continue;
        const QJsonArray entries = ranking.toArray();
        // Has no parent until addTab takes it over. It is destroyed by the next click on a
        // category, so rankTable must not be used beyond that.
        rankTable = new QTableWidget(entries.size(), 6);
        rankTable->setHorizontalHeaderLabels(headers);
        rankTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        rankTable->setSelectionMode(QAbstractItemView::SingleSelection);
        rankTable->setShowGrid(true);
        for (int r = 0; r < entries.size(); ++r) {
            const QJsonObject e = entries.at(r).toObject();
            // The place is simply the row's position, so it depends on the order in which the
            // ranking was returned. Athletes with equal totals still get different places.
            const QStringList cells{QString::number(r + 1), e.value("rang_athlethe").toString(),
                                    gradesCell(e.value("rang_idperfomance").toInt(),
                                               e.value("rang_idperfomance_pred").toInt()),
                                    e.value("rang_sumpres").toString(), e.value("rang_sumobsh").toString(),
                                    e.value("rang_tot").toString()};
            for (int c = 0; c < 6; ++c) {
                auto *cell = new QTableWidgetItem(cells.at(c));
                cell->setTextAlignment(Qt::AlignCenter);
                rankTable->setItem(r, c, cell);
            }
        }
        rankTable->resizeColumnsToContents();
        rankTable->resizeRowsToContents();

        if (settings.directoryString().isEmpty())
            openDirectory();
        else
            writeRankingCsv(settings.directoryString(), category, k, tableRows(rankTable));

        selectedCategory = category;
        // Set only with the last round, so a category is not marked as shown while some of its
        // tabs are still to come.
        if (k == list.size())
            categoryShown.insert(category, 1);
        rankTabs->addTab(rankTable, QStringLiteral("Круг ") + QString::number(k));
    }
    rankTabs->show();
}

void CutOfWindow::showDialog()
{
    // Works on what the last category click left in advanceCount, selectedCategory and lastRound.
    // On acceptance entries continue from that round, and addPerformances moves one further when
    // its two counts are equal. Cancelling leaves entryRound alone.
    if (NextRound::run(this, advanceCount, selectedCategory, lastRound, ui->perfomanceText, ui->catEdit, ui->OK)
        == QDialog::Accepted)
        entryRound = lastRound;
}

// ---------------------------------------------------------------------------
// Judge terminals

void CutOfWindow::connectJudges(int idDevice)
{
    const QJsonObject device = sql->deviceSelect(idDevice);
    // The name and socket are kept in members because createComboBox takes no arguments and reads
    // them from there. They must be set before it is called.
    deviceName = device.value(QStringLiteral("device_name")).toString();
    deviceSocket = device.value(QStringLiteral("device_socketConn")).toInt();
    createComboBox();
}

void CutOfWindow::createComboBox()
{
    panel->announce(deviceName, deviceSocket);
}

void CutOfWindow::judgesConnect(QJsonObject j)
{
    const int n = j.value(QStringLiteral("nomersud")).toInt();
    // This message carries the socket as text, unlike the device record in connectJudges, which
    // holds a number. A JSON number would read as 0 here.
    const int socket = j.value(QStringLiteral("device_socketConn")).toString().toInt();
    if (n < 1 || n > judges())
        return; // no judge number of this court to come back to: it stays pending
    // The terminal is seated first and then joined, so the panel already shows the judge when the
    // run responds. A terminal that comes back during a performance rejoins it this way without a
    // click.
    panel->seat(n, j.value(QStringLiteral("deviceName")).toString(), socket, !run->isRunning());
    if (run->isRunning())
        run->join(n, socket);
}

void CutOfWindow::diskonectJudges(int nomer)
{
    // Judge numbers start at 1; 0 stands for a terminal that had no judge, so there is no button
    // to reset.
    if (nomer != 0)
        panel->resetJudge(nomer, tr("Judges № "));
}

void CutOfWindow::disconnectAll()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    // The terminals are told before the panel forgets them. Declining the question above leaves
    // both as they were.
    emit exitPulti(QJsonObject{{"command", 900}});
    panel->resetAll(tr("Judges № "));
    // Every terminal goes, so none of them is pending any more.
    panel->clearPending();
}
