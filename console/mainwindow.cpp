/*
 * Runs the operator's main window: it stores the court's settings, claims the court in the
 * database, starts the terminal server and the results page, and mounts the console that fits the
 * chosen sport and system. Terminal messages arrive as ServerTCP signals and go to the mounted
 * console, whose signals carry the answers back; hapkido is handled in this window. Stored
 * settings decide what loadWidget() shows. Order matters: the court is claimed before the
 * listeners start, the old console is dropped before a new one is mounted, and terminals are
 * announced again after the new console is wired.
 */
#include "console/mainwindow.h"
#include "server/protocol.h"

#include "app/ipmonitor.h"
#include "console/countdown.h"
#include "console/gradegrid.h"
#include "console/judgepanel.h"
#include "console/judgesregistry.h"
#include "console/nextround.h"
#include "console/performanceclock.h"
#include "console/operatordialogs.h"
#include "cutoff/cutofwindow.h"
#include "cutoff/performancerun.h"
#include "db/sqlrequest.h"
#include "olympic/flagswindow.h"
#include "olympic/sbsolimpicwindow.h"
#include "server/livefeed.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "screens/ekran_ocen.h"
#include "console/performancetables.h"
#include "ui_mainwindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QJsonArray>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>

namespace {
const char *const titleSuffix = " / ver. 1.7.0";

// Empties a layout so that it can be filled again. takeAt() hands over ownership of the item, so
// the item and its widget are both deleted here; a stretch has no widget, and deleting a null
// pointer does nothing.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Style sheet rules that select on a dynamic property are matched when a widget is polished. A
// property set after that shows no effect until the widget is polished again.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
} // namespace

MainWindow::MainWindow(QWidget *parent, quint16 terminalPort)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    ui->competitionName->setText(settingsHelper.competitionString());
    // Fits a 1366×768 court laptop; the operator's own size comes back.
    resize(1340, 700);
    restoreGeometry(settingsHelper.windowGeometry());
    // The three designed pages are remembered because a mounted console takes their place in the
    // tab widget; dropConsole() puts the right one back.
    serverPage = ui->Server;
    olimpicPage = ui->olimpic;
    flagPage = ui->flag;

    // Created before the first title is built, since setTitleFrom() adds the results address while
    // this page is listening.
    live = new LiveResults(this);
    feed = new LiveFeed(live, this);
    ui->liveEnabled->setChecked(settingsHelper.liveEnabledBool());
    ui->livePort->setValue(settingsHelper.livePortInt());
    ui->liveQr->setChecked(settingsHelper.liveQrBool());

    ipMonitor = new IpMonitor(this);
    updateWindowTitle();
    connect(ipMonitor, &IpMonitor::ipAddressesChanged, this, &MainWindow::onIpAddressesChanged);

    server = new ServerTCP(nullptr, terminalPort);
    sql = new SqlRequest;
    sql->connectDB();

    // Both state buttons stay hidden until loadWidget() has a court to show; their colours are
    // kept up to date meanwhile.
    ui->btnTCP->hide();
    ui->btnMySQL->hide();
    if (sql->isConnected())
        markGreen(ui->btnMySQL);
    else
        showDatabaseState(false, 0);
    connect(server, &ServerTCP::databaseState, this, &MainWindow::showDatabaseState);

    shortcutCtrlS = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(shortcutCtrlS, &QShortcut::activated, this, &MainWindow::slotShortcutCtrlS);
    // No slot is connected here: wireConsole() connects this shortcut to whichever console is
    // mounted, and dropConsole() takes the connection away again.
    shortcutCtrlJ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+J")), this);

    ui->tabWidget->setCurrentIndex(0);
    ui->tabWidget->setProperty("styleclass", "tabwidget");
    repolish(ui->tabWidget);

    hapkidoClock = new PerformanceClock(this);
    // The label is the context object of the connection, so the lambda is disconnected when the
    // label is destroyed and cannot write to a dead widget.
    connect(hapkidoClock->performance(), &Countdown::changed, ui->lTimerPerfomance,
            [this](int, const QString &text) { ui->lTimerPerfomance->setText(text); });
    connect(hapkidoClock->rest(), &Countdown::changed, ui->lTimerRelax,
            [this](int, const QString &text) { ui->lTimerRelax->setText(text); });
    // The buttons reach the register through this window's own slots.
    registry = new JudgesRegistry({ui->tableJudgesWidget, ui->addRecording, ui->addJudges, ui->delBtnJudges,
                                   ui->addNFC},
                                  false, this);
    // The register's messages leave in two steps, from its signal to this window's signal of the
    // same name and from there to the server.
    connect(registry, &JudgesRegistry::sendSaveJudges, this, &MainWindow::sendSaveJudges);
    connect(registry, &JudgesRegistry::sendNFCLable, this, &MainWindow::sendNFCLable);
    connect(this, &MainWindow::sendSaveJudges, server, &ServerTCP::SendToDevice);
    connect(this, &MainWindow::sendNFCLable, server, &ServerTCP::SendToDevice);
    connect(server, &ServerTCP::connect_add_judges, this, &MainWindow::cardTerminalAnnounced);
    connect(server, &ServerTCP::send_nfc_label, this, &MainWindow::cardRead);
    connect(server, &ServerTCP::terminalLeft, this, &MainWindow::terminalLeft);
    wireHapkido();

    // A court another copy of the program serves is not mounted here.
    if (settingsHelper.ksudInt() != 0 && startTerminalServer())
        loadWidget();
}

MainWindow::~MainWindow()
{
    // The console goes first, while the server and feed it is detached from and the tab widget
    // that gets its page back still exist.
    dropConsole();
    if (claimedCourt != 0)
        sql->releaseCourt(claimedCourt);
    delete server;
    delete sql;
    delete ui;
}

void MainWindow::showDatabaseState(bool answering, int waitingGrades)
{
    // Red while the database does not answer, with the grades kept meanwhile.
    ui->btnMySQL->setText(waitingGrades > 0 ? QStringLiteral("MySQL (%1)").arg(waitingGrades)
                                            : QStringLiteral("MySQL"));
    ui->btnMySQL->setToolTip(answering ? QString()
                                       : QStringLiteral("Нет связи с базой данных; оценок ждут записи: %1")
                                             .arg(waitingGrades));
    if (answering)
        markGreen(ui->btnMySQL);
    else
        ui->btnMySQL->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: red"));
}

// Brings the results page in line with the stored settings and may be called again at any time: a
// page that is already listening is left alone. A busy port brings a warning but does not stop the
// court, because the caller goes on to the terminals.
void MainWindow::startLiveResults()
{
    if (!settingsHelper.liveEnabledBool()) {
        live->stop();
    } else if (!live->isListening() && !live->start(quint16(settingsHelper.livePortInt()))) {
        dialogs().warning(this, tr("Результаты"),
                          tr("Порт %1 для страницы результатов занят: страница не работает. Выберите другой порт "
                             "на странице настроек.")
                              .arg(settingsHelper.livePortInt()));
    }
    feed->refreshAll();
    showLiveAddress();
}

QString MainWindow::liveAddress() const
{
    if (!live->isListening())
        return {};
    const QString host = !ipMonitor->ethernet().isEmpty() ? ipMonitor->ethernet()
                         : !ipMonitor->wifi().isEmpty()    ? ipMonitor->wifi()
                                                           : QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2/").arg(host).arg(live->port());
}

void MainWindow::showLiveAddress()
{
    // Passes the stored addresses back in, so that the title is built again with the present state
    // of the results page.
    setTitleFrom(titleAddresses);
    // The hall's score screen shows the address as a QR code between performances.
    if (auto *cutOff = qobject_cast<CutOfWindow *>(activeConsole.data()))
        cutOff->scoreScreen()->setLiveAddress(settingsHelper.liveQrBool() ? liveAddress() : QString());
}

// Claims the configured court and opens its listeners. False means that the court could not be
// claimed, and callers must then not mount a console. A terminal port that fails to open brings a
// warning but still returns true.
bool MainWindow::startTerminalServer()
{
    const int court = settingsHelper.kortInt();
    // Moving from court 2 to court 3 releases 2 and then claims 3. If 3 is taken, claimedCourt
    // becomes 0, so no court is held and the next call tries the claim again. Sending the same
    // court twice keeps the claim as it is.
    if (court != claimedCourt) {
        if (claimedCourt != 0)
            sql->releaseCourt(claimedCourt);
        claimedCourt = sql->claimCourt(court) ? court : 0;
    }
    if (claimedCourt == 0) {
        // Two copies of a court would both take judges, both answer the phones.
        ui->btnTCP->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: red"));
        dialogs().warning(this, tr("Корт"),
                          tr("Корт %1 уже обслуживает другая копия программы (на этом или другом компьютере) с "
                             "той же базой данных. Пульты и страница результатов не запущены: закройте другую "
                             "копию или выберите другой корт и нажмите «Отправить».")
                              .arg(court));
        return false;
    }
    startLiveResults();
    // A server that is already listening is not started again, so settings can be sent once more
    // while terminals are connected.
    if (!server->isListening())
        server->startServer();
    if (server->isListening()) {
        markGreen(ui->btnTCP);
        return true;
    }
    // Without the port no terminal can reach the court: say so, and why.
    ui->btnTCP->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: red"));
    dialogs().warning(this, tr("Пульты"),
                      tr("Порт %1 для пультов не открыт: %2.\nСудейские пульты не смогут подключиться. Закройте "
                         "другую программу на этом порту (например, вторую копию сервера) и нажмите «Отправить» "
                         "ещё раз.")
                          .arg(server->configuredPort())
                          .arg(server->errorString()));
    // The console is mounted even without the port. Sending the settings again retries it, because
    // the server is still not listening then.
    return true;
}

void MainWindow::markGreen(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: green"));
}

// ---------------------------------------------------------------------------
// Title

void MainWindow::setTitleFrom(const QString &addresses)
{
    // Kept for showLiveAddress(), which has to rebuild the title when the results page starts or
    // stops although no address has changed.
    titleAddresses = addresses;
    QString title = addresses.isEmpty() ? QStringLiteral("ЗАВО-сервер (нет сети)") + QLatin1String(titleSuffix)
                                        : QStringLiteral("ЗАВО-сервер ") + addresses + QLatin1String(titleSuffix);
    // Where coaches and the results office find the page.
    if (live && live->isListening() && ipMonitor)
        title += QStringLiteral(" · результаты: ") + liveAddress();
    setWindowTitle(title);
}

void MainWindow::updateWindowTitle()
{
    if (!ipMonitor) {
        setWindowTitle(QStringLiteral("ЗАВО-сервер (монитор не создан)") + QLatin1String(titleSuffix));
        return;
    }
    setTitleFrom(ipMonitor->allIps());
}

void MainWindow::onIpAddressesChanged(const QString &wifiIp, const QString &ethernetIp)
{
    // Must come before showLiveAddress(), which reads the address text stored by this call; the
    // other way round it would build the title from the old one.
    setTitleFrom(IpMonitor::addressText(wifiIp, ethernetIp));
    showLiveAddress();
}

// ---------------------------------------------------------------------------
// Settings page

int MainWindow::checkedChoice(QWidget *container)
{
    // The result is the button's position among the container's direct children, counted from 1:
    // the third button gives 3, and none checked gives 0. These numbers are stored and later
    // chosen on in loadWidget(), so changing the order of the buttons in the form changes their
    // meaning.
    const QList<QRadioButton *> buttons
        = container->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->isChecked())
            return i + 1;
    }
    return 0;
}

// Stores the settings page and, when the four choices are made, puts the court to work. setupUi()
// connects this slot through its name, so renaming it or the button breaks the link without a
// compile error.
void MainWindow::on_send_clicked()
{
    vidChoice = checkedChoice(ui->vid_sporta);
    kortChoice = checkedChoice(ui->kort_num);
    systChoice = checkedChoice(ui->sys);
    judgesChoice = checkedChoice(ui->kol_sud);
    // Turns the position of the choice into a number of judges: the third button gives counts[2],
    // which is 5.
    static const int counts[] = {1, 3, 5, 7};
    if (judgesChoice >= 1 && judgesChoice <= 4)
        judgesCount = counts[judgesChoice - 1];

    settingsHelper.competition(ui->competitionName->text().trimmed());
    // Compared before the new values are written below; afterwards the stored settings and the
    // widgets would agree and no change would be seen.
    const bool liveChanged = settingsHelper.livePortInt() != ui->livePort->value()
                             || settingsHelper.liveEnabledBool() != ui->liveEnabled->isChecked();
    settingsHelper.liveEnabled(ui->liveEnabled->isChecked());
    settingsHelper.livePort(ui->livePort->value());
    settingsHelper.liveQr(ui->liveQr->isChecked());
    if (liveChanged)
        live->stop(); // started again on the new port, or left off
    // Written before startTerminalServer() and addBase(), which read court, system, sport and
    // judges back from the settings instead of taking them as arguments.
    settingsHelper.vid(vidChoice);
    settingsHelper.kort(kortChoice);
    settingsHelper.syst(systChoice);
    settingsHelper.ksud(judgesCount);

    if (vidChoice && kortChoice && systChoice && judgesChoice) {
        // A court that cannot be claimed ends here, before addBase() would save its settings in
        // the database and mount a console.
        if (!startTerminalServer())
            return;
        addBase();
    } else {
        proverka();
    }
}

void MainWindow::proverka()
{
    // The checks are independent of one another: with neither court nor system chosen, the
    // operator gets two messages, one after the other.
    if (kortChoice == 0)
        dialogs().information(this, tr("Корт"), tr("Корт не выбран"));
    if (systChoice == 0)
        dialogs().information(this, tr("Система"), tr("Система не выбрана"));
    if (judgesCount == 0)
        dialogs().information(this, tr("Количество судей"), tr("Количество судей не выбрано"));
    if (vidChoice == 0)
        dialogs().information(this, tr("Вид спорта"), tr("Вид спорта не выбран"));
}

// Saves the court's settings in the database and mounts the console only when that worked; a
// result of 0 from settingsAdd() counts as failure.
void MainWindow::addBase()
{
    const QMap<QString, QString> map{{"court", QString::number(settingsHelper.kortInt())},
                                     {"system", QString::number(settingsHelper.systInt())},
                                     {"countJudges", QString::number(settingsHelper.ksudInt())},
                                     {"vidSport", QString::number(settingsHelper.vidInt())}};
    if (sql->settingsAdd(map) != 0) {
        dialogs().information(this, tr("Setting"), tr("Настройки сохранены или обновлены"));
        loadWidget();
        return;
    }
    // After a failed save the stored choices are cleared. With the number of judges at 0 the
    // constructor does not start the server, so the next launch stays on the settings page.
    settingsHelper.vid(0);
    settingsHelper.kort(0);
    settingsHelper.syst(0);
    settingsHelper.ksud(0);
    dialogs().information(this, tr("Setting"), tr("Ошибам при сохранении настроек"));
}

// ---------------------------------------------------------------------------
// Work page

namespace {
// What every judging console exchanges with the terminal server and the window.
template <class Console>
void wireConsole(MainWindow *window, ServerTCP *server, QShortcut *ctrlJ, Console *console, LiveFeed *feed)
{
    // The results page follows the console's run and lists.
    feed->attach(console->template findChild<ZAVO::PerformanceRun *>());
    // Searches the whole tree of children, so the tables must exist by now: one that a console
    // creates later would not report its reloads to the feed.
    for (PerformanceTables *tables : console->template findChildren<PerformanceTables *>())
        QObject::connect(tables, &PerformanceTables::reloaded, feed, &LiveFeed::listChanged);
    // The template takes these slots and signals by name from the console type. A new kind of
    // console must have them, with matching parameters, or it does not compile.
    QObject::connect(ctrlJ, &QShortcut::activated, console, &Console::slotShortcutCtrlJ);
    QObject::connect(window, &MainWindow::closeScreenMain, console, &Console::closeScreen);
    QObject::connect(server, &ServerTCP::connect_judges, console, &Console::connectJudges);
    QObject::connect(server, &ServerTCP::sig_dickconnect, console, &Console::diskonectJudges);
    QObject::connect(server, &ServerTCP::reconnectJudges, console, &Console::judgesConnect);
    QObject::connect(server, &ServerTCP::perfomance_judges, console, &Console::perfomanceJudges);
    QObject::connect(server, &ServerTCP::read_ocenki, console, &Console::readOcenki);
    QObject::connect(server, &ServerTCP::terminalLeft, console, &Console::terminalLeft);
    QObject::connect(console, &Console::connectDevice, server, &ServerTCP::SendToDevice);
    QObject::connect(console, &Console::reconnectDevice, server, &ServerTCP::SendToDevice);
    QObject::connect(console, &Console::startPerfomanceDevice, server, &ServerTCP::SendToCLient);
    QObject::connect(console, &Console::stopVistup, server, &ServerTCP::SendToCLient);
    QObject::connect(console, &Console::ocenkiSelect, server, &ServerTCP::SendToCLient);
    QObject::connect(console, &Console::connectCountJudges, server, &ServerTCP::SendToCLient);
    // Everything listens now: the performance running when the program
    // stopped is taken up again, before the terminals are seated anew.
    console->performanceRun()->resume();
}
} // namespace

void MainWindow::setWorkPage(int index, QWidget *page)
{
    // The caption is read first because it goes away with the tab. removeTab() does not delete the
    // page it takes out, so a designed page can return later and a removed console still has to be
    // deleted by its owner.
    const QString title = ui->tabWidget->tabText(index);
    ui->tabWidget->removeTab(index);
    ui->tabWidget->insertTab(index, page, title);
}

void MainWindow::dropConsole()
{
    // Done even when no console is mounted, and before the deletion below, so that the feed does
    // not go on following a run that belongs to the old console.
    feed->attach(nullptr);
    if (!activeConsole)
        return;
    // Exactly one console may answer the terminals: the old one goes away.
    QMainWindow *old = activeConsole;
    // Cleared before the deletion, so that code reached from here on, such as activeRegistry(),
    // finds no console instead of one that is being taken apart.
    activeConsole = nullptr;
    // The four calls cut the connections in both directions with the server and those from the
    // shortcut and this window, so nothing can reach the console or come from it while its page is
    // swapped.
    disconnect(server, nullptr, old, nullptr);
    disconnect(old, nullptr, server, nullptr);
    disconnect(shortcutCtrlJ, nullptr, old, nullptr);
    disconnect(this, nullptr, old, nullptr);
    const int index = ui->tabWidget->indexOf(old);
    // Puts back the designed page that the console had replaced. The pairs must match the mount
    // functions: side by side takes tab 3, flags tab 2 and cut-off tab 1.
    if (index >= 0)
        setWorkPage(index, old->inherits("SBSOlimpicWindow") ? olimpicPage
                           : old->inherits("FlagsWindow")    ? flagPage
                                                             : serverPage);
    // Needed because taking the page out of the tab widget does not delete the console.
    delete old;
}

// Shows the work page for the stored sport and system. The numbers are the positions given by
// checkedChoice(), so sport 1 with system 3 mounts the flags console. Values without a case here
// leave the present page as it is.
void MainWindow::loadWidget()
{
    ui->btnTCP->show();
    ui->btnMySQL->show();
    const int sport = settingsHelper.vidInt();
    if (sport == 1) {
        switch (settingsHelper.systInt()) {
        case 1:
            mountCutOff();
            break;
        case 2:
            mountSideBySide();
            break;
        case 3:
            mountFlags();
            break;
        case 4:
            // This system mounts no console: the old one is removed and the window switches to a
            // fixed tab.
            dropConsole();
            ui->tabWidget->setCurrentIndex(4);
            break;
        default:
            break;
        }
    } else if (sport == 2) {
        // Hapkido uses tab 1, the same one the cut-off console occupies while mounted. Dropping
        // the console first brings the designed page back before it is filled.
        dropConsole();
        ui->tabWidget->setCurrentIndex(1);
        loadViewHapkido();
    }
}

void MainWindow::mountCutOff()
{
    dropConsole();
    auto *console = new CutOfWindow;
    activeConsole = console;
    setWorkPage(1, console);
    ui->tabWidget->setCurrentIndex(1);

    wireConsole(this, server, shortcutCtrlJ, console, feed);
    connect(console, &CutOfWindow::deleteGradesJudges, server, &ServerTCP::SendToCLient);
    // The console's «Судьи» tab is the register while it is mounted.
    console->judgesRegistry()->setCardTerminal(registry->cardTerminal());
    connect(console->judgesRegistry(), &JudgesRegistry::sendSaveJudges, server, &ServerTCP::SendToDevice);
    connect(console->judgesRegistry(), &JudgesRegistry::sendNFCLable, server, &ServerTCP::SendToDevice);
    showLiveAddress();
    connect(console, &CutOfWindow::exitPulti, server, &ServerTCP::SendToCLient);
    // Terminals still connected from before the court was configured again.
    server->reannounceTerminals();
}

void MainWindow::mountSideBySide()
{
    dropConsole();
    auto *console = new SBSOlimpicWindow;
    activeConsole = console;
    // The index must agree with the page dropConsole() restores for this class; otherwise a
    // designed page would return to the wrong tab.
    setWorkPage(3, console);
    ui->tabWidget->setCurrentIndex(3);

    wireConsole(this, server, shortcutCtrlJ, console, feed);
    server->reannounceTerminals();
}

void MainWindow::mountFlags()
{
    dropConsole();
    auto *console = new FlagsWindow;
    activeConsole = console;
    setWorkPage(2, console);
    ui->tabWidget->setCurrentIndex(2);
    wireConsole(this, server, shortcutCtrlJ, console, feed);
    server->reannounceTerminals();
}

void MainWindow::slotShortcutCtrlS()
{
    // People press Ctrl+S by habit to "save": stopping a working court is asked first.
    const int terminals = server->clientDescriptors().size();
    // The pointer's type does not offer performanceRun(), so the console is tried as each of the
    // three kinds. At most one cast succeeds, and without a console all three are null and no run
    // counts as running.
    const auto *cutOff = qobject_cast<CutOfWindow *>(activeConsole.data());
    const auto *sideBySide = qobject_cast<SBSOlimpicWindow *>(activeConsole.data());
    const auto *flags = qobject_cast<FlagsWindow *>(activeConsole.data());
    const bool running = (cutOff && cutOff->performanceRun()->isRunning())
                         || (sideBySide && sideBySide->performanceRun()->isRunning())
                         || (flags && flags->performanceRun()->isRunning());
    // With no terminal connected and no performance running there is nothing to lose, so the
    // question is skipped.
    if ((terminals > 0 || running)
        && !dialogs().confirm(this, tr("Подтверждение"),
                              tr("Остановить работу корта и вернуться к настройкам?%1\nПодключено пультов: %2.")
                                  .arg(running ? tr("\nИдёт выступление.") : QString())
                                  .arg(terminals)))
        return;
    // A stored count of 0 keeps the next launch on the settings page. The claim on the court is
    // not given up here, so sending the same court again does not have to claim it anew.
    settingsHelper.ksud(0);
    ui->tabWidget->setCurrentIndex(0);
    server->stopServer();
    emit stopServer(QJsonObject{{Protocol::command, Protocol::Out::ServerStopped}});
    emit closeScreenMain();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    settingsHelper.windowGeometry(saveGeometry());
    qInfo() << "Close main";
    emit closeScreenMain();
    sql->discDB();
    event->accept();
}

// ---------------------------------------------------------------------------
// Hapkido page

void MainWindow::wireHapkido()
{
    // The terminals reach the hapkido page only while it is the work page.
    auto hapkido = [this] { return hapkidoPanel && settingsHelper.vidInt() == 2 && !activeConsole; };
    // The condition is tested when a signal arrives, not while wiring: the panel is built later,
    // may be replaced, and stays in existence when another sport is chosen. Reading it through
    // `this` gives the present panel, and the test keeps a leftover one from answering for a
    // mounted console.
    connect(server, &ServerTCP::connect_judges, this, [this, hapkido](int id) {
        if (hapkido())
            hapkidoPanel->announceDevice(id);
    });
    connect(server, &ServerTCP::reconnectJudges, this, [this, hapkido](const QJsonObject &message) {
        if (hapkido())
            hapkidoPanel->terminalBack(message);
    });
    connect(server, &ServerTCP::sig_dickconnect, this, [this, hapkido](int judge) {
        if (hapkido())
            hapkidoPanel->terminalDropped(judge);
    });
    connect(server, &ServerTCP::connect_timekeeper, this, &MainWindow::connectTimekeeper);
    connect(server, &ServerTCP::connect_participants, this, &MainWindow::connectParticipants);
    connect(server, &ServerTCP::connect_main_judges, this, &MainWindow::connectMainJudges);
    connect(this, &MainWindow::startPerfomance, server, &ServerTCP::SendToDevice);
    connect(this, &MainWindow::participantsDevice, server, &ServerTCP::SendToDevice);
    connect(ui->OK, &QPushButton::clicked, this, &MainWindow::confirmHapkidoCategory);
    connect(ui->start, &QPushButton::clicked, this, &MainWindow::nextHapkidoParticipant);
}

void MainWindow::confirmHapkidoCategory()
{
    const QString category = ui->catEdit->text().trimmed();
    if (category.isEmpty()) {
        dialogs().information(this, tr("Добавление"), tr("Категория пустая!"));
        return;
    }
    hapkidoCategory = category;
    // Rounds count from 1: a category for which lastRound() gives 0 starts in round 1, while one
    // with 3 goes on in round 3.
    hapkidoRound = qMax(1, sql->lastRound(category));
    // The first press of the start button raises this to 1.
    hapkidoNumber = 0;
    ui->btnNextKrug->setEnabled(true);
    // A new category: the participants display gets the whole list again.
    participantsSent = 0;
    if (participantsSocket > 0)
        sendParticipants();
}

void MainWindow::nextHapkidoParticipant()
{
    if (hapkidoCategory.isEmpty()) {
        dialogs().information(this, tr("Старт"), tr("Введите категорию и нажмите «OK»."));
        return;
    }
    // The participants display shows who performs now.
    ++hapkidoNumber;
    // The number moves on without a display too. One that connects later first gets the list, and
    // then the current number with the next press.
    if (participantsSocket > 0)
        sendParticipants();
}

void MainWindow::loadViewHapkido()
{
    ui->total2->hide();
    ui->total->hide();

    // A second build replaces the first instead of adding to it.
    delete hapkidoPanel;
    delete hapkidoGrid;
    // The panel's buttons belong to these layouts, so deleting the panel leaves them behind.
    // Without this step a second load would show the old judge buttons next to the new ones.
    for (QLayout *layout : {static_cast<QLayout *>(ui->first_accurasy),
                            static_cast<QLayout *>(ui->first_presentation),
                            static_cast<QLayout *>(ui->button_judges),
                            static_cast<QLayout *>(ui->del_button)})
        clearLayout(layout);
    // Keeps a stored count within what the page is built for: 5 stays 5, while 9 would become 7.
    const int judges = qBound(0, settingsHelper.ksudInt(), 7);
    hapkidoGrid = new GradeGrid({ui->first_accurasy, ui->first_presentation}, judges, QStringLiteral("grades"), this);
    hapkidoPanel = new JudgePanel(judges, ui->button_judges, ui->del_button, this);
    hapkidoPanel->pendingCombo()->hide();
    // Connected anew on each load because the connections of the former panel ended with its
    // deletion; signals are therefore not delivered twice.
    connect(hapkidoPanel, &JudgePanel::assignment, server, &ServerTCP::SendToDevice);
    // Judge buttons seat the terminals as in every console; hapkido has no
    // grades to cancel, so the «X» buttons do nothing.
    connect(hapkidoPanel, &JudgePanel::buttonClicked, this, [this](QAbstractButton *button) {
        // The group's lineNumber separates the two rows, with 0 for the judge buttons. A property
        // that is not set also reads as 0.
        if (button->group() && button->group()->property("lineNumber").toInt() == 0)
            hapkidoPanel->seatSelected(qobject_cast<QPushButton *>(button));
    });

    selectJudges();
    ui->btnNextKrug->setEnabled(false);
    ui->start->setToolTip(tr("Подключите всех судей"));
    ui->checkSpeech->hide();
    ui->checkBoxTest->hide();
    ui->lTimerRelax->hide();
}

void MainWindow::on_btnTimer_clicked()
{
    (hapkidoClock->performance()->isActive() ? ui->lTimerRelax : ui->lTimerPerfomance)->show();
    // Called after the label is chosen: the choice depends on whether the performance clock is
    // active before this press, and toggling can change that.
    hapkidoClock->toggle();
    // A socket of 0 means that no main judge terminal has been found, so nothing is sent.
    if (mainJudgeSocket > 0)
        emit startPerfomance(QJsonObject{{Protocol::command, Protocol::Out::MainJudgeTimer}, {Protocol::socket, mainJudgeSocket}});
}

void MainWindow::updateTimePerfomance()
{
    hapkidoClock->performance()->tick();
}

void MainWindow::updateTimerRelax()
{
    hapkidoClock->rest()->tick();
}

void MainWindow::on_btn03_clicked()
{
    // Stops at three: the third press shows 3 and further presses change nothing.
    if (deductions < 3) {
        ++deductions;
        ui->lMinus03->setText(QString::number(deductions));
    }
}

void MainWindow::on_stopTimer_clicked()
{
    ui->checkBox->setChecked(false);
}

void MainWindow::sendParticipants()
{
    QJsonObject message;
    // The first message after a reset carries the whole list of the round, later ones just the
    // number of the current participant. After a category is confirmed with a display connected,
    // the list goes out at once and the first press of start sends number 1.
    if (participantsSent == 0) {
        message = sql->selectParticipants(hapkidoCategory, hapkidoRound);
        message.insert(Protocol::command, Protocol::Out::ParticipantsList);
        message.insert(QStringLiteral("categoria"), hapkidoCategory);
    } else {
        message.insert(Protocol::command, Protocol::Out::ParticipantsNext);
        message.insert(QStringLiteral("nomer"), hapkidoNumber);
    }
    // Added in both cases, since the server needs it to address the display.
    message.insert(QStringLiteral("socket"), participantsSocket);
    emit participantsDevice(message);
    participantsSent = 1;
}

void MainWindow::connectTimekeeper(int idDevice)
{
    timekeeperSocket = sql->deviceSelect(idDevice).value(QStringLiteral("device_socketConn")).toInt();
}

void MainWindow::connectParticipants(int idDevice)
{
    qDebug() << "idDevice = " << idDevice;
    // A display that connects, even for the second time, may hold no list, so it is sent in full
    // again.
    participantsSent = 0;
    participantsSocket = sql->deviceSelect(idDevice).value(QStringLiteral("device_socketConn")).toInt();
    // A display that connects once the category is known shows it at once.
    if (!hapkidoCategory.isEmpty() && settingsHelper.vidInt() == 2)
        sendParticipants();
}

void MainWindow::connectMainJudges(int idDevice)
{
    // If the lookup yields no socket, toInt() gives 0, which on_btnTimer_clicked() takes as no
    // terminal.
    mainJudgeSocket = sql->deviceSelect(idDevice).value(QStringLiteral("device_socketConn")).toInt();
}

void MainWindow::showDialog()
{
    NextRound::run(this, sql->numberRound(hapkidoCategory, hapkidoRound).first, hapkidoCategory, hapkidoRound,
                   ui->textEdit, ui->catEdit, ui->OK);
}

void MainWindow::on_btnNextKrug_clicked()
{
    showDialog();
}

void MainWindow::on_btnDirectory_clicked()
{
    // Remembered like the cut-off console's choice.
    const QString folder = dialogs().getExistingDirectory(this, tr("Папка для файлов категорий"),
                                                          settingsHelper.directoryString(), QFileDialog::ShowDirsOnly);
    // Cancelling the dialog returns an empty string; the folder chosen earlier is then kept.
    if (!folder.isEmpty())
        settingsHelper.directory(folder);
}

// ---------------------------------------------------------------------------
// Judges and NFC cards

JudgesRegistry *MainWindow::activeRegistry() const
{
    // The cut-off console brings its own register, which takes over while it is mounted. For
    // another console, or none, the cast gives null and the window's register is used.
    if (auto *cutOff = qobject_cast<CutOfWindow *>(activeConsole.data()))
        return cutOff->judgesRegistry();
    return registry;
}

void MainWindow::selectJudges()
{
    registry->selectJudges();
}

void MainWindow::on_addRecording_clicked()
{
    // This button and its neighbours belong to the window's own table, so they act on that
    // register and not on activeRegistry().
    registry->addRow();
}

void MainWindow::on_addJudges_clicked()
{
    registry->saveJudge();
}

void MainWindow::on_delBtnJudges_clicked()
{
    registry->deleteJudge();
}

void MainWindow::on_addNFC_clicked()
{
    registry->writeCard();
}

void MainWindow::updateLabelJudges(QJsonObject obj)
{
    registry->updateLabelJudges(obj);
}

void MainWindow::cardTerminalAnnounced(int idDevice)
{
    // The window's register is told first even when another one is shown: it looks the terminal
    // up, and its answer is passed to the shown register below and to a cut-off console mounted
    // later.
    registry->cardTerminalAnnounced(idDevice);
    if (JudgesRegistry *shown = activeRegistry(); shown != registry)
        shown->setCardTerminal(registry->cardTerminal());
}

void MainWindow::cardRead(QJsonObject obj)
{
    // A card that was read concerns the register the operator is looking at, so unlike an
    // announcement it goes to that one alone.
    activeRegistry()->updateLabelJudges(obj);
}

void MainWindow::terminalLeft(const QString &name, int socket)
{
    // Both registers are told because both may hold this terminal as their card terminal; telling
    // just the shown one would leave the other with a closed connection.
    registry->terminalLeft(name, socket);
    if (JudgesRegistry *shown = activeRegistry(); shown != registry)
        shown->terminalLeft(name, socket);
    // The panel may outlive the hapkido page, so its list is tidied whichever page is shown.
    if (hapkidoPanel)
        hapkidoPanel->removeIfPending(name, socket);
}
