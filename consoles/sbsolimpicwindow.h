#pragma once

#include "base/settingshelper.h"
#include "competition/boutday.h"

#include "competition/performancerun.h"

#include <QJsonObject>
#include <QMainWindow>

#include <functional>
#include <optional>

class Countdown;
class Court;
class Ekran_olimpic;
class GradeGrid;
class JudgePanel;
class JudgesRegistry;
class MyTableModel;
class PerformanceTables;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ZAVO {
class PerformanceRun;
}

namespace Ui {
class SBSOlimpicWindow;
}

// The operator console of side-by-side olympic bouts: pairs typed or loaded
// from CSV, the judge terminals, each bout run as its athletes' consecutive
// performances (blue form 1, red form 1, blue form 2, red form 2), the bout
// decided, the next round built from the winners, and the olympic screen it
// feeds. The run, the judge terminals and the grade boxes are the shared
// pieces every console uses.
class SBSOlimpicWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SBSOlimpicWindow(Court *court, QWidget *parent = nullptr);
    ~SBSOlimpicWindow() override;

    // For the windows that mount this console and for tests.
    Ekran_olimpic *olympicScreen() const { return screen; }
    ZAVO::PerformanceRun *performanceRun() const { return run; }
    JudgePanel *judgePanel() const { return panel; }
    JudgesRegistry *judgesRegistry() const { return registry; }
    QTableView *activeTable() const { return activeView; }
    QTableView *allTable() const { return allView; }
    // Grade box of the blue (red = false) or red corner, row 0..3, judge from 1.
    QLineEdit *gradeEdit(bool red, int row, int judge) const;
    int formsPerPerformance() const { return formCount; }

signals:
    void buttonClicked(QAbstractButton *button);
    // The olympic screen.
    void sendDataSysOlimp(QJsonObject obj);
    void sendJudgesOcenOlimp(QJsonObject obj);
    void sendOcenSysOlimp(QJsonObject obj);
    void sendDecisionOlimp(QJsonObject obj);

public slots:
    void loadOlimpic();
    void loadPerfomance(QTableView *active, QTableView *all);
    void onButtonClicked(QAbstractButton *button);
    void processCSVFile(const QString &path);
    void closeScreen();
    void slotShortcutCtrlJ();
    // The bouts tab: the round shown, its table, and what can be done with it.
    void loadBouts();

private:
    void showDeductions(int count);
    void connectRun();
    void applyRunState();
    void startClicked();
    void stopPerformance();
    void acceptPerformance();
    void addPairs();
    // Stores the bouts, then `stored`; the operator is told what went wrong.
    void storePairs(const QStringList &blue, const QStringList &red, const QString &category,
                    const std::function<void()> &stored, bool askByes = true);
    void showAccepted(const ZAVO::PerformanceData &before, const BoutDay::Accepted &accepted);
    void showRoundResult(const QString &category, const BoutDay::RoundResult &decided);
    void showRoundList(const std::optional<QJsonArray> &rounds, const QString &category, int round);
    void protocolWritten(const QString &path);
    void offerNextRound(const QString &category, int round, const QList<QPair<QString, QString>> &pairs);
    QJsonObject formChoice() const;
    void restoreForms();
    void rememberForms();
    void chooseCsvFile();
    void deleteSelected();
    void deleteAll();
    // A bout's result on the console and the screen, then its round.
    void showDecision(const QString &category, int round, const BoutDay::BoutResult &bout);
    // A round «Принято» completed, with what became of its protocol.
    void showRoundDone(const QString &category, int round, const QString &protocolNote);
    void showProtocolWritten(const QString &protocol);
    void showRound(const QString &category, int round);
    void refereeDecision(bool blueWins);
    void buildNextRound();
    // The result of the athlete chosen in the bouts table corrected on the
    // chief referee's order.
    void correctSelected();
    void exportRanking();
    void protocolOnDemand();
    // An athlete left the round (or came back): the bout, the screen, the round.
    void athleteStatusChanged(const QJsonObject &change, const BoutDay::BoutResult &bout, const QString &protocol);
    void resetBoutView(const QString &pair);
    void showStarted(const BoutDay::Started &started);
    void showBoutSoFar(const BoutDay::Started &started);
    bool chooseFolderOnce();
    GradeGrid *gridOf(int nomer) const;
    QLineEdit *formBox(int nomer, int form) const;
    QLineEdit *overallBox(int nomer) const;

    Ui::SBSOlimpicWindow *ui;
    Court *court;
    BoutDay *boutDay;
    SettingsHelper settings;
    Ekran_olimpic *screen = nullptr;
    ZAVO::PerformanceRun *run = nullptr; // lives with the court: only its signals are used here
    ZAVO::PerformanceRun::View runNow;
    bool formsShown = false; // the kept choice of forms is on the boxes   // the run as its last signal found it
    JudgePanel *panel = nullptr;
    JudgesRegistry *registry = nullptr;
    GradeGrid *blueGrid = nullptr;
    GradeGrid *redGrid = nullptr;
    Countdown *perfTimer = nullptr;
    MyTableModel *formsModel = nullptr;
    PerformanceTables *tables = nullptr;
    QTableView *activeView = nullptr;
    QTableView *allView = nullptr;
    int formCount = 1;
    // Each corner's form scores summed over the bout so far, thousandths.
    int cornerSum[2] = {0, 0};
    QString shownBout; // category/round/bout on the corners
    // The rounds offered on the «Пары» tab are read again only after the
    // lists changed: a round ending does not make a new one.
    bool roundsStale = true;
};
