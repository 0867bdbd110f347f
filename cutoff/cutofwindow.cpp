#include "cutoff/cutofwindow.h"

#include "console/dialog.h"
#include "console/judgewidgets.h"
#include "console/operatordialogs.h"
#include "console/qcomboboxmodel.h"
#include "console/timeformat.h"
#include "cutoff/scoring.h"
#include "db/mytablemodel.h"
#include "db/sqlrequest.h"
#include "screens/ekran_ocen.h"
#include "screens/payloads.h"
#include "ui_cutofwindow.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QSaveFile>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextStream>
#include <QTimer>

namespace {
const QList<int> performanceColumns{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9};

QString scoreText(int thousandths)
{
    return Payload::scoreText(thousandths);
}

// A category name as part of a file name: it must not leave the chosen folder.
QString fileSafe(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        const bool bad = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += bad ? QLatin1Char('_') : c;
    }
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_") + safe;
    return safe;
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
    pendingList = new QList<QPair<int, QString>>;

    loadPerfomance(activeView, allView);
    loadWidget();

    ekran = new ekran_ocen;
    connect(this, SIGNAL(setSizeEkran(QJsonObject)), ekran, SLOT(setSize(QJsonObject)));
    connect(this, SIGNAL(setBackgroundEkran(int)), ekran, SLOT(setBackground(int)));
    connect(this, SIGNAL(sendDataSys(QJsonObject)), ekran, SLOT(recieveDataSys(QJsonObject)));
    connect(this, SIGNAL(sendJudgesOcen(QJsonObject)), ekran, SLOT(showJudgesOcen(QJsonObject)));
    connect(this, SIGNAL(predEkranOcenki(QJsonObject)), ekran, SLOT(predVivodOcenki(QJsonObject)));
    connect(this, SIGNAL(predEkranTotal(QJsonObject)), ekran, SLOT(predVivodTotal(QJsonObject)));
    connect(this, SIGNAL(sendOcenSys(QJsonObject)), ekran, SLOT(recieveOcenSys(QJsonObject)));
    connect(this, SIGNAL(readRange()), ekran, SLOT(range()));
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
    connect(ui->ekran, &QPushButton::clicked, this, &CutOfWindow::showScreen);
    connect(ui->btnApply, &QPushButton::clicked, this, &CutOfWindow::applyScreenSizes);
    connect(ui->checkBackground, &QPushButton::clicked, this,
            [this] { emit setBackgroundEkran(ui->cbColor->currentIndex()); });
    connect(ui->stopTimer, &QPushButton::clicked, this, [this] {
        autoAction = 0;
        ui->checkBox->setChecked(false);
    });
    connect(ui->btnStartTimer, &QPushButton::clicked, this, [this] {
        ui->btnStartTimer->setEnabled(false);
        ui->btnStopTimer->setEnabled(true);
        ui->lTimerPerfomance->show();
        timerSeconds = 90;
        ui->lTimerPerfomance->setText(secToMinSec(timerSeconds));
        perfTimer->start(1000);
    });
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
        timerSeconds = 30;
        ui->lTimerRelax->setText(secToMinSec(timerSeconds));
        relaxTimer->start(1000);
        ui->btnStartRelax->setEnabled(false);
        ui->btnStartRelax->hide();
    });
    connect(ui->btnStopRelax, &QPushButton::clicked, this, [this] {
        relaxTimer->stop();
        ui->btnStopRelax->hide();
        ui->btnStopRelax->setEnabled(false);
        ui->lTimerRelax->hide();
    });

    autoTimer = new QTimer(this);
    perfTimer = new QTimer(this);
    relaxTimer = new QTimer(this);
    connect(perfTimer, &QTimer::timeout, this, [this] {
        --timerSeconds;
        ui->lTimerPerfomance->setText(secToMinSec(timerSeconds));
        if (timerSeconds <= 0)
            perfTimer->stop();
    });
    connect(relaxTimer, &QTimer::timeout, this, [this] {
        --timerSeconds;
        ui->lTimerRelax->setText(secToMinSec(timerSeconds));
        if (timerSeconds <= 0) {
            perfTimer->stop();
            relaxTimer->stop();
        }
    });
    connect(autoTimer, &QTimer::timeout, this, [this] {
        --autoCountdown;
        ui->lAutoTimer->setText(QString::number(autoCountdown));
        if (autoCountdown >= 0)
            return;
        autoTimer->stop();
        if (autoAction == 1)
            acceptGrades(activeView, allView);
        else if (autoAction == 2)
            startPerfomance(activeView, allView);
    });

    ui->lTimerPerfomance->hide();
    ui->start->setEnabled(true);
    for (QPushButton *b : {ui->stopBtn, ui->btnStartTimer, ui->btnStopTimer, ui->btnStartRelax,
                           ui->btnStopRelax, ui->prinat, ui->btn03})
        b->setEnabled(false);
    ui->btnStartRelax->hide();
    ui->btnStopRelax->hide();
}

CutOfWindow::~CutOfWindow()
{
    delete ekran;
    delete sql;
    delete pendingList;
    delete ui;
}

int CutOfWindow::judges() const
{
    return qBound(0, settings.ksudInt(), 7);
}

bool CutOfWindow::running() const
{
    return !ui->start->isEnabled();
}

QPushButton *CutOfWindow::judgeButton(int judge) const
{
    return judge >= 1 && judge <= 7 ? judgeButtons[judge - 1] : nullptr;
}

QPushButton *CutOfWindow::deleteButton(int judge) const
{
    return judge >= 1 && judge <= 7 ? deleteButtons[judge - 1] : nullptr;
}

QLineEdit *CutOfWindow::gradeEdit(int line, int judge) const
{
    return line >= 0 && line < 4 && judge >= 1 && judge <= 7 ? gradeEdits[line][judge - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Construction pieces

void CutOfWindow::loadWidget()
{
    pendingTerminals = new QComboBox(this);
    pendingModel = new QComboBoxModel(this);
    pendingTerminals->setModel(pendingModel);
    ui->button_judges->addWidget(pendingTerminals);
    pendingTerminals->hide();

    judgeGroup = new QButtonGroup(this);
    judgeGroup->setProperty("lineNumber", 0);
    deleteGroup = new QButtonGroup(this);
    deleteGroup->setProperty("lineNumber", 1);
    connect(judgeGroup, SIGNAL(buttonClicked(QAbstractButton *)), this, SLOT(onButtonClicked(QAbstractButton *)));
    connect(deleteGroup, SIGNAL(buttonClicked(QAbstractButton *)), this, SLOT(onButtonClicked(QAbstractButton *)));

    QHBoxLayout *lines[4] = {ui->first_accurasy, ui->first_presentation, ui->second_accurasy,
                             ui->second_presentation};
    for (int line = 0; line < 4; ++line) {
        for (int n = 1; n <= judges(); ++n) {
            gradeEdits[line][n - 1] = JudgeWidgets::addGradeBox(lines[line]);
            if (line == 0)
                judgeButtons[n - 1] = JudgeWidgets::addJudgeButton(n, tr("Judges №"), ui->button_judges, judgeGroup);
            else if (line == 1)
                deleteButtons[n - 1] = JudgeWidgets::addDeleteButton(n, ui->del_button, deleteGroup);
        }
    }
    ui->button_judges->setEnabled(false);

    ui->cbColor->addItems({QStringLiteral("Чёрный"), QStringLiteral("Белый")});
    ui->btnNextKrug->setEnabled(false);
    ui->start->setToolTip(QStringLiteral("Подключите всех судей"));
    ui->checkSpeech->hide();
    ui->checkBoxTest->show();
    ui->lTimerRelax->hide();

    const QJsonObject size = settings.objScreenSize();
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
    for (int i = 1; i <= categories.size(); ++i) {
        const QJsonValue entry = categories.value(QStringLiteral("categories") + QString::number(i));
        if (!entry.isArray())
            continue;
        table->setItem(i - 1, 0,
                       new QTableWidgetItem(entry.toArray().first().toObject().value("rang_category").toString()));
    }
    if (selectedCategory.isEmpty() && !rankTabs) {
        rankTabs = new QTabWidget(this);
        rankTabs->hide();
        ui->vRange->addWidget(rankTabs);
    }
}

void CutOfWindow::clickCBPhumseFirst()
{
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
    if (!ui->checkBox->isChecked())
        return;
    autoCountdown = ui->spinBoxStart->value();
    ui->lAutoTimer->setText(QString::number(autoCountdown));
    autoTimer->start(1000);
}

void CutOfWindow::slotShortcutCtrlJ()
{
    for (int n = 1; n <= judges(); ++n)
        judgeButtons[n - 1]->setEnabled(true);
}

void CutOfWindow::openDirectory()
{
    settings.directory(dialogs().getExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly));
}

void CutOfWindow::showScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        ekran->show();
        return;
    }
    ekran->move(screens.at(1)->geometry().topLeft());
    ekran->showFullScreen();
}

void CutOfWindow::applyScreenSizes()
{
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
    ui->start->setEnabled(true);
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

    const AthleteCsv csv = AthleteCsv::parse(lines);
    if (!csv.category.isEmpty())
        ui->catEdit->setText(csv.category);
    const QStringList parts = csv.specification.split(QLatin1Char(','));
    bool ok = false;
    const int first = parts.value(0).trimmed().toInt(&ok);
    ui->comboBoxFirst->setCurrentIndex(ok ? first - 1 : -1);
    if (parts.size() == 1) {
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
        for (int i = 1; i <= ui->sbCountPerfomance->value(); ++i)
            ui->perfomanceText->append(QStringLiteral("Test ") + QString::number(i));
    }
    QJsonObject request{{"str", ui->perfomanceText->toPlainText()},
                        {"cat", ui->catEdit->text()},
                        {"kolPhumse", formCount},
                        {"phum1", ui->comboBoxFirst->currentIndex()}};
    if (formCount == 2)
        request.insert(QStringLiteral("phum2"), ui->comboBoxSecond->currentIndex());
    if (ui->catEdit->text().trimmed().isEmpty() || request.value("str").toString().isEmpty()) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }

    const QPair<int, int> counts = sql->numberRound(ui->catEdit->text(), perf.krugNomer);
    if (counts.first < 0) {
        // The database did not answer: guessing a round could misfile a whole list.
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    if (counts.first == 0)
        perf.krugNomer = 1;
    else if (counts.first == counts.second)
        perf.krugNomer += 1;
    request.insert(QStringLiteral("krugNomerSetting"), perf.krugNomer);

    if (!sql->phumseServer(request)) {
        dialogs().warning(this, tr("Добавление"), tr("Выступления не добавлены: нет связи с базой данных!"));
        return;
    }
    ui->perfomanceText->clear();
    ui->chTestPerfomance->setChecked(false);
    loadPerfomance(activeView, allView);
    dialogs().information(this, tr("Добавление"), tr("Выступление(я) добавлены!"));
}

// ---------------------------------------------------------------------------
// Performance run

void CutOfWindow::setGradeLines(int firstLine, bool enabled)
{
    for (int line = firstLine; line <= firstLine + 1 && line < 4; ++line) {
        if (line < 0)
            continue;
        for (int n = 1; n <= judges(); ++n)
            gradeEdits[line][n - 1]->setEnabled(enabled);
    }
}

void CutOfWindow::startPerfomance(QTableView *active, QTableView *all)
{
    QJsonObject start = sql->startVistup(settings.systInt());
    if (start.isEmpty())
        return;
    perf.idvist = start.value(Payload::idvist).toInt();
    ui->start->setEnabled(false);
    ui->stopBtn->setEnabled(true);
    ui->btnStartTimer->setEnabled(true);

    start.insert(QStringLiteral("countJudges"), judges());
    start.insert(QStringLiteral("command"), 1);
    start.insert(QStringLiteral("testClick"), ui->checkBoxTest->isChecked() ? 1 : 0);
    start.insert(QStringLiteral("nfcClick"), ui->checkBoxNFC->isChecked() ? 1 : 0);
    perf.countAthlethe = sql->countAthlethe(start.value(Payload::kategoria).toString(),
                                            start.value(Payload::krugNomer).toInt());
    start.insert(QStringLiteral("countAthlethe"), perf.countAthlethe);
    emit startPerfomanceDevice(start);
    emit sendDataSys(start);

    const int pokaz = start.value(Payload::pokaz).toInt();
    const int firstForm = start.value(QStringLiteral("idvistpred")).toInt();
    // The scores held must be this athlete's: a first form, or a second form
    // whose first form is not the one held, starts the athlete afresh.
    if (pokaz != 2 || firstForm != perf.idvistpred) {
        perf.formScore.clear();
        perf.formAccuracy.clear();
        perf.formPresentation.clear();
        perf.formRawSum.clear();
        perf.lineBase = 0;
    }
    perf.idvistpred = pokaz == 2 ? firstForm : 0;
    perf.pokaz = pokaz;
    if (firstForm != 0 && perf.formScore.value(pokaz - 1) == 0)
        readOcenkiPred(); // restarted between the forms: bring the first form back

    perf.kolPhum = start.value(Payload::kolPhum).toInt();
    perf.nomer = start.value(QStringLiteral("nomer")).toInt();
    perf.krugNomer = start.value(Payload::krugNomer).toInt();
    perf.kategoria = start.value(Payload::kategoria).toString();
    perf.sportsmen = start.value(Payload::sportsmen).toString();
    if (pokaz == 1) {
        for (QLineEdit *e : {ui->total1, ui->total2, ui->total})
            e->setStyleSheet(QStringLiteral("color:red"));
    }
    setGradeLines(perf.lineBase, false);
    loadPerfomance(active, all);
}

void CutOfWindow::perfomanceJudges(QJsonObject obj)
{
    for (int i = 0; i < obj.size(); ++i) {
        const QJsonValue entry = obj.value(QStringLiteral("judges") + QString::number(i));
        if (!entry.isArray())
            continue;
        const int n = entry.toArray().first().toObject().value(QStringLiteral("nomersud")).toInt();
        for (int line = perf.lineBase; line <= perf.lineBase + 1; ++line) {
            if (QLineEdit *edit = gradeEdit(line, n); edit && n <= judges())
                edit->setReadOnly(true);
        }
    }
    if (sql->countJudgesPerfomance(perf.idvist) == judges())
        emit connectCountJudges(QJsonObject{{"command", 2}});
}

void CutOfWindow::onButtonClicked(QAbstractButton *button)
{
    if (!button || !button->group())
        return;
    const int line = button->group()->property("lineNumber").toInt();
    if (line == 1)
        cancelJudgeGrades(button->property("value").toInt());
    else if (line == 0)
        assignJudge(qobject_cast<QPushButton *>(button));
}

void CutOfWindow::cancelJudgeGrades(int judge)
{
    if (!running())
        return;
    const QJsonObject running = sql->deleteGradesPerfomance();
    const int pokaz = running.value(QStringLiteral("pokaz")).toInt();
    deletedJudge = judge;
    const QJsonObject message{{"command", 5},
                              {"idvitup", running.value(QStringLiteral("idvist")).toInt()},
                              {"delNomerSud", judge}};
    for (int line = 2 * (pokaz - 1); line <= 2 * (pokaz - 1) + 1; ++line) {
        if (QLineEdit *edit = gradeEdit(line, judge); edit && judge <= judges()) {
            edit->setReadOnly(true);
            edit->setText(QStringLiteral("0.0"));
        }
    }
    sql->delOcenki(message);
    // The form is no longer complete: nothing may accept it until the judge grades again.
    ui->prinat->setEnabled(false);
    ui->btn03->setEnabled(false);
    if (autoAction == 1) {
        autoAction = 0;
        autoTimer->stop();
    }
    if (message.value("idvitup").toInt() != 0)
        emit deleteGradesJudges(message);
}

void CutOfWindow::stopPerformance()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите остановить выступление?")))
        return;
    const QJsonObject message{{"command", 4}, {"idvitup", perf.idvist}};
    ui->start->setEnabled(true);
    ui->stopBtn->setEnabled(false);
    // A stopped performance must not be accepted by a countdown still running.
    ui->prinat->setEnabled(false);
    ui->btn03->setEnabled(false);
    autoAction = 0;
    autoTimer->stop();
    sql->stopVistup(message);
    setGradeLines(2 * (perf.pokaz - 1), true);
    loadPerfomance(activeView, allView);
    emit stopVistup(message);
}

// ---------------------------------------------------------------------------
// Grades, scores and acceptance

void CutOfWindow::showGrades(const QJsonObject &grades, int line)
{
    const QJsonValue list = grades.value(Payload::ocenki);
    if (!list.isArray())
        return;
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        const int n = entry.value(Payload::ocenkiNomsud).toInt();
        if (n < 1 || n > judges())
            continue;
        gradeEdits[line][n - 1]->setText(Payload::gradeText(entry.value(Payload::ocenkiT).toInt()));
        gradeEdits[line + 1][n - 1]->setText(Payload::gradeText(entry.value(Payload::ocenkiP).toInt()));
    }
}

void CutOfWindow::readOcenki()
{
    if (!running() || perf.idvist == 0)
        return; // a grade for no running performance: nothing to show
    const QJsonObject grades = sql->ocenkiSelect(perf.idvist);
    emit ocenkiSelect(grades);
    showGrades(grades, perf.lineBase);
    for (const QJsonValue &value : grades.value(Payload::ocenki).toArray()) {
        const int n = value.toObject().value(Payload::ocenkiNomsud).toInt();
        for (int line = perf.lineBase; line <= perf.lineBase + 1; ++line) {
            if (QLineEdit *edit = gradeEdit(line, n); edit && n <= judges())
                edit->setEnabled(true);
        }
    }
    emit sendJudgesOcen(grades);
    if (grades.value(Payload::ocenkiCount).toInt() == judges()) {
        autoAction = 1;
        ui->prinat->setEnabled(true);
        ui->btn03->setEnabled(true);
        emit ocenkiSelect(grades);
        sumGrades();
        startAutoTimer();
    }
}

void CutOfWindow::storeForm(int form)
{
    const Scoring::Form scored = Scoring::form(sql->total(), judges());
    perf.formScore[form] = scored.score;
    perf.formAccuracy[form] = scored.accuracy;
    perf.formPresentation[form] = scored.presentation;
    perf.formRawSum[form] = scored.rawSum;
}

void CutOfWindow::sumGrades()
{
    storeForm(perf.pokaz);
}

void CutOfWindow::readOcenkiPred()
{
    const QJsonObject grades = sql->ocenkiSelect(perf.idvistpred);
    perf.lineBase = 2;
    emit predEkranOcenki(grades);
    showGrades(grades, 0);
    if (grades.value(Payload::ocenkiCount).toInt() == judges())
        sumGradesPred();
}

void CutOfWindow::sumGradesPred()
{
    const int first = perf.pokaz - 1;
    storeForm(first);
    ui->total1->setStyleSheet(QStringLiteral("color: grey"));
    ui->total1->setText(scoreText(perf.formScore.value(first)));
    QJsonObject totals = sql->total();
    // The screen shows this box in hundredths.
    totals.insert(Payload::tempCalc, perf.formScore.value(first) / 10);
    emit predEkranTotal(totals);
}

void CutOfWindow::acceptGrades(QTableView *active, QTableView *all)
{
    if (!running() || perf.idvist == 0)
        return;
    const int p = perf.pokaz;
    const int k = perf.kolPhum;
    QJsonObject totals = sql->total();
    totals.insert(Payload::tempCalc, perf.formScore.value(p));

    int sumScore = 0, sumAccuracy = 0, sumPresentation = 0, sumRaw = 0;
    if (p == k) {
        for (int i = 1; i <= p; ++i) {
            sumScore += perf.formScore.value(i);
            sumAccuracy += perf.formAccuracy.value(i);
            sumPresentation += perf.formPresentation.value(i);
            sumRaw += perf.formRawSum.value(i);
        }
        ui->range->setEnabled(true);
    }

    QMap<QString, QString> entry;
    if (p == 1) {
        ui->total1->setStyleSheet(QStringLiteral("color: grey"));
        ui->total1->setText(scoreText(perf.formScore.value(1)));
        perf.lineBase = 2;
        perf.idvistpred = perf.idvist; // the first form whose score is now held
    } else if (p == 2) {
        ui->total2->setStyleSheet(QStringLiteral("color: grey"));
        ui->total->setStyleSheet(QStringLiteral("color: grey"));
        ui->total2->setText(scoreText(perf.formScore.value(2)));
        const int total = sumScore * 50 / 100;
        totals.insert(Payload::total, total);
        ui->total->setText(scoreText(total));
        entry.insert(QStringLiteral("idvistuplenie_pred"),
                     QString::number(perf.idvistpred ? perf.idvistpred : perf.idvist - 1));
        entry.insert(QStringLiteral("totalSecond"), QString::number(perf.formScore.value(2)));
        entry.insert(QStringLiteral("total"), QString::number(total));
    }

    sql->prynatGrades(perf.idvist);

    const QString category = perf.kategoria;
    const int round = perf.krugNomer;
    if (p == k) {
        entry.insert(QStringLiteral("idvistuplenie"), QString::number(perf.idvist));
        entry.insert(QStringLiteral("categories"), perf.kategoria);
        entry.insert(QStringLiteral("sumAccuracyObsh"), QString::number(sumAccuracy));
        entry.insert(QStringLiteral("sumPresentationObsh"), QString::number(k ? sumPresentation / k : 0));
        entry.insert(QStringLiteral("sumObsh"), QString::number(sumRaw));
        entry.insert(QStringLiteral("totalFirst"), QString::number(ui->total1->text().toDouble() * 1000.0, 'g', 6));
        entry.insert(QStringLiteral("nomer"), QString::number(perf.nomer));
        entry.insert(QStringLiteral("athlethe"), perf.sportsmen);
        entry.insert(QStringLiteral("krugNomer"), QString::number(perf.krugNomer));
        sql->insertRange(entry);
        const int keepRound = perf.krugNomer;
        const int keepCount = perf.countAthlethe;
        perf = ZAVO::PerformanceData();
        perf.krugNomer = keepRound;
        perf.countAthlethe = keepCount;
    }

    autoAction = 2;
    ui->start->setEnabled(true);
    ui->prinat->setEnabled(false);
    ui->btn03->setEnabled(false);
    emit sendOcenSys(totals);
    loadPerfomance(active, all);
    ui->stopBtn->setEnabled(false);
    ui->btnStartTimer->setEnabled(false);

    // The round of this category is complete once every athlete has a result:
    // auto-start pauses there so the ranking can be shown.
    if (sql->countAthlethe(category, round) == sql->countRang(category, round)) {
        if (!ui->checkBoxTest->isChecked())
            autoAction = 0;
        ui->range->setEnabled(true);
        loadCategories();
    }
    startAutoTimer();
}

// ---------------------------------------------------------------------------
// Rankings and the next round

QString CutOfWindow::gradesCell(int idPerformance, int idFirstForm)
{
    // A reader of its own: the console's grade lists belong to the running form,
    // whose totals are read again when it is accepted.
    SqlRequest reader;
    auto lines = [&reader](int id) {
        QList<int> accuracy, presentation;
        for (const QJsonValue &value : reader.ocenkiSelect(id).value(Payload::ocenki).toArray()) {
            accuracy << value.toObject().value(Payload::ocenkiT).toInt();
            presentation << value.toObject().value(Payload::ocenkiP).toInt();
        }
        return Scoring::gradeLine(accuracy) + QLatin1Char('\n') + Scoring::gradeLine(presentation);
    };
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
    if (!rounds.isArray())
        return;
    if (!rankTabs) {
        rankTabs = new QTabWidget(this);
        ui->vRange->addWidget(rankTabs);
    }
    // One category at a time: the tabs of the previous click go.
    while (rankTabs->count() > 0) {
        QWidget *page = rankTabs->widget(0);
        rankTabs->removeTab(0);
        delete page;
    }
    categoryShown.clear();

    const QJsonArray list = rounds.toArray();
    static const QStringList headers{"Место", "Спортсмен", "Оценки", "Презентация", "Сумма общая", "Оценка"};
    for (int k = 1; k <= list.size(); ++k) {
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
        rankTable = new QTableWidget(entries.size(), 6);
        rankTable->setHorizontalHeaderLabels(headers);
        rankTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        rankTable->setSelectionMode(QAbstractItemView::SingleSelection);
        rankTable->setShowGrid(true);
        for (int r = 0; r < entries.size(); ++r) {
            const QJsonObject e = entries.at(r).toObject();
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
            exportRound(rankTable, category, k);

        selectedCategory = category;
        if (k == list.size())
            categoryShown.insert(category, 1);
        rankTabs->addTab(rankTable, QStringLiteral("Круг ") + QString::number(k));
    }
    rankTabs->show();
}

void CutOfWindow::exportRound(QTableWidget *table, const QString &category, int position)
{
    QList<QStringList> rows;
    QStringList header;
    for (int c = 0; c < table->columnCount(); ++c)
        header << table->horizontalHeaderItem(c)->text();
    rows << header;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table->columnCount(); ++c)
            row << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << row;
    }
    // Written next to the old file and renamed over it: never half a ranking.
    QSaveFile file(settings.directoryString() + QLatin1Char('/') + fileSafe(category) + QStringLiteral("_krug_")
                   + QString::number(position) + QStringLiteral(".csv"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(rankingCsvText(rows).toUtf8());
    file.commit();
}

void CutOfWindow::showDialog()
{
    Dialog dialog(this);
    dialog.countPerfomanceKrug(advanceCount);
    const int result = dialogs().exec(dialog);
    if (result == QDialog::Accepted) {
        const int count = dialog.countKrugNext();
        QStringList names = sql->nextKrug(count, selectedCategory, lastRound);
        if (count <= 8)
            std::reverse(names.begin(), names.end());
        perf.krugNomer = lastRound;
        ui->perfomanceText->setPlainText(names.join(QLatin1Char('\n')));
        ui->catEdit->setText(selectedCategory);
        ui->OK->setEnabled(true);
    } else if (result == QDialog::Rejected) {
        qDebug() << "Rejected";
        ui->OK->setEnabled(true);
    } else if (result == 3) {
        qDebug() << "Unexpected";
    }
}

// ---------------------------------------------------------------------------
// Judge terminals

void CutOfWindow::connectJudges(int idDevice)
{
    const QJsonObject device = sql->deviceSelect(idDevice);
    deviceName = device.value(QStringLiteral("device_name")).toString();
    deviceSocket = device.value(QStringLiteral("device_socketConn")).toInt();
    deviceSockets.insert(deviceName, deviceSocket);
    createComboBox();
}

int CutOfWindow::pendingRow(const QString &device) const
{
    for (int row = 0; row < pendingList->size(); ++row) {
        if (pendingList->at(row).second == device)
            return row;
    }
    return -1;
}

void CutOfWindow::removePending(const QString &device)
{
    const int row = pendingRow(device);
    if (row >= 0)
        pendingModel->deleteRow(row);
    if (pendingList->isEmpty())
        pendingTerminals->hide();
}

void CutOfWindow::createComboBox()
{
    // A terminal announced again is listed once: its older row goes first.
    const int row = pendingRow(deviceName);
    if (row >= 0)
        pendingModel->deleteRow(row);
    pendingTerminals->show();
    ui->button_judges->setEnabled(true);
    pendingList->append(qMakePair(deviceSocket, deviceName));
    pendingModel->populate(pendingList);
    pendingTerminals->setModel(pendingModel);
}

void CutOfWindow::resetJudgeButton(int judge, const QString &text)
{
    QPushButton *button = judgeButton(judge);
    if (!button || judge > judges())
        return;
    button->setStyleSheet(QStringLiteral("background-color:red"));
    button->setText(text + QString::number(judge));
    button->setEnabled(true);
    button->setProperty("click", 0);
}

void CutOfWindow::markJudgeAssigned(int judge, const QString &device)
{
    QPushButton *button = judgeButton(judge);
    if (!button || judge > judges())
        return;
    button->setText(tr("Judges ") + QString::number(judge) + QLatin1Char('\n') + device);
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral("background-color:green"));
    button->setProperty("click", 1);
}

void CutOfWindow::assignJudge(QPushButton *button)
{
    if (!button)
        return;
    const int n = button->property("value").toInt();
    const int index = pendingTerminals->currentIndex();
    if (index < 0 || index >= pendingList->size() || button->property("click").toInt() != 0) {
        button->setStyleSheet(QStringLiteral("background-color:red"));
        button->setProperty("click", 0);
        button->setText(tr("Judges №") + QString::number(n));
        return;
    }
    const QString name = pendingList->at(index).second;
    const int socket = deviceSockets.value(name);
    assignedJudge = n;
    sql->updateDevice({{"numberJudges", n}, {"kort", settings.kortInt()}, {"socket", socket}});
    emit connectDevice(QJsonObject{{"command", 0}, {"nomersud", n}, {"socket", socket}});
    pendingModel->deleteRow(index);
    if (pendingList->isEmpty())
        pendingTerminals->hide();
    markJudgeAssigned(n, name);
    if (running())
        sendJoin(n, socket);
}

void CutOfWindow::sendJoin(int judge, int socket)
{
    QJsonObject join = sql->startVistup(settings.systInt());
    join.insert(QStringLiteral("socket"), socket);
    join.insert(QStringLiteral("countJudges"), judges());
    join.insert(QStringLiteral("nomersud"), judge);
    if (sql->countJudgesPerfomance(join.value(Payload::idvist).toInt()) == judges()) {
        join.insert(QStringLiteral("command"), 7);
        emit reconnectDevice(join);
        for (int n = 1; n <= judges(); ++n)
            judgeButtons[n - 1]->setEnabled(false);
        return;
    }
    join.insert(QStringLiteral("command"), 1);
    join.insert(QStringLiteral("testClick"), ui->checkBoxTest->isChecked() ? 1 : 0);
    join.insert(QStringLiteral("nfcClick"), ui->checkBoxNFC->isChecked() ? 1 : 0);
    join.insert(QStringLiteral("countAthlethe"),
                sql->countAthlethe(join.value(Payload::kategoria).toString(), join.value(Payload::krugNomer).toInt()));
    emit startPerfomanceDevice(join);
}

void CutOfWindow::judgesConnect(QJsonObject j)
{
    const int n = j.value(QStringLiteral("nomersud")).toInt();
    const int socket = j.value(QStringLiteral("device_socketConn")).toString().toInt();
    const QString name = j.value(QStringLiteral("deviceName")).toString();
    if (n < 1 || n > judges())
        return; // no judge number of this court to come back to: it stays pending
    sql->updateDevice({{"numberJudges", n}, {"kort", settings.kortInt()}, {"socket", socket}});
    if (!running())
        emit connectDevice(QJsonObject{{"command", 0}, {"nomersud", n}, {"socket", socket}});
    removePending(name);
    markJudgeAssigned(n, name);
    if (running())
        sendJoin(n, socket);
}

void CutOfWindow::diskonectJudges(int nomer)
{
    if (nomer != 0)
        resetJudgeButton(nomer, tr("Judges № "));
}

void CutOfWindow::disconnectAll()
{
    if (!dialogs().confirm(this, QStringLiteral("Подтверждение"),
                           QStringLiteral("Вы уверены, что хотите отключить пульты?")))
        return;
    emit exitPulti(QJsonObject{{"command", 900}});
    for (int n = 1; n <= judges(); ++n)
        resetJudgeButton(n, tr("Judges № "));
    pendingTerminals->hide();
    // Every terminal goes, so none of them is pending any more.
    pendingList->clear();
    pendingModel->clear();
}
