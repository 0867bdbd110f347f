/*
 * Declares a main window whose slots and helpers work through shared members rather than through
 * return values. A slot leaves its result in a field and a later one picks it up, so call order
 * matters: connectJudges stores the device that createComboBox announces, and a click on a
 * category stores the figures that showDialog passes on. Requests leave the window as signals,
 * while the const accessors let a host read its widgets and state.
 */
#pragma once

#include "app/settingshelper.h"
#include "cutoff/performancedata.h"

#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>

// The header holds only pointers to these types, so forward declarations are enough. A source file
// that calls into one of them must include its full header.
class MyTableModel;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QComboBoxModel;
class SqlRequest;
class ekran_ocen;

namespace Ui {
class CutOfWindow;
}

// The operator console of the cut-off competition system: judge terminals,
// athlete lists, the performance run, scoring and acceptance, rankings and the
// next round, and the audience score screen it feeds.
class CutOfWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CutOfWindow(QWidget *parent = nullptr);
    ~CutOfWindow() override;

    // For the windows that mount this console and for tests.
    ekran_ocen *scoreScreen() const { return ekran; }
    // Returns a reference to the live member, so the caller sees later changes and must not keep
    // it beyond the life of the window.
    const ZAVO::PerformanceData &performance() const { return perf; }
    // The stored pointer starts as null, so a caller that asks before the widget is set gets null.
    QComboBox *pendingCombo() const { return pendingTerminals; }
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
    void connectDevice(QJsonObject obj);
    void reconnectDevice(QJsonObject obj);
    void deleteGradesJudges(QJsonObject obj);
    void startPerfomanceDevice(QJsonObject obj);
    void stopVistup(QJsonObject obj);
    void ocenkiSelect(QJsonObject obj);
    void sendJudgesOcen(QJsonObject obj);
    void sendOcenSys(QJsonObject obj);
    void readRange();
    void sendDataSys(QJsonObject obj);
    void predEkranOcenki(QJsonObject obj);
    void predEkranTotal(QJsonObject obj);
    void connectCountJudges(QJsonObject obj);
    // disconnectAll emits this after the operator confirms, with the disconnect command in the
    // object.
    void exitPulti(QJsonObject obj);

public slots:
    void createComboBox();
    void loadWidget();
    void loadPerfomance(QTableView *active, QTableView *all);
    void processCSVFile(QString path);
    void onButtonClicked(QAbstractButton *button);
    void startPerfomance(QTableView *active, QTableView *all);
    void readOcenkiPred();
    void sumGrades();
    void sumGradesPred();
    void acceptGrades(QTableView *active, QTableView *all);
    // Must run before the first category click, because it creates the ranking tabs which that
    // click uses.
    void loadCategories();
    // The name follows Qt's on_object_signal pattern, by which connectSlotsByName joins it to the
    // tableCategory widget. Renaming the slot or the widget breaks such a connection, with a
    // run-time warning at most.
    void on_tableCategory_itemClicked(QTableWidgetItem *item);
    void showDialog();
    void openDirectory();
    void startAutoTimer();
    void clickCBPhumseFirst();
    void clickCBPhumseSecond();
    void connectJudges(int idDevice);
    void diskonectJudges(int nomer);
    void judgesConnect(QJsonObject j);
    void closeScreen();
    void perfomanceJudges(QJsonObject obj);
    void readOcenki();
    void slotShortcutCtrlJ();

private:
    void chooseCsvFile();
    void addPerformances();
    void stopPerformance();
    void disconnectAll();
    void showScreen();
    void applyScreenSizes();
    void showRanking();
    void cancelJudgeGrades(int judge);
    void assignJudge(QPushButton *button);
    void sendJoin(int judge, int socket);
    void markJudgeAssigned(int judge, const QString &device);
    void resetJudgeButton(int judge, const QString &text);
    int pendingRow(const QString &device) const;
    void removePending(const QString &device);
    void setGradeLines(int firstLine, bool enabled);
    void storeForm(int form);
    void showGrades(const QJsonObject &grades, int line);
    QString gradesCell(int idPerformance, int idFirstForm);
    void exportRound(QTableWidget *table, const QString &category, int position);
    int judges() const;
    bool running() const;

    Ui::CutOfWindow *ui;
    SqlRequest *sql;
    ekran_ocen *ekran = nullptr;
    SettingsHelper settings;
    QComboBox *pendingTerminals = nullptr;
    QComboBoxModel *pendingModel = nullptr;
    QList<QPair<int, QString>> *pendingList = nullptr;
    QMap<QString, int> deviceSockets;
    // Name and socket belong together and describe only the latest device, since each
    // connectJudges call overwrites both.
    QString deviceName;
    int deviceSocket = 0;
    // The empty initialiser makes all 28 pointers null. Plain arrays have no bounds check, so the
    // first index must stay within 0 to 3 and the second within 0 to 6.
    QLineEdit *gradeEdits[4][7] = {};
    QPushButton *judgeButtons[7] = {};
    QPushButton *deleteButtons[7] = {};
    QButtonGroup *judgeGroup = nullptr;
    QButtonGroup *deleteGroup = nullptr;
    QJsonObject screenSize;
    int formCount = 1;
    int autoCountdown = 0;
    int timerSeconds = 0;
    int autoAction = 0;
    // Comes with lastRound from the same ranking; showDialog passes both on together, so update
    // them as a pair.
    int advanceCount = 0;
    int lastRound = 0;
    QString selectedCategory;
    // Changes only when seating a terminal succeeds; a failed attempt keeps the previous number.
    int assignedJudge = 0;
    int deletedJudge = 0;
    ZAVO::PerformanceData perf;
    // Emptied for each ranking that is built, then given the clicked category if there is a table,
    // so it holds one entry at most after a click.
    QMap<QString, int> categoryShown;
    QTabWidget *rankTabs = nullptr;
    QTableWidget *rankTable = nullptr;
    QTimer *autoTimer = nullptr;
    QTimer *perfTimer = nullptr;
    QTimer *relaxTimer = nullptr;

    MyTableModel *formsModel = nullptr;
    // The two performance lists are reloaded in place after every change of
    // the queue, so a long competition day does not pile up models.
    MyTableModel *activeModel = nullptr;
    MyTableModel *allModel = nullptr;
    QTableView *activeView = nullptr;
    QTableView *allView = nullptr;
};
