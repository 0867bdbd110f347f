#pragma once

#include "tools/terminalclient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Court;
class CourtThread;
class CutOfWindow;
class FlagsWindow;
class JudgePanel;
class MainWindow;
class QMainWindow;
class SBSOlimpicWindow;
class QPushButton;
class ServerTCP;

// A court as the secretary has it: the main window configured for the cut-off
// system (or another one), its terminal server on a free port, and simulated
// judge terminals over loopback TCP. The settings store must already point
// somewhere private.
class TestCourt
{
public:
    // `sport` 2 is hapkido: its console is the cut-off one with hapkido's devices.
    explicit TestCourt(int judges, int system = 1, int sport = 1);
    ~TestCourt();

    CourtThread *host = nullptr;
    Court *core = nullptr; // built before the window, on its own thread, as the program does
    MainWindow *window = nullptr;
    CutOfWindow *console = nullptr;  // the cut-off system
    SBSOlimpicWindow *sbs = nullptr; // the side-by-side system
    FlagsWindow *flags = nullptr;    // flag bouts
    ServerTCP *server = nullptr;
    QList<TerminalClient *> terminals;

    // A judge terminal that connects and announces itself, listed as pending.
    TerminalClient *connectJudge(const QString &name, const TerminalClient::GradePlan &plan = {});
    // Picks the terminal in the pending list and clicks judge button n.
    bool assign(TerminalClient *terminal, int judge);
    // Connects and assigns judges 1..n named pult1..pultn.
    bool seatJudges(const TerminalClient::GradePlan &plan = {});

    // Fills the add-performance form and presses "Добавить выступление".
    void addAthletes(const QString &category, const QStringList &names, int forms, int firstForm = 0,
                     int secondForm = 1);

    // The program closes and starts again; the terminals reconnect (command 60)
    // with the numbers they had. Returns false when a judge did not come back.
    bool restart();

    QMainWindow *page() const;
    JudgePanel *panel() const;
    QPushButton *button(const char *name) const;
    void click(const char *name) const;
    // Clicks a «-0.3» button and answers its dialog with `reason` (the radio
    // button's name) and `text`; false when «OK» stayed disabled.
    bool deduct(const char *button, const char *reason = "reasonTime", const QString &text = QString()) const;

    // Selects performance `id` in the console's lists, clicks «Неявка, снятие…»
    // and answers with `status` (the radio button's name) and `reason`; false
    // when «OK» stayed disabled.
    bool markAthlete(int id, const char *status, const QString &reason = QString()) const;

    // Waits until the court has answered every request of the window.
    bool settle() const;
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
    static TerminalClient::GradePlan fixed(int accuracy, int presentation);

private:
    void build();

    int judgeCount;
};
