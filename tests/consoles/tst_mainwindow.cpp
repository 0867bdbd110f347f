/*
 * Runs the operator's window through whole sessions: choices are ticked on the settings page, send
 * is clicked, and the tests check the saved settings, the dialogs, the console page that opens and
 * the state of the servers. The court lives on its own thread, so open() and send() end with
 * settle(), which waits until no request is in flight; a check made sooner would race with the
 * answers. Tests that store settings before open() start with a configured court, the others start
 * on the settings page. In the seating test, socket clients on two loopback addresses stand for
 * two machines.
 */
#include "base/ipmonitor.h"
#include "competition/court.h"
#include "competition/courtthread.h"
#include "competition/judgeseats.h"
#include "consoles/cutofwindow.h"
#include "consoles/hapkidowindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "tests/support/fixture.h"
#include "tools/terminalclient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

// The operator's main window, driven through its widgets, with the real
// database and terminal server.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingChoices_data();
    void missingChoices();
    void confirmation_data();
    void confirmation();
    void hapkidoPage_data();
    void hapkidoPage();
    void seatGivenBack_data();
    void seatGivenBack();
    void titles();
    void ctrlSStopsTheCourt();
    void replacedConsoleIsGone();
    void busyTerminalPortIsReported();
    void fitsACourtLaptopAndKeepsItsSize_data();
    void fitsACourtLaptopAndKeepsItsSize();

private:
    MainWindow *open();
    void choose(const char *radio);
    void send();
    QTabWidget *tabs() { return window->findChild<QTabWidget *>("tabWidget"); }

    TestSupport::Fixture fixture;
    ScriptedDialogs *answers = nullptr;
    // Holds the court: cleanup() deletes this object and only forgets the court pointer.
    CourtThread *host = nullptr;
    Court *court = nullptr;
    MainWindow *window = nullptr;
    // Every answer of the court handed to the window.
    bool settle() const;
};

void TestMainWindow::initTestCase()
{
    // A failure here stops the whole run before the first test, as each of them needs the
    // database.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestMainWindow::init()
{
    answers = fixture.reset();
}

void TestMainWindow::cleanup()
{
    // The window uses the court and must go before the thread that holds it. court is not deleted,
    // only cleared, because it went with host.
    delete window;
    window = nullptr;
    delete host;
    host = nullptr;
    court = nullptr;
    fixture.close();
    answers = nullptr;
}

MainWindow *TestMainWindow::open()
{
    // The court first, on its own thread, as the program builds it.
    host = new CourtThread(0);
    court = host->court();
    window = new MainWindow(court);
    settle();
    return window;
}

// Gives up after 15 seconds and returns false. open() and send() don't look at the result, so a
// court that hangs shows up as a failure of the next check in the test.
bool TestMainWindow::settle() const
{
    return TestSupport::waitUntil([this] { return court->requestsInFlight() == 0; }, 15000);
}

void TestMainWindow::choose(const char *radio)
{
    auto *button = window->findChild<QRadioButton *>(QLatin1String(radio));
    // In a helper, QVERIFY2 marks the test as failed but returns only from the helper: the calling
    // test goes on with the choice not made.
    QVERIFY2(button, radio);
    button->setChecked(true);
}

void TestMainWindow::send()
{
    QTest::mouseClick(window->findChild<QPushButton *>("send"), Qt::LeftButton);
    settle();
}

void TestMainWindow::missingChoices_data()
{
    // radios are the buttons to tick, boxes the texts of the dialogs expected after send. Each row
    // leaves out one choice or all of them.
    QTest::addColumn<QStringList>("radios");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("court missing") << QStringList{"rBtnTaekwondo", "sys_of_cut", "sud3"}
                                   << QStringList{"Корт не выбран"};
    QTest::newRow("sport missing") << QStringList{"kort2", "olimp", "sud5"} << QStringList{"Вид спорта не выбран"};
    // The lists are compared in order, so this row also fixes the sequence of the complaints:
    // court, system, number of judges, sport.
    QTest::newRow("nothing chosen") << QStringList{}
                                    << QStringList{"Корт не выбран", "Система не выбрана",
                                                   "Количество судей не выбрано", "Вид спорта не выбран"};
}

void TestMainWindow::missingChoices()
{
    QFETCH(QStringList, radios);
    QFETCH(QStringList, boxes);
    open();
    for (const QString &radio : radios)
        choose(qPrintable(radio));
    send();
    QCOMPARE(answers->texts(), boxes);
    for (const auto &shown : answers->shown)
        QCOMPARE(shown.kind, QStringLiteral("information"));
    QVERIFY(!window->terminalServer()->isListening());
    QCOMPARE(tabs()->currentIndex(), 0);
    // An incomplete form must leave no trace: no row in settings, besides the closed port and the
    // unchanged page checked above.
    QSqlQuery saved(QStringLiteral("SELECT COUNT(*) FROM settings"));
    QVERIFY(saved.next());
    QCOMPARE(saved.value(0).toInt(), 0);
}

void TestMainWindow::confirmation_data()
{
    QTest::addColumn<QString>("sport");
    QTest::addColumn<QString>("system");
    // page is the index of the tab that must open, console the class expected on it (empty if
    // there is none), systemValue the number stored for the chosen system.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("console");
    QTest::addColumn<int>("systemValue");

    QTest::newRow("cut-off") << "rBtnTaekwondo"
                             << "sys_of_cut" << 1 << "CutOfWindow" << 1;
    QTest::newRow("olympic") << "rBtnTaekwondo"
                             << "olimp" << 3 << "SBSOlimpicWindow" << 2;
    QTest::newRow("flags") << "rBtnTaekwondo"
                           << "flags_2" << 2 << "FlagsWindow" << 3;
    // This system has a page but no console: the tab changes while console() stays null.
    QTest::newRow("kerugi: page only") << "rBtnTaekwondo"
                                       << "rbKerugi" << 4 << "" << 4;
    // For hapkido the sport decides the page: both systems open tab 1 with the same console, yet
    // the chosen system is still stored as 2 or 3.
    QTest::newRow("hapkido with olympic") << "rBtnHapkido"
                                          << "olimp" << 1 << "HapkidoWindow" << 2;
    QTest::newRow("hapkido with flags") << "rBtnHapkido"
                                        << "flags_2" << 1 << "HapkidoWindow" << 3;
}

void TestMainWindow::confirmation()
{
    QFETCH(QString, sport);
    QFETCH(QString, system);
    QFETCH(int, page);
    QFETCH(QString, console);
    QFETCH(int, systemValue);

    open();
    choose(qPrintable(sport));
    choose("kort3");
    choose(qPrintable(system));
    choose("sud5");
    // Announced before send(), which starts the server. Qt Test also fails a test whose expected
    // message never comes, so this line checks the start as well.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    send();

    SettingsHelper settings;
    QCOMPARE(settings.vidInt(), sport == "rBtnHapkido" ? 2 : 1);
    QCOMPARE(settings.kortInt(), 3);
    QCOMPARE(settings.systInt(), systemValue);
    QCOMPARE(settings.ksudInt(), 5);
    QVERIFY(window->terminalServer()->isListening());
    QCOMPARE(answers->shown.size(), 1);
    QCOMPARE(answers->shown[0].title, QStringLiteral("Setting"));
    QCOMPARE(answers->shown[0].text, QStringLiteral("Настройки сохранены или обновлены"));
    QSqlQuery row(
        QStringLiteral("SELECT settings_kort, settings_sys, settings_count_judges, settings_vid FROM settings"));
    QVERIFY(row.next());
    // The four columns are joined into one text in the order of the SELECT: court, system, judges,
    // sport. The cut-off row gives "3151", hapkido with flags "3352".
    QCOMPARE(row.value(0).toString() + row.value(1).toString() + row.value(2).toString() + row.value(3).toString(),
             QStringLiteral("3%1%2%3").arg(systemValue).arg(5).arg(settings.vidInt()));

    QCOMPARE(tabs()->currentIndex(), page);
    // className() names the object's real class, so a HapkidoWindow cannot pass for a CutOfWindow
    // or the other way round.
    QCOMPARE(window->console() ? QString::fromLatin1(window->console()->metaObject()->className()) : QString(),
             console);
    if (console.isEmpty())
        QVERIFY(window->findChildren<CutOfWindow *>().isEmpty());
    else
        QCOMPARE(tabs()->widget(page), window->console());
    // A console takes the place of a tab and adds none, so the count stays at five.
    QCOMPARE(tabs()->count(), 5);
}

void TestMainWindow::hapkidoPage_data()
{
    QTest::addColumn<int>("judges");
    QTest::newRow("0 judges") << 0;
    QTest::newRow("3 judges") << 3;
    QTest::newRow("5 judges") << 5;
}

void TestMainWindow::hapkidoPage()
{
    QFETCH(int, judges);
    SettingsHelper settings;
    settings.vid(2);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(judges);
    // With 0 judges the court counts as unconfigured and its server stays closed. Expecting the
    // message then would itself fail the test.
    if (judges)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    open();
    auto *page = qobject_cast<HapkidoWindow *>(window->console());
    QCOMPARE(bool(page), judges > 0);
    if (!page)
        return; // an unconfigured court waits on the settings page
    // The cut-off console's page, named for hapkido, one button and one
    // «X» per judge.
    QCOMPARE(page->findChild<QTabWidget *>("tabSystem")->tabText(0), QStringLiteral("Хапкидо"));
    for (int n = 1; n <= judges; ++n)
        QVERIFY(page->judgeButton(n) && page->deleteButton(n));
    // The buttons are numbered from 1 to the number of judges; the next number must give null.
    QVERIFY(!page->judgeButton(judges + 1));
    QCOMPARE(window->judgesRegistry(), page->judgesRegistry());
}

void TestMainWindow::seatGivenBack_data()
{
    // Says whether pult1's first connection is still open when the same name asks from the second
    // address.
    QTest::addColumn<bool>("holderConnected");
    QTest::newRow("pult1 moved to another machine") << false;
    QTest::newRow("another machine asks while pult1 is connected") << true;
}

// A terminal asks for a seat from another machine than the one it was seated
// from (command 60): nothing is given by itself, the secretary sees the request
// in the pending list and gives the seat with one click, as seating does.
void TestMainWindow::seatGivenBack()
{
    QFETCH(bool, holderConnected);
    SettingsHelper settings;
    settings.vid(1);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(2);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    open();
    auto *console = qobject_cast<CutOfWindow *>(window->console());
    QVERIFY(console);
    JudgePanel *panel = console->judgePanel();
    QComboBox *pending = panel->pendingCombo();
    auto *giveBack = console->findChild<QPushButton *>("btnGiveBack");
    QVERIFY(giveBack);
    const quint16 port = window->terminalServer()->serverPort();

    // pult1 was seated on judge 1 from 127.0.0.1.
    QScopedPointer<TerminalClient> holder(new TerminalClient("pult1"));
    QVERIFY(holder->connectToServer("127.0.0.1", port));
    holder->announceJudge();
    QTRY_VERIFY(pending->findText("pult1") >= 0);
    // Seating takes two steps: pick the terminal in the pending list, then click the judge's
    // button. The terminal learns its seat from command 0, with the number in nomersud.
    pending->setCurrentIndex(pending->findText("pult1"));
    QTest::mouseClick(panel->judgeButton(1), Qt::LeftButton);
    settle();
    QCOMPARE(holder->waitForCommand(0).value("nomersud").toInt(), 1);
    if (!holderConnected) {
        holder->disconnectFromServer();
        // The button's click property is 1 while the seat's terminal is connected. Waiting for 0
        // makes sure the server has noticed the loss before the second machine asks; otherwise
        // this row could turn into the other one.
        QTRY_COMPARE(panel->judgeButton(1)->property("click").toInt(), 0);
    }

    // A terminal that asks for nothing has nothing to be given back.
    QScopedPointer<TerminalClient> plain(new TerminalClient("pult2"));
    QVERIFY(plain->connectToServer("127.0.0.1", port));
    plain->announceJudge();
    QTRY_VERIFY(pending->findText("pult2") >= 0);
    pending->setCurrentIndex(pending->findText("pult2"));
    QVERIFY(!giveBack->isEnabled());
    // The window is never shown in this test, so isVisible() would be false for any widget.
    // isVisibleTo(console) asks whether the button would appear if the console did.
    QVERIFY(!giveBack->isVisibleTo(console));

    // pult1's name asks for judge 1 from the second machine.
    QScopedPointer<TerminalClient> asker(new TerminalClient("pult1"));
    asker->setLocalAddress("127.0.0.2");
    QVERIFY(asker->connectToServer("127.0.0.1", port));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^ServerTCP: pult1 from 127\\.0\\.0\\.2 asks for judge number "
                                            "1 .*: listed as pending with that request$"));
    // The warning about a doubled name is expected only while the first pult1 is still connected;
    // in the other row it would never come, and the test would fail for that.
    if (holderConnected)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a second terminal calls itself pult1"));
    asker->announceReconnect(1);
    // Searches the list anew at each call and gives -1 when there is no request. The entry starts
    // with the terminal's name and ends with the seat asked for, hence the match on the end.
    const auto requestRow
        = [pending] { return pending->findText(QStringLiteral("просит место №1"), Qt::MatchEndsWith); };
    QTRY_VERIFY(requestRow() >= 0);
    const QString listed = pending->itemText(requestRow());
    QVERIFY2(listed.startsWith(QLatin1String("pult1")), qPrintable(listed));
    // Waits 200 ms for a seat that must not come; an empty answer means that nothing was given
    // without the secretary.
    QVERIFY(asker->waitForCommand(0, 200).isEmpty());
    // Nothing is taken from the holder meanwhile.
    QCOMPARE(panel->judgeSeats()->isSeated(1), holderConnected);

    // Choosing the request in the list is what brings up the button, which stayed hidden and
    // disabled for pult2.
    pending->setCurrentIndex(requestRow());
    QVERIFY(giveBack->isVisibleTo(console));
    QVERIFY(giveBack->isEnabled());
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression("judge number 1 given back to pult1.* from 127\\.0\\.0\\.2 by the "
                                            "secretary$"));
    QTest::mouseClick(giveBack, Qt::LeftButton);
    settle();
    QCOMPARE(asker->waitForCommand(0).value("nomersud").toInt(), 1);
    // The seat is compared on both sides: the asker was told number 1, and the button shows a
    // connected terminal with the name the seats hold for it.
    QCOMPARE(panel->judgeButton(1)->property("click").toInt(), 1);
    QCOMPARE(panel->judgeButton(1)->text(), QStringLiteral("Судья 1\n") + panel->judgeSeats()->seatedOn(1));
    QVERIFY(panel->judgeSeats()->seatedOn(1).startsWith(QLatin1String("pult1")));
    // Only the request that was granted leaves the list; pult2, which has nothing to do with it,
    // keeps waiting.
    QCOMPARE(requestRow(), -1);
    QVERIFY(pending->findText("pult2") >= 0);
    QVERIFY(!giveBack->isVisibleTo(console));

    if (holderConnected) {
        // The earlier holder lost the seat as in any seating: it waits to be seated again.
        QTRY_VERIFY(pending->findText("pult1") >= 0);
        return;
    }
    // The seat is now bound to the second machine: from there it comes back by itself.
    asker->disconnectFromServer();
    QTRY_COMPARE(panel->judgeButton(1)->property("click").toInt(), 0);
    QVERIFY(asker->connectToServer("127.0.0.1", port));
    // Drops the earlier command 0 that gave the seat. Without this the wait below would find the
    // old message and pass even if the reconnect got no answer.
    asker->clearReceived();
    asker->announceReconnect(1);
    QCOMPARE(asker->waitForCommand(0).value("nomersud").toInt(), 1);
    QTRY_COMPARE(panel->judgeButton(1)->property("click").toInt(), 1);
}

void TestMainWindow::titles()
{
    open();
    IpMonitor *monitor = window->addressMonitor();
    // Replaces the computer's own addresses with fixed ones, and onNetworkChanged() is called by
    // hand, so the titles don't depend on the machine that runs the test. The first address is
    // shown as Eth, the second as WiFi.
    monitor->setAddressSource({QHostAddress("192.168.1.5"), QHostAddress("10.0.0.7")});
    monitor->onNetworkChanged();
    QCOMPARE(window->windowTitle(), QStringLiteral("ЗАВО-сервер Eth: 192.168.1.5, WiFi: 10.0.0.7 / ver. 1.7.0"));
    // The first argument ends up as WiFi. The empty second one leaves the Eth part out of the
    // title altogether.
    window->onIpAddressesChanged("10.0.0.7", "");
    QCOMPARE(window->windowTitle(), QStringLiteral("ЗАВО-сервер WiFi: 10.0.0.7 / ver. 1.7.0"));
    monitor->setAddressSource({});
    monitor->onNetworkChanged();
    QCOMPARE(window->windowTitle(), QStringLiteral("ЗАВО-сервер (нет сети) / ver. 1.7.0"));

    // The results page is off until switched on, then on the address chosen
    // for it (apart from the terminals'), and the title says where.
    QVERIFY(!window->findChild<QCheckBox *>("liveEnabled")->isChecked());
    QVERIFY(!court->liveResults()->isListening());
    auto *address = window->findChild<QComboBox *>("liveAddress");
    QCOMPARE(address->currentData().toString(), QStringLiteral("127.0.0.1"));
    // findData() gives -1 for a missing entry, so "greater than 0" means that the address is
    // offered but is not the first in the list.
    QVERIFY(address->findData(QStringLiteral("0.0.0.0")) > 0);
    window->findChild<QCheckBox *>("liveEnabled")->setChecked(true);
    // Port 0 leaves the choice to the system, so the title is compared with the port the page
    // really got.
    window->findChild<QSpinBox *>("livePort")->setValue(0);
    choose("rBtnTaekwondo");
    choose("kort3");
    choose("sys_of_cut");
    choose("sud3");
    send();
    QTRY_VERIFY(court->liveResults()->isListening());
    QCOMPARE(court->liveResults()->address(), QStringLiteral("127.0.0.1"));
    QVERIFY2(window->windowTitle().endsWith(
                 QStringLiteral(" · результаты: http://127.0.0.1:%1/").arg(court->liveResults()->port())),
             qPrintable(window->windowTitle()));
}

void TestMainWindow::ctrlSStopsTheCourt()
{
    SettingsHelper settings;
    settings.vid(1);
    settings.kort(1);
    settings.syst(3);
    settings.ksud(3);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    open();
    QVERIFY(window->terminalServer()->isListening());
    QCOMPARE(tabs()->currentIndex(), 2);

    QSignalSpy stopped(window, &MainWindow::stopServer);
    QSignalSpy screens(window, &MainWindow::closeScreenMain);
    window->show();
    // A key press reaches a shortcut only in the active window, so the window is shown and
    // activated before Ctrl+S is sent.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    settle();
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 404}}));
    QCOMPARE(screens.count(), 1);
    // The number of judges falls from 3 to 0, and this is what makes the next start find an
    // unconfigured court.
    QCOMPARE(settings.ksudInt(), 0);
    QCOMPARE(tabs()->currentIndex(), 0);
    QVERIFY(!window->terminalServer()->isListening());

    // The next start waits on the settings page.
    QTest::ignoreMessage(QtInfoMsg, "Close main");
    window->close();
    // open() overwrites both pointers without freeing anything, so the old pair is deleted by hand
    // first, in the same order as in cleanup().
    delete window;
    delete host;
    open();
    QCOMPARE(tabs()->currentIndex(), 0);
    QVERIFY(!window->terminalServer()->isListening());
}

void TestMainWindow::replacedConsoleIsGone()
{
    open();
    for (const char *radio : {"rBtnTaekwondo", "kort1", "sys_of_cut", "sud3"})
        choose(radio);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    send();
    // A QPointer becomes null by itself when its object is destroyed, which lets the test see that
    // the old console is really gone and not just hidden.
    QPointer<QMainWindow> first = window->console();
    QVERIFY(first);
    send();          // already listening: the server is left as it is
    QVERIFY(!first); // destroyed, so it can no longer react to the terminals
    QVERIFY(window->console());
    QCOMPARE(window->findChildren<CutOfWindow *>().size(), 1);
    QCOMPARE(tabs()->count(), 5);
    QCOMPARE(tabs()->widget(1), window->console());

    // Switching to hapkido puts its console in the cut-off console's place.
    choose("rBtnHapkido");
    send();
    QVERIFY(qobject_cast<HapkidoWindow *>(window->console()));
    QCOMPARE(window->findChildren<CutOfWindow *>().size(), 1); // hapkido's own, the cut-off one is gone
    QCOMPARE(tabs()->widget(1), window->console());
}

void TestMainWindow::busyTerminalPortIsReported()
{
    // Occupies a port chosen by the system, on all addresses, so that the court's own attempt to
    // listen there has to fail.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    // Built by hand because open() always asks for port 0, which would find a free port. The rest
    // follows the steps of open().
    host = new CourtThread(squatter.serverPort());
    court = host->court();
    window = new MainWindow(court);
    settle();
    for (const char *radio : {"rBtnTaekwondo", "kort1", "sys_of_cut", "sud3"})
        choose(radio);
    QTest::ignoreMessage(QtWarningMsg, "startServer Error!!!");
    send();
    const QString port = QString::number(squatter.serverPort());
    // Looks through all dialogs, since the warning need not be the only one or the last. Only its
    // beginning is compared, with the busy port filled in.
    QVERIFY(std::any_of(answers->shown.cbegin(), answers->shown.cend(), [&](const ScriptedDialogs::Shown &s) {
        return s.kind == QLatin1String("warning")
               && s.text.startsWith(QStringLiteral("Порт %1 для пультов не открыт").arg(port));
    }));
    QVERIFY(window->findChild<QPushButton *>("btnTCP")->styleSheet().contains("red"));
}

void TestMainWindow::fitsACourtLaptopAndKeepsItsSize_data()
{
    // Only the sport and the system change from row to row; the court and the seven judges are the
    // same for all.
    QTest::addColumn<QString>("sport");
    QTest::addColumn<QString>("system");
    QTest::newRow("cut-off") << "rBtnTaekwondo"
                             << "sys_of_cut";
    QTest::newRow("side by side") << "rBtnTaekwondo"
                                  << "olimp";
    QTest::newRow("flags") << "rBtnTaekwondo"
                           << "flags_2";
    QTest::newRow("hapkido") << "rBtnHapkido"
                             << "sys_of_cut";
}

// Seven judges, the widest court: every console fits a court laptop.
void TestMainWindow::fitsACourtLaptopAndKeepsItsSize()
{
    QFETCH(QString, sport);
    QFETCH(QString, system);
    open();
    for (const QString &radio : {sport, QStringLiteral("kort1"), system, QStringLiteral("sud7")})
        choose(qPrintable(radio));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    send();
    QVERIFY(window->console());
    // Everything of the console can be reached on a 1366×768 screen (less the task bar).
    const QSize least = window->minimumSizeHint();
    // 740 leaves 28 pixels of the 768 for the task bar. The minimum size hint is what the layouts
    // need at least: if it were larger, the window could not be made to fit.
    QVERIFY2(least.width() <= 1366 && least.height() <= 740,
             qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
    // The hint tells how small the window can get; this checks the size it really has after the
    // console was opened.
    QVERIFY(window->width() <= 1366 && window->height() <= 740);

    window->resize(1350, 690);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The size is read back, not assumed to be 1350×690, because the window system may change what
    // was asked for. The second window is compared with what the first one really had.
    const QSize chosen = window->size();
    QTest::ignoreMessage(QtInfoMsg, "Close main");
    // The window is closed before it is deleted, as when the program ends; the expected "Close
    // main" message shows that the closing code ran.
    window->close();
    delete window;
    // Only the window is new. The court and its thread live on, so the settings are still in force
    // and the same console has to fit into the remembered size.
    window = new MainWindow(court);
    settle();
    QCOMPARE(window->size(), chosen);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
