/*
 * Drives a whole court from a test: the settings are stored, the court thread and main window are
 * built on them, and simulated terminals connect to the court's server over loopback. Actions go
 * through the real widgets, found by object name, and click() then waits in settle() until the
 * court has no open requests. Dialogs opened on the way are answered by functions queued in the
 * installed ScriptedDialogs before the click. Which of `console`, `sbs` and `flags` is set depends
 * on the configured system, and the other methods choose their widgets by that.
 */
#include "tests/support/testcourt.h"

#include "base/settingshelper.h"
#include "competition/court.h"
#include "competition/courtthread.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "server/servertcp.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

TestCourt::TestCourt(int judges, int system, int sport)
    : judgeCount(judges)
{
    // Written once, before build(). restart() calls build() without writing them again, so the
    // second start relies on what the store kept.
    SettingsHelper settings;
    settings.vid(sport);
    settings.kort(1);
    settings.syst(system);
    settings.ksud(judges);
    settings.liveEnabled(true); // on this computer only, on a free port
    build();
}

void TestCourt::build()
{
    // As the program does: the court on its own thread, the window commanding it.
    host = new CourtThread(0);
    core = host->court();
    // The hook makes each scripted exec() wait for the court first. It captures this object, so
    // the destructor has to take it out again.
    if (auto *script = dynamic_cast<ScriptedDialogs *>(&OperatorDialogs::instance()))
        script->beforeDialog = [this] { settle(); };
    window = new MainWindow(core);
    settle();
    // qobject_cast gives null for a console of another class, so the pointer that is set tells
    // which system runs. restart() needs these casts repeated, because the old window took its
    // console with it.
    console = qobject_cast<CutOfWindow *>(window->console());
    sbs = qobject_cast<SBSOlimpicWindow *>(window->console());
    flags = qobject_cast<FlagsWindow *>(window->console());
    server = core->terminalServer();
}

QMainWindow *TestCourt::page() const
{
    if (console)
        return console;
    if (sbs)
        return sbs;
    return flags;
}

JudgePanel *TestCourt::panel() const
{
    if (console)
        return console->judgePanel();
    return sbs ? sbs->judgePanel() : flags->judgePanel();
}

TestCourt::~TestCourt()
{
    // The terminals go first, then the window, and the host last, because the window was built on
    // the host's court.
    qDeleteAll(terminals);
    delete window;
    delete host;
    if (auto *script = dynamic_cast<ScriptedDialogs *>(&OperatorDialogs::instance()))
        script->beforeDialog = nullptr;
}

// Both counters must be zero at the same moment. Handling the events left over can make the window
// ask again, so the requests are counted once more at the end, and false then means the court is
// busy again.
bool TestCourt::settle() const
{
    // Every answer handed over, and those the answers asked for; every
    // protocol painted and what it reported delivered.
    if (!waitUntil([this] { return core->requestsInFlight() == 0 && core->reportsPending() == 0; }, 15000))
        return false;
    QCoreApplication::processEvents();
    return core->requestsInFlight() == 0;
}

bool TestCourt::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return TestSupport::waitUntil(condition, timeoutMs);
}

TerminalClient::GradePlan TestCourt::fixed(int accuracy, int presentation)
{
    TerminalClient::GradePlan plan;
    plan.enabled = true;
    // With minimum and maximum equal the terminal has nothing to draw: fixed(30, 50) sends 30 and
    // 50 for every performance.
    plan.accuracyMin = plan.accuracyMax = accuracy;
    plan.presentationMin = plan.presentationMax = presentation;
    return plan;
}

TerminalClient *TestCourt::connectJudge(const QString &name, const TerminalClient::GradePlan &plan)
{
    auto *terminal = new TerminalClient(name);
    terminal->setGradePlan(plan);
    // Listed before connecting, so the destructor also deletes a terminal whose connection failed
    // and for which the caller got only nullptr.
    terminals << terminal;
    if (!terminal->connectToServer(QStringLiteral("127.0.0.1"), server->serverPort()))
        return nullptr;
    terminal->announceJudge();
    QComboBox *pending = panel()->pendingCombo();
    if (!waitUntil([&] { return pending->findText(name) >= 0; }))
        return nullptr;
    return terminal;
}

bool TestCourt::assign(TerminalClient *terminal, int judge)
{
    QComboBox *pending = panel()->pendingCombo();
    // The terminal is found by its name alone and the first match wins, so names must differ
    // within a court.
    const int row = pending->findText(terminal->name());
    if (row < 0)
        return false;
    pending->setCurrentIndex(row);
    // Counted before the click, so an assignment received earlier cannot pass for the new one:
    // with 3 messages in the list the search starts at index 3.
    const int before = terminal->received().size();
    QTest::mouseClick(panel()->judgeButton(judge), Qt::LeftButton);
    return settle() && !terminal->waitForCommand(0, 5000, before).isEmpty() && terminal->judgeNumber() == judge;
}

bool TestCourt::seatJudges(const TerminalClient::GradePlan &plan)
{
    for (int n = 1; n <= judgeCount; ++n) {
        TerminalClient *terminal = connectJudge(QStringLiteral("pult%1").arg(n), plan);
        if (!terminal || !assign(terminal, n))
            return false;
    }
    return true;
}

bool TestCourt::restart()
{
    delete window;
    delete host;
    // Each terminal should have noticed the end of its old connection before it is told to connect
    // again.
    for (TerminalClient *t : terminals)
        waitUntil([t] { return !t->isConnected(); });
    build();
    for (TerminalClient *t : terminals) {
        // The port is read from the new server, since it need not be the one used before the
        // restart.
        if (!t->connectToServer(QStringLiteral("127.0.0.1"), server->serverPort()))
            return false;
        t->announceReconnect(t->judgeNumber());
        const int judge = t->judgeNumber();
        // The judge button's "click" property reaching 1 is taken as the sign that this judge is
        // back.
        if (!waitUntil([&] { return panel()->judgeButton(judge)->property("click").toInt() == 1; }))
            return false;
    }
    return true;
}

// Needs the cut-off console, as `console` is null in the other systems. The names go in one per
// line, and a `forms` value other than 2 chooses the "phum1" button.
void TestCourt::addAthletes(const QString &category, const QStringList &names, int forms, int firstForm, int secondForm)
{
    console->findChild<QLineEdit *>("catEdit")->setText(category);
    console->findChild<QTextEdit *>("perfomanceText")->setPlainText(names.join('\n'));
    QRadioButton *radio = console->findChild<QRadioButton *>(forms == 2 ? "phum2" : "phum1");
    QTest::mouseClick(radio, Qt::LeftButton);
    console->findChild<QComboBox *>("comboBoxFirst")->setCurrentIndex(firstForm);
    console->findChild<QComboBox *>("comboBoxSecond")->setCurrentIndex(secondForm);
    click("OK");
}

bool TestCourt::markAthlete(int id, const char *status, const QString &reason) const
{
    auto *script = dynamic_cast<ScriptedDialogs *>(&OperatorDialogs::instance());
    if (!script)
        return false;
    QTableView *active = console ? console->activeTable() : sbs->activeTable();
    QTableView *all = console ? console->allTable() : sbs->allTable();
    bool found = false;
    for (QTableView *view : {active, all}) {
        // The current row is cleared in both lists, also in the second one after a match in the
        // first, so that only the wanted performance stays current.
        view->setCurrentIndex(QModelIndex());
        for (int row = 0; !found && row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 0).data().toInt() == id) {
                view->setCurrentIndex(view->model()->index(row, 1));
                found = true;
            }
        }
    }
    if (!found)
        return false;
    bool answered = false;
    // Queued before the click, because the dialog asks for its answer while the click is being
    // handled. `answered` is filled from inside the function and stays false if no dialog ran.
    script->dialogRuns.enqueue([&answered, status, reason](QDialog &dialog) {
        if (auto *choice = dialog.findChild<QRadioButton *>(QLatin1String(status)))
            choice->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("statusReason"))->setText(reason);
        QPushButton *ok
            = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        // «OK» is not pressed: its enabled state decides between Accepted and Rejected, as the
        // dialog would allow the operator.
        answered = ok->isEnabled();
        return answered ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    click(console ? "btnAthleteStatus" : "btnAthleteStatusOlimp");
    return answered;
}

QPushButton *TestCourt::button(const char *name) const
{
    return page()->findChild<QPushButton *>(QLatin1String(name));
}

void TestCourt::click(const char *name) const
{
    QTest::mouseClick(button(name), Qt::LeftButton);
    settle();
}

bool TestCourt::deduct(const char *buttonName, const char *reason, const QString &text) const
{
    auto *script = dynamic_cast<ScriptedDialogs *>(&OperatorDialogs::instance());
    if (!script)
        return false;
    bool answered = false;
    // Works as in markAthlete(): the function waits in the queue until the click below opens the
    // dialog, and reports through `answered`.
    script->dialogRuns.enqueue([&answered, reason, text](QDialog &dialog) {
        // As the secretary does: a reason ticked (and typed), then «OK» if it is enabled.
        if (auto *choice = dialog.findChild<QRadioButton *>(QLatin1String(reason)))
            choice->setChecked(true);
        if (!text.isEmpty())
            dialog.findChild<QLineEdit *>(QStringLiteral("reasonText"))->setText(text);
        QPushButton *ok
            = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        answered = ok->isEnabled();
        return answered ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    click(buttonName);
    return answered;
}
