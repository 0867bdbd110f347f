#pragma once

#include "base/settingshelper.h"
#include "competition/court.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>

class CutOfWindow;
class IpMonitor;
class JudgesRegistry;
class QAbstractButton;
class QCloseEvent;
class QLineEdit;
class QPushButton;
class QShortcut;
class QVBoxLayout;
class ServerTCP;

namespace Ui {
class MainWindow;
}

// The operator's main window: the court's settings, the page stack with the
// console of the configured sport and system, and the status buttons. The
// court itself (terminals, database, runs, results page) is built before it
// and runs without it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Court *court, QWidget *parent = nullptr);
    ~MainWindow() override;

    Court *court() const { return theCourt; }
    ServerTCP *terminalServer() const;
    IpMonitor *addressMonitor() const;
    // The console on the work page, if the configured sport and system have one.
    QMainWindow *console() const { return activeConsole; }
    // The judges register of the console on show (nullptr: none has one).
    JudgesRegistry *judgesRegistry() const;

signals:
    void buttonClicked(QAbstractButton *button);
    void stopServer(QJsonObject obj);
    void closeServer();
    void closeScreenMain();

public slots:
    void onIpAddressesChanged(const QString &wifiIp, const QString &ethernetIp);
    void showDatabaseState(bool answering, int waitingGrades);
    // «Архив дня»: a copy of the court's database now, and the folder it goes to.
    void archiveDay();
    void chooseArchiveFolder();
    // The medal list and the clubs' standings (PDF and CSV) into the protocols' folder.
    void writeMedals();
    void updateWindowTitle();
    void addBase();
    void proverka();
    void slotShortcutCtrlS();
    void on_send_clicked();
    void loadWidget();
    void on_exitBtn_clicked() {}
    void on_startKerugi_clicked() {}
    void loadViewKerugi() {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setTitleFrom(const QString &addresses);
    // The archive folder and what became of the last copy.
    void showArchive(const QString &last);
    // A medal count or points typed on the settings page: stored when it reads as three numbers.
    void storeMedalRule(QLineEdit *edit);
    void setWorkPage(int index, QWidget *page);
    void dropConsole();
    void mount(int page, QMainWindow *console);
    static int checkedChoice(QWidget *container);
    void listLiveAddresses();
    void markGreen(QPushButton *button);
    // Serves the court of the settings; `opened` follows when it is served here.
    void openCourt(const std::function<void()> &opened);
    // Tells the secretary what kept the court from being served; true when it is.
    bool courtOpened(Court::Opening opening);
    void showLiveAddress();
    // The court's state read anew, then `then`.
    void withStatus(const std::function<void()> &then);
    void notSaved();
    void mountConsole();
    void askToStop();

    Ui::MainWindow *ui;
    Court *theCourt;
    SettingsHelper settingsHelper;
    QShortcut *shortcutCtrlS = nullptr;
    QShortcut *shortcutCtrlJ = nullptr;
    int vidChoice = 0;
    int kortChoice = 0;
    int systChoice = 0;
    int judgesChoice = 0;
    int judgesCount = 0;
    QPointer<QMainWindow> activeConsole;
    QList<QWidget *> workPages; // the empty pages the consoles stand in for
    QString titleAddresses;
    Court::Status courtStatus; // as read last
};
