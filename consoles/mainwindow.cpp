/*
 * Runs the operator's main window: the settings page, the one console mounted for the court, and
 * the day's archive, medals and results page. «Отправить» stores the settings, opens the court,
 * saves its configuration and then mounts the console that fits the sport and system; Ctrl+S leads
 * back to the settings. The court is reached through request(), whose second function receives the
 * answer for the widgets. courtStatus holds the last status received, and the title, warnings and
 * the stop question are built from it.
 */
#include "consoles/mainwindow.h"

#include "base/ipmonitor.h"
#include "competition/court.h"
#include "competition/livefeed.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/hapkidowindow.h"
#include "consoles/judgesregistry.h"
#include "consoles/sbsolimpicwindow.h"
#include "dialogs/operatordialogs.h"
#include "reports/boutprotocol.h"
#include "reports/protocolpdf.h"
#include "screens/ekran_ocen.h"
#include "screens/screenhelpers.h"
#include "server/liveresults.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QNetworkInterface>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTime>

namespace {
// The one version, from the build.
const char *const titleSuffix = " / ver. " ZAVO_VERSION;

// Qt does not apply style sheet rules that depend on a property again when the property changes,
// so the style is taken off and put on anew.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
} // namespace

MainWindow::MainWindow(Court *court, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , theCourt(court)
{
    // With a window the program paints: the court's protocols are PDF files.
    theCourt->request([](Court &c) {
        c.setProtocolWriters({&ProtocolPdf::writeResults, &ProtocolPdf::writeConsistency, &BoutProtocol::write,
                              &ProtocolPdf::writeMedals});
    });
    ui->setupUi(this);
    ui->competitionName->setText(settingsHelper.competitionString());
    // Fits a 1366×768 court laptop; the operator's own size comes back.
    resize(1340, 700);
    // With no stored geometry this changes nothing, and the size set above stays.
    restoreGeometry(settingsHelper.windowGeometry());
    // The index is the tab number. Tab 0 holds the settings and is never replaced, hence the
    // nullptr; the others are the pages dropConsole() puts back when a console leaves.
    workPages = {nullptr, ui->Server, ui->flag, ui->olimpic};

    ui->liveEnabled->setChecked(settingsHelper.liveEnabledBool());
    listLiveAddresses();
    ui->livePort->setValue(settingsHelper.livePortInt());
    ui->liveQr->setChecked(settingsHelper.liveQrBool());

    setTitleFrom(QString());
    connect(addressMonitor(), &IpMonitor::ipAddressesChanged, this, &MainWindow::onIpAddressesChanged);
    connect(court, &Court::liveAddressChanged, this, &MainWindow::showLiveAddress);

    // Both indicators stay hidden until loadWidget() shows them, when there is a court to report
    // on.
    ui->btnTCP->hide();
    ui->btnMySQL->hide();
    connect(court, &Court::databaseState, this, &MainWindow::showDatabaseState);
    // The signal above tells of later changes only, so the present state is asked for once.
    withStatus([this] {
        setTitleFrom(courtStatus.addresses);
        if (courtStatus.databaseConnected)
            markGreen(ui->btnMySQL);
        else
            showDatabaseState(false, 0);
    });

    shortcutCtrlS = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(shortcutCtrlS, &QShortcut::activated, this, &MainWindow::slotShortcutCtrlS);
    // No slot is connected here: mount() ties this shortcut to the console on show, and
    // dropConsole() unties it.
    shortcutCtrlJ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+J")), this);

    ui->tabWidget->setCurrentIndex(0);
    ui->tabWidget->setProperty("styleclass", "tabwidget");
    repolish(ui->tabWidget);

    // The card terminal and its reads go to the register on show.
    connect(court, &Court::cardRead, this, [this](const QJsonObject &message) {
        // The register is looked up at every read, because the console that owns it can be
        // replaced while the window lives.
        if (JudgesRegistry *shown = judgesRegistry())
            shown->updateLabelJudges(message);
    });
    connect(court, &Court::cardTerminalChanged, this, [this](int socket) {
        if (JudgesRegistry *shown = judgesRegistry())
            shown->setCardTerminal(socket);
    });

    // The day's archive: on demand into the folder chosen here; the court
    // also copies before «Очистить» and every half hour of competition.
    showArchive(QString());
    connect(ui->btnArchive, &QPushButton::clicked, this, &MainWindow::archiveDay);
    connect(ui->btnArchiveFolder, &QPushButton::clicked, this, &MainWindow::chooseArchiveFolder);
    connect(court, &Court::archiveWritten, this, [this](const DayArchive::Result &result) {
        showArchive(result.ok ? QStringLiteral("последняя копия %1").arg(QTime::currentTime().toString("HH:mm:ss"))
                              : QStringLiteral("копия не записана: ") + result.error);
    });

    // Medals of the finished categories and the clubs' standings, by the
    // competition's rule, kept in the settings as the secretary types it.
    ui->editMedalCounts->setText(settingsHelper.medalCountsString());
    ui->editMedalPoints->setText(settingsHelper.medalPointsString());
    // Set before the connections below are made, so that restoring the stored choice does not
    // count as a change and does not notify the court.
    ui->chMedalsByPoints->setChecked(settingsHelper.medalsByPointsBool());
    connect(ui->editMedalCounts, &QLineEdit::editingFinished, this, [this] { storeMedalRule(ui->editMedalCounts); });
    connect(ui->editMedalPoints, &QLineEdit::editingFinished, this, [this] { storeMedalRule(ui->editMedalPoints); });
    connect(ui->chMedalsByPoints, &QCheckBox::toggled, this, [this](bool on) {
        settingsHelper.medalsByPoints(on);
        theCourt->request([](Court &c) { c.liveFeed()->medalRuleChanged(); });
    });
    connect(ui->btnMedals, &QPushButton::clicked, this, &MainWindow::writeMedals);

    // A court another copy of the program serves is not mounted here.
    if (settingsHelper.ksudInt() != 0)
        openCourt([this] { loadWidget(); });
}

MainWindow::~MainWindow()
{
    // The console goes first: dropConsole() still needs ui to put the original page back into its
    // tab.
    dropConsole();
    delete ui;
}

ServerTCP *MainWindow::terminalServer() const
{
    return theCourt->terminalServer();
}

IpMonitor *MainWindow::addressMonitor() const
{
    return theCourt->addressMonitor();
}

void MainWindow::showDatabaseState(bool answering, int waitingGrades)
{
    // Red while the database does not answer, with the grades kept meanwhile.
    ui->btnMySQL->setText(waitingGrades > 0 ? QStringLiteral("База данных (%1)").arg(waitingGrades)
                                            : QStringLiteral("База данных"));
    ui->btnMySQL->setToolTip(
        answering ? QString() : QStringLiteral("Нет связи с базой данных; оценок ждут записи: %1").arg(waitingGrades));
    if (answering)
        markGreen(ui->btnMySQL);
    else
        ScreenHelpers::restyle(ui->btnMySQL, QStringLiteral("border-radius: 10px; background-color: red"));
}

// Refreshes courtStatus and then runs `then`, which can therefore read the new values. An empty
// function is allowed and only refreshes.
void MainWindow::withStatus(const std::function<void()> &then)
{
    theCourt->request(
        this, [](Court &c) { return c.status(); },
        [this, then](const Court::Status &now) {
            courtStatus = now;
            if (then)
                then();
        });
}

// Used for a new address and after a console is mounted. The cast also accepts HapkidoWindow,
// which derives from CutOfWindow; other consoles get only the title. With the QR code switched
// off, an empty address is passed.
void MainWindow::showLiveAddress()
{
    withStatus([this] {
        setTitleFrom(titleAddresses);
        // The hall's score screen shows the address as a QR code between performances.
        if (auto *cutOff = qobject_cast<CutOfWindow *>(activeConsole.data()))
            cutOff->scoreScreen()->setLiveAddress(settingsHelper.liveQrBool() ? courtStatus.liveAddress : QString());
    });
}

void MainWindow::openCourt(const std::function<void()> &opened)
{
    theCourt->request(
        this,
        [](Court &c) {
            // Opening and status are taken in one step, so the warnings in courtOpened() describe
            // this very attempt, such as the port and its error.
            const Court::Opening opening = c.open();
            return qMakePair(opening, c.status());
        },
        [this, opened](const QPair<Court::Opening, Court::Status> &done) {
            courtStatus = done.second;
            if (courtOpened(done.first) && opened)
                opened();
        });
}

// Tells whether work may go on. Only a court that another copy serves gives false, and the
// caller's next step is then skipped. A results page or terminal port that does not open brings a
// warning but still gives true, so the console is shown.
bool MainWindow::courtOpened(Court::Opening opening)
{
    if (opening == Court::Opening::Taken) {
        ui->btnTCP->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: red"));
        dialogs().warning(this, tr("Корт"),
                          tr("Корт %1 уже обслуживает другая копия программы (на этом или другом компьютере) с "
                             "той же базой данных. Пульты и страница результатов не запущены: закройте другую "
                             "копию или выберите другой корт и нажмите «Отправить».")
                              .arg(settingsHelper.kortInt()));
        return false;
    }
    if (settingsHelper.liveEnabledBool() && !courtStatus.liveListening)
        dialogs().warning(this, tr("Результаты"),
                          tr("Страница результатов не работает: порт %1 на адресе %2 занят или такого адреса нет "
                             "у компьютера. Выберите другой адрес или порт на странице настроек.")
                              .arg(settingsHelper.livePortInt())
                              .arg(settingsHelper.liveAddressString()));
    if (opening == Court::Opening::Opened) {
        markGreen(ui->btnTCP);
        return true;
    }
    // Without the port no terminal can reach the court: say so, and why.
    ui->btnTCP->setStyleSheet(QStringLiteral("border-radius: 10px; background-color: red"));
    dialogs().warning(this, tr("Пульты"),
                      tr("Порт %1 для пультов не открыт: %2.\nСудейские пульты не смогут подключиться. Закройте "
                         "другую программу на этом порту (например, вторую копию сервера) и нажмите «Отправить» "
                         "ещё раз.")
                          .arg(courtStatus.terminalPort)
                          .arg(courtStatus.terminalError));
    return true;
}

void MainWindow::markGreen(QPushButton *button)
{
    // Confirmed every few seconds: restyled only when it changes, since a
    // restyle lays out and repaints the whole window.
    ScreenHelpers::restyle(button, QStringLiteral("border-radius: 10px; background-color: green"));
}

void MainWindow::showArchive(const QString &last)
{
    // Without a last copy only the folder is named; otherwise the text about that copy follows
    // after a semicolon.
    ui->lArchive->setText(QStringLiteral("Папка архива: %1%2")
                              .arg(QDir::toNativeSeparators(Court::archiveFolder()),
                                   last.isEmpty() ? QString() : QStringLiteral("; ") + last));
}

void MainWindow::archiveDay()
{
    // Qt keeps override cursors on a stack, so the answer must restore exactly once for this call.
    // The button is disabled until then, so a second click cannot start another copy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui->btnArchive->setEnabled(false);
    theCourt->request(
        this, [](Court &c) { return c.archiveNow(DayArchive::Kind::OnDemand); },
        [this](const DayArchive::Result &copy) {
            QApplication::restoreOverrideCursor();
            ui->btnArchive->setEnabled(true);
            if (copy.ok)
                dialogs().information(this, tr("Архив дня"),
                                      tr("Копия базы записана:\n%1\nКонтрольная сумма SHA-256:\n%2")
                                          .arg(QDir::toNativeSeparators(copy.path), copy.checksum));
            else
                dialogs().warning(this, tr("Архив дня"), copy.error);
        });
}

void MainWindow::storeMedalRule(QLineEdit *edit)
{
    // Spaces are removed before the check, so «1 / 1 / 2» becomes «1/1/2» and is stored that way.
    const QString text = edit->text().simplified().remove(QLatin1Char(' '));
    const bool counts = edit == ui->editMedalCounts;
    // Empty is the default; anything else must read as three numbers.
    if (!text.isEmpty()) {
        const Medals::Rule rule
            = counts ? Medals::Rule::fromText(text, QString(), false) : Medals::Rule::fromText(QString(), text, false);
        // The text is parsed and printed again, and only an identical result is accepted. This
        // refuses whatever the parser would read as something other than what was typed.
        if ((counts ? rule.countsText() : rule.pointsText()) != text) {
            dialogs().warning(this, tr("Медали"),
                              tr("«%1»: нужны три числа через «/» — золото/серебро/бронза, например %2.")
                                  .arg(edit->text(), counts ? QStringLiteral("1/1/2") : QStringLiteral("3/2/1")));
            // The field returns to the stored rule, so what is on screen and what is in force stay
            // the same.
            edit->setText(counts ? settingsHelper.medalCountsString() : settingsHelper.medalPointsString());
            return;
        }
    }
    if (counts)
        settingsHelper.medalCounts(text);
    else
        settingsHelper.medalPoints(text);
    edit->setText(text);
    // The setting is already stored at this point, so the court can work out the standings from
    // the new rule.
    theCourt->request([](Court &c) { c.liveFeed()->medalRuleChanged(); });
}

void MainWindow::writeMedals()
{
    QString folder = settingsHelper.directoryString();
    // A missing or deleted protocol folder leads to a question. The folder picked then serves this
    // one writing and is not stored; cancelling ends without a file.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder
            = dialogs().getExistingDirectory(this, tr("Папка протоколов"), QDir::homePath(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return;
    }
    ui->btnMedals->setEnabled(false);
    theCourt->request(
        this, [folder](Court &c) { return c.rankings()->writeMedals(folder, QDate::currentDate()); },
        [this, folder](const Rankings::MedalsWritten &written) {
            ui->btnMedals->setEnabled(true);
            // Both files must be written to count as success. The message names the PDF when that
            // failed, and otherwise the CSV.
            if (!written.csvWritten || !written.pdfWritten) {
                ui->lMedals->setText(tr("не записано: проверьте папку"));
                dialogs().warning(
                    this, tr("Медали"),
                    tr("Не удалось записать %1 в папку\n%2")
                        .arg(!written.pdfWritten ? written.pdf : written.csv, QDir::toNativeSeparators(folder)));
                return;
            }
            ui->lMedals->setText(
                tr("категорий: %1, %2").arg(written.categories).arg(QTime::currentTime().toString("HH:mm")));
            dialogs().information(
                this, tr("Медали"),
                tr("Завершённых категорий: %1.\nЗаписано:\n%2\n%3")
                    .arg(written.categories)
                    .arg(QDir::toNativeSeparators(written.pdf), QDir::toNativeSeparators(written.csv)));
        });
}

void MainWindow::chooseArchiveFolder()
{
    const QString folder = dialogs().getExistingDirectory(this, tr("Папка архива дня"), Court::archiveFolder(),
                                                          QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty path, and the folder used so far stays in force.
    if (folder.isEmpty())
        return;
    settingsHelper.archiveDirectory(folder);
    showArchive(QString());
}

// ---------------------------------------------------------------------------
// Title

void MainWindow::setTitleFrom(const QString &addresses)
{
    // Remembered, because showLiveAddress() rebuilds the title later without being told the
    // terminals' addresses again.
    titleAddresses = addresses;
    QString title = addresses.isEmpty() ? QStringLiteral("ЗАВО-сервер (нет сети)") + QLatin1String(titleSuffix)
                                        : QStringLiteral("ЗАВО-сервер ") + addresses + QLatin1String(titleSuffix);
    // Where coaches and the results office find the page.
    if (courtStatus.liveListening)
        title += QStringLiteral(" · результаты: ") + courtStatus.liveAddress;
    setWindowTitle(title);
}

void MainWindow::updateWindowTitle()
{
    withStatus([this] { setTitleFrom(courtStatus.addresses); });
}

void MainWindow::onIpAddressesChanged(const QString &wifiIp, const QString &ethernetIp)
{
    // The new addresses appear at once, with the results address last known; showLiveAddress()
    // then asks for the current one and sets the title again.
    setTitleFrom(IpMonitor::addressText(wifiIp, ethernetIp));
    showLiveAddress();
}

// ---------------------------------------------------------------------------
// Settings page

int MainWindow::checkedChoice(QWidget *container)
{
    // Gives the checked button's position from 1, or 0 for none. The position is what gets stored
    // in the settings, so changing the order of the buttons in the form changes the meaning of
    // stored values.
    const QList<QRadioButton *> buttons
        = container->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->isChecked())
            return i + 1;
    }
    return 0;
}

void MainWindow::listLiveAddresses()
{
    // The machine's networks as they are now, and the one chosen before even
    // when it is not up at the moment (the page then says it cannot listen).
    const QString chosen = settingsHelper.liveAddressString();
    ui->liveAddress->clear();
    ui->liveAddress->addItem(tr("127.0.0.1 (только этот компьютер)"), QStringLiteral("127.0.0.1"));
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Networks that are down are left out, and so is the loopback, whose address was already
        // added by hand above.
        if (!(interface.flags() & QNetworkInterface::IsUp) || (interface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                ui->liveAddress->addItem(
                    QStringLiteral("%1 (%2)").arg(entry.ip().toString(), interface.humanReadableName()),
                    entry.ip().toString());
        }
    }
    ui->liveAddress->addItem(tr("0.0.0.0 (все сети компьютера)"), QStringLiteral("0.0.0.0"));
    // The stored address is kept as an entry of its own, so the search below always finds it.
    // Without it, pressing «Отправить» while that network is down would replace the choice.
    if (ui->liveAddress->findData(chosen) < 0)
        ui->liveAddress->addItem(tr("%1 (нет сейчас)").arg(chosen), chosen);
    ui->liveAddress->setCurrentIndex(ui->liveAddress->findData(chosen));
}

void MainWindow::on_send_clicked()
{
    vidChoice = checkedChoice(ui->vid_sporta);
    kortChoice = checkedChoice(ui->kort_num);
    systChoice = checkedChoice(ui->sys);
    judgesChoice = checkedChoice(ui->kol_sud);
    // Turns the button's position into a number of judges: the third button gives counts[2], which
    // is 5. The range test keeps position 0, nothing chosen, out of the array.
    static const int counts[] = {1, 3, 5, 7};
    if (judgesChoice >= 1 && judgesChoice <= 4)
        judgesCount = counts[judgesChoice - 1];

    settingsHelper.competition(ui->competitionName->text().trimmed());
    const QString liveAddress = ui->liveAddress->currentData().toString();
    // Compared before the new values are stored, since afterwards both sides would be equal. The
    // QR choice is not part of it, because it does not affect where the page listens.
    const bool liveChanged = settingsHelper.livePortInt() != ui->livePort->value()
                             || settingsHelper.liveEnabledBool() != ui->liveEnabled->isChecked()
                             || settingsHelper.liveAddressString() != liveAddress;
    settingsHelper.liveEnabled(ui->liveEnabled->isChecked());
    settingsHelper.liveAddress(liveAddress);
    settingsHelper.livePort(ui->livePort->value());
    settingsHelper.liveQr(ui->liveQr->isChecked());
    if (liveChanged) // started again on the new port, or left off
        theCourt->request([](Court &c) { c.liveResults()->stop(); });
    settingsHelper.vid(vidChoice);
    settingsHelper.kort(kortChoice);
    settingsHelper.syst(systChoice);
    settingsHelper.ksud(judgesCount);

    // The settings are stored by now, and they must be: the warnings in courtOpened() read the
    // court number, address and port from them. addBase() runs only if the court is not taken.
    if (vidChoice && kortChoice && systChoice && judgesChoice) {
        openCourt([this] { addBase(); });
    } else {
        proverka();
    }
}

void MainWindow::proverka()
{
    // Separate tests and no else, so that several missing choices bring several messages.
    if (kortChoice == 0)
        dialogs().information(this, tr("Корт"), tr("Корт не выбран"));
    if (systChoice == 0)
        dialogs().information(this, tr("Система"), tr("Система не выбрана"));
    if (judgesCount == 0)
        dialogs().information(this, tr("Количество судей"), tr("Количество судей не выбрано"));
    if (vidChoice == 0)
        dialogs().information(this, tr("Вид спорта"), tr("Вид спорта не выбран"));
}

void MainWindow::addBase()
{
    theCourt->request(
        this, [](Court &c) { return c.saveConfiguration(); },
        [this](bool saved) {
            // The console is mounted only after the configuration was saved; a failure goes to
            // notSaved() and leaves the window on its page.
            if (saved) {
                dialogs().information(this, tr("Setting"), tr("Настройки сохранены или обновлены"));
                loadWidget();
                return;
            }
            notSaved();
        });
}

void MainWindow::notSaved()
{
    // With the choices back at 0, and the number of judges above all, the next start of the
    // program does not try to open the court by itself.
    settingsHelper.vid(0);
    settingsHelper.kort(0);
    settingsHelper.syst(0);
    settingsHelper.ksud(0);
    dialogs().information(this, tr("Setting"), tr("Ошибам при сохранении настроек"));
}

// ---------------------------------------------------------------------------
// Work page

void MainWindow::setWorkPage(int index, QWidget *page)
{
    // The title is read first, because removeTab() discards it. The page that was there is not
    // deleted by Qt, so dropConsole() can insert it again.
    const QString title = ui->tabWidget->tabText(index);
    ui->tabWidget->removeTab(index);
    ui->tabWidget->insertTab(index, page, title);
}

void MainWindow::dropConsole()
{
    if (!activeConsole)
        return;
    // The pointer is cleared before the console is taken apart, so judgesRegistry() and
    // showLiveAddress() no longer find it.
    QMainWindow *old = activeConsole;
    activeConsole = nullptr;
    disconnect(shortcutCtrlJ, nullptr, old, nullptr);
    disconnect(this, nullptr, old, nullptr);
    const int index = ui->tabWidget->indexOf(old);
    // Leaves the settings tab alone, as well as a console that is in no tab, where indexOf() gives
    // -1. The original page takes the console's place before the console is deleted.
    if (index > 0 && index < workPages.size())
        setWorkPage(index, workPages.at(index));
    delete old;
}

void MainWindow::mount(int page, QMainWindow *console)
{
    activeConsole = console;
    setWorkPage(page, console);
    ui->tabWidget->setCurrentIndex(page);
    // Connected by name, because QMainWindow does not have these slots and the consoles are
    // different classes. Qt checks the names only at run time: a console without such a slot
    // builds, but the shortcut or closing does nothing.
    connect(shortcutCtrlJ, SIGNAL(activated()), console, SLOT(slotShortcutCtrlJ()));
    connect(this, SIGNAL(closeScreenMain()), console, SLOT(closeScreen()));
    // The new register starts without a card terminal, so it gets the socket from the last status
    // instead of waiting for the next change.
    if (JudgesRegistry *registry = judgesRegistry())
        registry->setCardTerminal(courtStatus.cardTerminal);
    showLiveAddress();
}

// Gives the register of the console on show, or nullptr when there is none. Hapkido needs no case
// of its own, as its window is a CutOfWindow.
JudgesRegistry *MainWindow::judgesRegistry() const
{
    if (auto *cutOff = qobject_cast<CutOfWindow *>(activeConsole.data()))
        return cutOff->judgesRegistry();
    if (auto *sideBySide = qobject_cast<SBSOlimpicWindow *>(activeConsole.data()))
        return sideBySide->judgesRegistry();
    if (auto *flags = qobject_cast<FlagsWindow *>(activeConsole.data()))
        return flags->judgesRegistry();
    return nullptr;
}

void MainWindow::loadWidget()
{
    ui->btnTCP->show();
    ui->btnMySQL->show();
    // Exactly one console shows the court: the old one goes before the court
    // is configured anew.
    dropConsole();
    theCourt->request(
        this,
        [](Court &c) {
            // Configuring comes before the status is taken, so the console is mounted with the
            // state of the newly set up court.
            c.configure();
            return c.status();
        },
        [this](const Court::Status &now) {
            courtStatus = now;
            mountConsole();
        });
}

void MainWindow::mountConsole()
{
    // A second «Отправить» answered meanwhile: still one console.
    dropConsole();
    const int sport = settingsHelper.vidInt();
    if (sport == 1) {
        // The system number is not the tab number: 1 goes to tab 1, 2 to tab 3 and 3 to tab 2. The
        // page given to mount() must be the tab whose own page stands at that index in workPages.
        // System 4 only switches to tab 4 and mounts nothing.
        switch (settingsHelper.systInt()) {
        case 1:
            mount(1, new CutOfWindow(theCourt));
            break;
        case 2:
            mount(3, new SBSOlimpicWindow(theCourt));
            break;
        case 3:
            mount(2, new FlagsWindow(theCourt));
            break;
        case 4:
            ui->tabWidget->setCurrentIndex(4);
            break;
        default:
            break;
        }
    } else if (sport == 2) {
        // Takes the same tab as the cut-off console and does not look at the chosen system.
        mount(1, new HapkidoWindow(theCourt));
    }
    // Everything listens now: the performance running when the program
    // stopped is taken up again, before the terminals are seated anew.
    theCourt->request([](Court &c) { c.takeUp(); });
}

void MainWindow::slotShortcutCtrlS()
{
    // The status is fetched first, so that the question rests on the terminals and the performance
    // of this moment.
    withStatus([this] { askToStop(); });
}

void MainWindow::askToStop()
{
    // People press Ctrl+S by habit to "save": stopping a working court is asked first.
    const int terminals = courtStatus.terminalConnections;
    const bool running = courtStatus.running;
    // An idle court without terminals stops without a question; one connected terminal or a
    // running performance is enough to ask.
    if ((terminals > 0 || running)
        && !dialogs().confirm(this, tr("Подтверждение"),
                              tr("Остановить работу корта и вернуться к настройкам?%1\nПодключено пультов: %2.")
                                  .arg(running ? tr("\nИдёт выступление.") : QString())
                                  .arg(terminals)))
        return;
    // The constructor opens the court only when this is not 0, so the next start stays on the
    // settings page until «Отправить» is pressed.
    settingsHelper.ksud(0);
    // Only the tab changes. The console itself stays mounted until loadWidget() or the destructor
    // drops it.
    ui->tabWidget->setCurrentIndex(0);
    theCourt->request([](Court &c) { c.stopServing(); });
    emit stopServer(QJsonObject{{Protocol::command, Protocol::Out::ServerStopped}});
    emit closeScreenMain();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Stored on closing and restored by the constructor at the next start.
    settingsHelper.windowGeometry(saveGeometry());
    qInfo() << "Close main";
    // Through mount()'s connection this reaches the console's closeScreen().
    emit closeScreenMain();
    event->accept();
}
