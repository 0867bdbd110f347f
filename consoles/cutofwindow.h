#pragma once

#include "base/settingshelper.h"
#include "competition/cutoffday.h"
#include "consoles/rankingtabs.h"
#include "domain/athlete.h"
#include "domain/performancedata.h"

#include "competition/performancerun.h"

#include <QJsonObject>
#include <QMainWindow>

#include <QMap>
#include <functional>

class Countdown;
class Court;
class GradeGrid;
class JudgePanel;
class JudgesRegistry;
class MyTableModel;
class PerformanceClock;
class PerformanceTables;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class ekran_ocen;

namespace ZAVO {
class PerformanceRun;
}

namespace Ui {
class CutOfWindow;
}

// The operator console of the cut-off competition system: judge terminals,
// athlete lists, the performance run, scoring and acceptance, rankings and the
// next round, and the audience score screen it feeds. The run itself, the
// judge terminals and the grade boxes are the shared pieces every console uses.
class CutOfWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CutOfWindow(Court *court, QWidget *parent = nullptr);
    ~CutOfWindow() override;

    // For the windows that mount this console and for tests.
    ekran_ocen *scoreScreen() const { return ekran; }
    const ZAVO::PerformanceData &performance() const;
    ZAVO::PerformanceRun *performanceRun() const { return run; }
    JudgePanel *judgePanel() const { return panel; }
    JudgesRegistry *judgesRegistry() const { return registry; }
    QComboBox *pendingCombo() const;
    QTableView *activeTable() const { return activeView; }
    QTableView *allTable() const { return allView; }
    QPushButton *judgeButton(int judge) const;
    QPushButton *deleteButton(int judge) const;
    QLineEdit *gradeEdit(int line, int judge) const;
    QTabWidget *rankingTabs() const { return rankTabs; }
    int proposedAdvance() const { return advanceCount; }

signals:
    void setSizeEkran(QJsonObject obj);
    void setBackgroundEkran(int background);
    void buttonClicked(QAbstractButton *button);
    void sendJudgesOcen(QJsonObject obj);
    void sendOcenSys(QJsonObject obj);
    void readRange(const QJsonObject &ranking);
    void sendDataSys(QJsonObject obj);
    void predEkranOcenki(QJsonObject obj);
    void predEkranTotal(QJsonObject obj);

public slots:
    void showDeductions(int count);
    void loadWidget();
    void loadPerfomance(QTableView *active, QTableView *all);
    void processCSVFile(QString path);
    void onButtonClicked(QAbstractButton *button);
    void startPerfomance(QTableView *active, QTableView *all);
    void readOcenkiPred();
    void sumGrades();
    void sumGradesPred();
    void acceptGrades(QTableView *active, QTableView *all);
    void athleteStatusChanged(const QJsonObject &change);
    void loadCategories();
    void on_tableCategory_itemClicked(QTableWidgetItem *item);
    void showDialog();
    void openDirectory();
    void startAutoTimer();
    void clickCBPhumseFirst();
    void clickCBPhumseSecond();
    void closeScreen();
    void slotShortcutCtrlJ();

private:
    void connectRun();
    void connectTimers();
    void applyRunState();
    void chooseCsvFile();
    void showAccepted(const ZAVO::PerformanceRun::Acceptance &done);
    // A category round has nothing left to perform: auto-start pauses.
    void roundCompleted();
    // Tells the secretary of full ties on the cut line or a medal place and,
    // if asked, queues a rematch; otherwise the places are shared.
    void offerRematch(const QList<CutOffDay::Tie> &ties);
    // Asks about the ties from `from` on; the places are shared when none is rematched.
    void askRematch(const QList<CutOffDay::Tie> &ties, int from);
    void listAdded(CutOffDay::Listing added);
    void showCategories(const QStringList &categories);
    void showRankingOnScreen(const QString &category, int round);
    // The category's ranking tabs read anew; `tab` is shown again (-1: the last).
    void showCorrection(const ResultCorrection::Outcome &done);
    void showCategoryTabs(const QString &category, int tab, const std::function<void()> &then = {});
    void correctionShown(const ResultCorrection::Outcome &done);
    void showCategoryRounds(const QString &category, const std::optional<QList<Rankings::Round>> &rounds);
    void protocolNotWritten(const QString &category, int round, const QString &folder);
    void protocolsOnDemand(bool judgesReport);
    // The result of ranked performance `id` corrected on the chief referee's order.
    void correctResultOf(int id);
    void deleteAllPerformances();
    void startClicked();
    void addPerformances();
    void stopPerformance();
    void disconnectAll();
    void applyScreenSizes();
    void showRanking();
    int judges() const;

    Ui::CutOfWindow *ui;
    Court *court;
    ekran_ocen *ekran = nullptr;
    SettingsHelper settings;
    ZAVO::PerformanceRun *run = nullptr; // lives with the court: only its signals are used here
    ZAVO::PerformanceRun::View runNow;   // the run as its last signal found it
    CutOffDay *day = nullptr;
    JudgePanel *panel = nullptr;
    JudgesRegistry *registry = nullptr;
    GradeGrid *grid = nullptr;
    QJsonObject screenSize;
    int formCount = 1;
    // The details of the athletes on the entry tab (from a file or the round
    // before), matched to its lines by name when the list is added.
    QList<AthleteDetails> listed;
    int autoAction = 0;
    int advanceCount = 0;
    int lastRound = 0;
    QString selectedCategory;
    QString screenCategory;
    int screenRound = 0;
    int deletedJudge = 0;
    QMap<QString, int> categoryShown;
    RankingTabs *rankTabs = nullptr;
    QTableWidget *rankTable = nullptr;
    Countdown *autoTimer = nullptr;
    Countdown *perfTimer = nullptr;
    Countdown *relaxTimer = nullptr;

    PerformanceClock *clock = nullptr;
    MyTableModel *formsModel = nullptr;
    PerformanceTables *tables = nullptr;
    QTableView *activeView = nullptr;
    QTableView *allView = nullptr;
};
