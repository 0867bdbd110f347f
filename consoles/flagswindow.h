#pragma once

#include "base/settingshelper.h"
#include "domain/bout.h"

#include "competition/flagsday.h"
#include "competition/performancerun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QVector>

#include <optional>

class Court;
class JudgePanel;
class JudgesRegistry;
class MyTableModel;
class PerformanceTables;
class QAbstractButton;
class QLabel;
class QTableView;
class ekran_flag;

namespace ZAVO {
class PerformanceRun;
}

namespace Ui {
class FlagsWindow;
}

// The operator console of flag bouts: pairs typed as «blue|red», the judge
// terminals, each bout run as one performance on which every judge raises a
// blue or a red flag, the majority decision, and the flags screen it feeds.
class FlagsWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit FlagsWindow(Court *court, QWidget *parent = nullptr);
    ~FlagsWindow() override;

    ekran_flag *flagScreen() const { return screen; }
    ZAVO::PerformanceRun *performanceRun() const { return run; }
    JudgePanel *judgePanel() const { return panel; }
    JudgesRegistry *judgesRegistry() const { return registry; }
    QTableView *activeTable() const { return activeView; }
    QTableView *allTable() const { return allView; }
    // The console's tile of judge n's flag, or nullptr.
    QLabel *voteTile(int judge) const;

signals:
    void buttonClicked(QAbstractButton *button);
    void sendDataFlags(QJsonObject obj);
    void sendOcenFlags(QJsonObject obj);
    void sendDecisionFlags(QJsonObject obj);

public slots:
    void closeScreen();
    void slotShortcutCtrlJ();
    // The decisions of the finished bouts, from the database.
    void loadResults();
    void appendResult(const QString &category, const QString &sportsmen, const Bout::FlagCount &count);

private:
    void showDecision(const FlagsDay::Decision &decided);
    void showResults(const QJsonArray &results);
    void connectRun();
    void applyRunState();
    void startClicked();
    void stopBout();
    void acceptBout();
    void addBouts();
    void deleteAll();
    void deleteSelected();
    void showVotes(const QJsonObject &grades);
    void resetVotes();

    Ui::FlagsWindow *ui;
    Court *court;
    FlagsDay *flagsDay;
    SettingsHelper settings;
    ekran_flag *screen = nullptr;
    ZAVO::PerformanceRun *run = nullptr; // lives with the court: only its signals are used here
    ZAVO::PerformanceRun::View runNow;   // the run as its last signal found it
    JudgePanel *panel = nullptr;
    JudgesRegistry *registry = nullptr;
    MyTableModel *formsModel = nullptr;
    PerformanceTables *tables = nullptr;
    QTableView *activeView = nullptr;
    QTableView *allView = nullptr;
    QVector<QLabel *> votes;
};
