/*
 * Scores bouts on a court through TerminalClient objects connected to its own terminal server.
 * seat() comes first, because grade() and vote() only set up terminals already in the list. Both
 * then share startAndWait(), and a failed step comes back as false.
 */
#include "tests/support/headlessjudges.h"

#include "competition/court.h"
#include "competition/judgeseats.h"
#include "competition/performancerun.h"
#include "server/servertcp.h"
#include "tests/support/testsupport.h"
#include "tools/terminalclient.h"

namespace TestSupport {

HeadlessJudges::HeadlessJudges(Court *court)
    : court(court)
{}

HeadlessJudges::~HeadlessJudges()
{
    qDeleteAll(terminals);
}

bool HeadlessJudges::seat(int judges)
{
    // Counting resumes after the terminals already held: seat(3) after seat(2) adds only pult3.
    for (int n = terminals.size() + 1; n <= judges; ++n) {
        auto *terminal = new TerminalClient(QStringLiteral("pult%1").arg(n));
        // Listed before connecting, so the destructor frees it even if a later step fails.
        terminals << terminal;
        // A terminal that votes learns from its seat whether the court runs flag bouts.
        terminal->setVote(TerminalClient::Vote::Blue);
        if (!terminal->connectToServer(QStringLiteral("127.0.0.1"), court->terminalServer()->serverPort()))
            return false;
        terminal->announceJudge();
        JudgeSeats *seats = court->judgeSeats();
        const QString name = terminal->name();
        // The announcement travels over the socket, so the name must show up as pending before it
        // can be seated.
        if (!waitUntil([&] {
                for (const auto &p : seats->pending())
                    if (p.second == name)
                        return true;
                return false;
            }))
            return false;
        if (seats->seatPending(name, n) != JudgeSeats::Seating::Seated
            || !waitUntil([&] { return terminal->judgeNumber() == n; }))
            return false;
    }
    return true;
}

bool HeadlessJudges::grade(int accuracy, int presentation)
{
    TerminalClient::GradePlan plan;
    plan.enabled = true;
    plan.accuracyMin = plan.accuracyMax = accuracy;
    plan.presentationMin = plan.presentationMax = presentation;
    for (TerminalClient *t : qAsConst(terminals))
        t->setGradePlan(plan);
    return startAndWait();
}

bool HeadlessJudges::vote(int blue)
{
    // With five terminals, vote(3) gives blue at indexes 0 to 2 and red at 3 and 4.
    for (int i = 0; i < terminals.size(); ++i)
        terminals.at(i)->setVote(i < blue ? TerminalClient::Vote::Blue : TerminalClient::Vote::Red);
    return startAndWait();
}

bool HeadlessJudges::startAndWait()
{
    ZAVO::PerformanceRun *run = court->performanceRun();
    // A null run or a refused start returns false without waiting.
    return run && run->start() && waitUntil([run] { return run->state() == ZAVO::PerformanceRun::GradesComplete; });
}

} // namespace TestSupport
