/*
 * Adapts the cut-off console to hapkido: it renames the first tab, ties two buttons to the main
 * judge's timer and feeds the participants display. A performance's start and a display's
 * connection both lead to showOnParticipantsDisplay(), which sends the category list when it is
 * due and then the current number.
 */
#include "consoles/hapkidowindow.h"

#include "competition/court.h"
#include "competition/performancerun.h"

#include <QPushButton>
#include <QTabWidget>

HapkidoWindow::HapkidoWindow(Court *court, QWidget *parent)
    : CutOfWindow(court, parent)
    , court(court)
{
    setObjectName(QStringLiteral("HapkidoWindow"));
    setWindowTitle(QStringLiteral("Хапкидо"));
    if (auto *tabs = findChild<QTabWidget *>(QStringLiteral("tabSystem")))
        tabs->setTabText(0, QStringLiteral("Хапкидо"));

    // The main judge's timer starts with the performance and again with the rest.
    for (const char *name : {"btnStartTimer", "btnStartRelax"}) {
        if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, court, &Court::toggleMainJudgeTimer);
    }
    ZAVO::PerformanceRun *run = performanceRun();
    connect(run, &ZAVO::PerformanceRun::started, this, &HapkidoWindow::showOnParticipantsDisplay);
    // A display that connects (or comes back) gets the whole list again.
    connect(court, &Court::participantsDisplayConnected, this, [this] {
        listSent = false;
        showOnParticipantsDisplay();
    });
}

void HapkidoWindow::showOnParticipantsDisplay()
{
    // The remembered list is copied into the first function, and only the answer writes the
    // members back. Going from round 1 to round 2 of a category sends the list again; the next
    // athlete of round 2 brings only a number.
    court->request(
        this,
        [again = !listSent, category = listCategory, round = listRound](Court &c) {
            const ZAVO::PerformanceData &p = c.performanceRun()->data();
            // An empty name in the pair means nothing was sent: the answer then leaves listSent
            // alone, so a list still due goes out with the next start.
            if (c.participantsTerminal() <= 0 || p.kategoria.isEmpty() || !c.performanceRun()->isRunning())
                return qMakePair(QString(), 0);
            if (again || category != p.kategoria || round != p.krugNomer)
                c.sendParticipantsList(p.kategoria, p.krugNomer);
            c.sendParticipantsNext(p.nomer);
            return qMakePair(p.kategoria, p.krugNomer);
        },
        [this](const QPair<QString, int> &shown) {
            if (shown.first.isEmpty())
                return;
            listCategory = shown.first;
            listRound = shown.second;
            listSent = true;
        });
}
