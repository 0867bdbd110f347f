#pragma once

#include "app/settingshelper.h"

#include <QMainWindow>

class Court;
class GradeGrid;
class JudgePanel;
class JudgesRegistry;
class PerformanceClock;
class SqlRequest;

namespace Ui {
class HapkidoWindow;
}

// The operator console of hapkido: the judge terminals, the performance and
// rest countdowns, the deductions, the category round on the participants
// display and the main judge's timer, and the judges register.
class HapkidoWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit HapkidoWindow(Court *court, QWidget *parent = nullptr);
    ~HapkidoWindow() override;

    JudgePanel *judgePanel() const { return panel; }
    JudgesRegistry *judgesRegistry() const { return registry; }

public slots:
    void loadViewHapkido();
    void on_btnTimer_clicked();
    void updateTimePerfomance();
    void updateTimerRelax();
    void on_btn03_clicked();
    void on_stopTimer_clicked();
    void sendParticipants();
    void showDialog();
    void on_btnNextKrug_clicked();
    void on_btnDirectory_clicked();
    void closeScreen() {}
    void slotShortcutCtrlJ();

private:
    void confirmCategory();
    void nextParticipant();

    Ui::HapkidoWindow *ui;
    Court *court;
    SqlRequest *sql;
    SettingsHelper settings;
    GradeGrid *grid = nullptr;
    JudgePanel *panel = nullptr;
    PerformanceClock *clock = nullptr;
    JudgesRegistry *registry = nullptr;
    int deductions = 0;
    bool listSent = false; // the participants display has the category's list
    QString category;
    int round = 1;
    int number = 0;
};
