/*
 * Gathers in one class the state behind a court's main window: pointers to the terminal server and
 * the address monitor, the chosen settings, and the page built for them. Hapkido keeps its grid,
 * judge panel, clock and counters as fields here, while another system's console is a separate
 * window reached through activeConsole. Messages leave as signals, most of them with a QJsonObject
 * as payload, so the sender does not need to know the receiver. The accessors hand out the
 * pointers and the terminals' socket numbers for reading.
 */
#pragma once

#include "app/settingshelper.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>

// Forward declarations are enough because the class below uses these types only through pointers.
// Code that calls into one of them has to include its header itself.
class PerformanceClock;
class CutOfWindow;
class FlagsWindow;
class GradeGrid;
class JudgePanel;
class JudgesRegistry;
class IpMonitor;
class LiveFeed;
class LiveResults;
class QAbstractButton;
class QCloseEvent;
class QPushButton;
class QShortcut;
class QVBoxLayout;
class SBSOlimpicWindow;
class ServerTCP;
class SqlRequest;

namespace Ui {
class MainWindow;
}

// The operator's main window: court settings, the terminal server, and the
// work page of the configured sport and system.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, quint16 terminalPort = 2323);
    ~MainWindow() override;

    // Null until the window has stored a server, so a caller that may run early has to check the
    // result. The other pointer accessors below follow the same rule.
    ServerTCP *terminalServer() const { return server; }
    IpMonitor *addressMonitor() const { return ipMonitor; }
    // The console on the work page, if the configured system has one.
    QMainWindow *console() const { return activeConsole; }
    // The judges register of the «Судьи» tab on the work page.
    JudgesRegistry *judgesRegistry() const { return registry; }
    JudgePanel *hapkidoJudges() const { return hapkidoPanel; }
    // Reads 0 until a socket number has been stored; the participants' and main judge's numbers
    // also start at 0.
    int timekeeperTerminal() const { return timekeeperSocket; }
    int participantsTerminal() const { return participantsSocket; }
    int mainJudgeTerminal() const { return mainJudgeSocket; }
    LiveResults *liveResults() const { return live; }
    // The results page's address on the court's network ("" when it is off).
    QString liveAddress() const;

signals:
    void buttonClicked(QAbstractButton *button);
    void connectDevice(QJsonObject obj);
    void timekeeperDevice(QJsonObject obj);
    void participantsDevice(QJsonObject obj);
    void reconnectDevice(QJsonObject obj);
    void startPerfomance(QJsonObject obj);
    void waitPerfomance(QJsonObject obj);
    void connectCountJudges(QJsonObject obj);
    void ocenkiSelect(QJsonObject obj);
    void stopVistup(QJsonObject obj);
    void stopTimekeeperDevice(QJsonObject obj);
    void deleteGradesJudges(QJsonObject obj);
    void openEkran(int countJudges, int pokaz);
    void sendDataSys(QJsonObject json, int kolPhum);
    void sendDataSysOlimp(QJsonObject obj);
    void sendJudgesOcen(QJsonObject obj);
    void sendJudgesOcenOlimp(QJsonObject obj);
    void sendOcenSys(QJsonObject obj);
    void sendOcenSysOlimp(QJsonObject obj);
    void predEkranOcenki(QJsonObject obj);
    void predEkranTotal(QJsonObject obj);
    void readRange();
    void sendDataFlags(QJsonObject obj);
    void sendOcenFlags(QJsonObject obj);
    void stopServer(QJsonObject obj);
    void cellClicked(int row, int column);
    void sendNFCLable(QJsonObject obj);
    void sendSaveJudges(QJsonObject obj);
    void exitPulti(QJsonObject obj);
    void LoadTablePerfomanceTherad(QJsonObject str);
    // The layout travels as a plain pointer, so the receiver has to work in the GUI thread while
    // the layout still exists.
    void testPerfomance(QJsonObject obj, QVBoxLayout *tableWidget);
    void closeServer();
    void closeScreenMain();

public slots:
    void onIpAddressesChanged(const QString &wifiIp, const QString &ethernetIp);
    void showDatabaseState(bool answering, int waitingGrades);
    void updateWindowTitle();
    void addBase();
    void proverka();
    void slotShortcutCtrlS();
    // A slot named on_object_signal can be linked by setupUi() through its name alone. Rename such
    // a slot and its widget together, or the link is lost without a compile error.
    void on_send_clicked();
    void loadWidget();
    void on_exitBtn_clicked() {}
    void on_startKerugi_clicked() {}
    void loadViewKerugi() {}

    // Hapkido page
    void loadViewHapkido();
    void on_btnTimer_clicked();
    void updateTimePerfomance();
    void updateTimerRelax();
    void on_btn03_clicked();
    void on_stopTimer_clicked();
    void sendParticipants();
    void connectTimekeeper(int idDevice);
    void connectParticipants(int idDevice);
    void connectMainJudges(int idDevice);
    void showDialog();
    void on_btnNextKrug_clicked();
    void on_btnDirectory_clicked();
    void readOcenki() {}
    void readOcenkiPred() {}
    void sumOcenki(int) {}

    // Judges and NFC cards
    void selectJudges();
    void on_addRecording_clicked();
    void on_addJudges_clicked();
    void on_delBtnJudges_clicked();
    void on_addNFC_clicked();
    void updateLabelJudges(QJsonObject obj);
    // The card terminal and its card reads go to the register on show.
    void cardTerminalAnnounced(int idDevice);
    void cardRead(QJsonObject obj);
    void terminalLeft(const QString &name, int socket);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setTitleFrom(const QString &addresses);
    void setWorkPage(int index, QWidget *page);
    void dropConsole();
    void mountCutOff();
    void mountSideBySide();
    void mountFlags();
    // Static, so it sees just the container it is given and none of the window's fields.
    static int checkedChoice(QWidget *container);
    void markGreen(QPushButton *button);
    bool startTerminalServer();
    void startLiveResults();
    void showLiveAddress();
    void wireHapkido();
    void confirmHapkidoCategory();
    void nextHapkidoParticipant();
    JudgesRegistry *activeRegistry() const;

    // A plain pointer to a type declared only by name above: nothing deletes it by itself, and its
    // full definition is needed where its widgets are used.
    Ui::MainWindow *ui;
    SettingsHelper settingsHelper;
    IpMonitor *ipMonitor = nullptr;
    ServerTCP *server = nullptr;
    SqlRequest *sql = nullptr;
    QShortcut *shortcutCtrlS = nullptr;
    QShortcut *shortcutCtrlJ = nullptr;
    int vidChoice = 0;
    int kortChoice = 0;
    int systChoice = 0;
    int claimedCourt = 0; // the court this program holds, 0: none
    int judgesChoice = 0;
    int judgesCount = 0;
    // QPointer turns null when the console is destroyed, so console() then returns null and not a
    // dangling pointer.
    QPointer<QMainWindow> activeConsole;
    QWidget *serverPage = nullptr;
    QWidget *olimpicPage = nullptr;
    QWidget *flagPage = nullptr;

    // Hapkido page
    GradeGrid *hapkidoGrid = nullptr;
    JudgePanel *hapkidoPanel = nullptr;
    PerformanceClock *hapkidoClock = nullptr;
    int deductions = 0;
    int timekeeperSocket = 0;
    int participantsSocket = 0;
    int mainJudgeSocket = 0;
    int participantsSent = 0;
    QString hapkidoCategory;
    // Starts at 1, unlike the counters around it, which start at 0.
    int hapkidoRound = 1;
    int hapkidoNumber = 0;

    // Judges and NFC cards
    JudgesRegistry *registry = nullptr;

    // The results page
    LiveResults *live = nullptr;
    LiveFeed *feed = nullptr;
    QString titleAddresses;
};
