// zavo-daybench: a whole competition day on one court through a console as
// the secretary sees it (shown, with its tables), on a database holding
// 20 000 performances of earlier days: the cut-off console, the side-by-side
// console (bouts run to each category's final), or the flags console (the
// court's number of judges changed between categories). Prints the
// operator-visible cost per performance at the start and the end of the day,
// the console's own part of it, grade-to-echo (vote-to-echo) against the
// floor, start-up, memory and the log per performance, then one summary line
// against the targets. With --runs N the day runs N times, each in a fresh
// process on a fresh database, and the medians are judged. Run it through
// scripts/bench.sh --day.

#include "base/logging.h"
#include "base/settingshelper.h"
#include "base/startup.h"
#include "bench/benchsupport.h"
#include "competition/court.h"
#include "competition/livefeed.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "server/protocol.h"
#include "server/servertcp.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testcourt.h"
#include "tests/support/testsupport.h"

#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>

using namespace Bench;

namespace {
// What the program holds on the heap (resident memory also counts what the
// allocator keeps freed): tells data kept from memory not given back.
long heapInUseKiB()
{
    // Both counters are in bytes: uordblks is what is handed out from the arenas, hblkhd what sits
    // in blocks mapped on their own. Large buffers end up in the second, so leaving it out would
    // hide them from the figure.
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// The history is seeded for this many judges and this many terminals are seated. The flags day
// then lets 3, 5 or 7 of them vote, so no count there may exceed it.
const int seatedJudges = 7;

// The figures of one day, by name, in the order they are printed.
using Figures = QVector<QPair<QString, double>>;

// Looks a figure up by name, front to back. An unknown name gives 0 and no error, so a key renamed
// in Day::figures() must be renamed wherever it is read.
double figure(const Figures &f, const QString &name)
{
    for (const auto &p : f) {
        if (p.first == name)
            return p.second;
    }
    return 0;
}

// One performance (one form, or one flag bout) after another, measured as
// the secretary meets them.
struct Day
{
    // What differs between the three consoles, so that runQueue() can drive any of them. The
    // members are functions rather than stored pointers because the flags day replaces its console
    // and changes its voters while the same Step stays in use.
    struct Step
    {
        // Names of the start and accept buttons, handed to court.click() and court.button(). They
        // point at string literals, so nothing owns or frees them.
        const char *start;
        const char *accept;
        std::function<QTableView *()> queue;
        std::function<QList<TerminalClient *>()> judges; // those marking, judge n at n - 1
        // Every judge marks the running performance `id`; latencies, and the
        // console's time with each mark after its echo, appended when given.
        std::function<bool(const QList<TerminalClient *> &, int id, QVector<double> *, QVector<double> *)> mark;
        // Gives the id of the running performance. It has meaning only after the start button was
        // clicked, and runQueue() reads it there.
        std::function<int()> running;
    };

    // The window is at most 100 and at most half the day, so that start and end do not overlap:
    // 3000 performances give 100, 60 give 30. The lower bound of 1 keeps a day of one performance
    // from having an empty window.
    Day(TestCourt &court, ScriptedDialogs &answers, int total)
        : court(court)
        , answers(answers)
        , total(total)
        , window(qMin(100, qMax(1, total / 2)))
    {}

    // Runs what the queue holds: start, joins, marks, acceptance, as the operator does.
    bool runQueue(const Step &step)
    {
        // Each pass accepts the performance before, starts the next and has it marked. The loop
        // ends with true when the queue is empty or the day's total is reached; the caller tells
        // the two apart by looking at `done`.
        while (done < total) {
            QElapsedTimer cost;
            // The clock starts before the acceptance, because the operator's wait runs from
            // accepting one performance until the judges are ready for the next.
            cost.start();
            QElapsedTimer own;
            own.start();
            // The acceptance left by the previous pass. Clicking it here rather than at the end of
            // that pass puts its cost into this sample.
            if (pendingAccept) {
                court.click(pendingAccept);
                pendingAccept = nullptr;
            }
            // Looked at after the acceptance, so the last performance of a round is accepted
            // before the loop leaves and the caller can ask for the ranking or the next round.
            // Such a pass adds no cost sample.
            if (step.queue()->model()->rowCount() == 0)
                break;
            for (TerminalClient *t : court.terminals)
                t->clearReceived(); // the harness keeps no history
            court.click(step.start);
            // Taken before events are processed, so the console's own part holds the two clicks
            // but neither the repaint nor the wait for the terminals.
            const double ownMs = own.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents(); // the repaint the operator waits for
            // Asked for again in each pass, since the number of voters can change between
            // categories.
            const QList<TerminalClient *> judges = step.judges();
            if (!allReady(judges)) {
                std::fprintf(stderr, "performance %d: the judges were not all ready\n", done + 1);
                // What the first terminal received since the start, and below it the dialogs that
                // came up, show where the start got stuck.
                for (const QJsonObject &m : court.terminals[0]->received())
                    std::fprintf(stderr, "  %s\n", qPrintable(TerminalClient::describe(m)));
                for (const ScriptedDialogs::Shown &d : answers.shown)
                    std::fprintf(stderr, "  dialog %s: %s\n", qPrintable(d.kind), qPrintable(d.text));
                return false;
            }
            // The first performance of the day has no acceptance before it and would be a cheaper
            // sample than the rest, so it is left out. `costs` and `work` therefore hold one entry
            // less than `done`.
            if (done > 0) {
                costs << cost.nsecsElapsed() / 1e6;
                work << ownMs;
            }
            const int id = step.running();
            // With 3000 performances and a window of 100, `early` covers 0 to 99 and `late` 2900
            // to 2999, counted before `done` goes up.
            const bool early = done < window, late = done >= total - window;
            // Between the two windows both pointers are null: the judges still mark, but nothing
            // is recorded. If a very short day makes a performance both early and late, it counts
            // as early.
            QVector<double> *latencies = early ? &latenciesFirst : late ? &latenciesLast : nullptr;
            QVector<double> *settle = early ? &settleFirst : late ? &settleLast : nullptr;
            if (!step.mark(judges, id, latencies, settle)) {
                std::fprintf(stderr, "performance %d: a mark was not echoed\n", done + 1);
                return false;
            }
            if (early || late) {
                // One floor sample for each marking judge, taken right after the marks, so that
                // the floor is measured under the same load as the latencies it is compared with.
                for (int j = 0; j < judges.size(); ++j)
                    (early ? floorsFirst : floorsLast) << floor.sampleMs();
            }
            // An echo tells that a mark arrived, not that the console has finished with it. The
            // enabled accept button is the sign that the performance can be closed.
            if (!TestCourt::waitUntil([&] { return court.button(step.accept)->isEnabled(); })) {
                std::fprintf(stderr, "performance %d: «%s» stayed disabled after every judge's mark\n", done + 1,
                             step.accept);
                return false;
            }
            // Only remembered here; the next pass clicks it. It outlives this call, so a later
            // runQueue() would click it too if the day went on.
            pendingAccept = step.accept;
            ++done;
            // From the 10th on, once the results page has read the earlier
            // days (on its own thread): what is measured is the day's growth,
            // not the page's start-up reading landing after the sample.
            if (done >= 10 && memoryAt10 == 0 && !court.core->liveFeed()->catchingUp()) {
                // Zero stands for "not sampled yet", so this block runs once. Resident and heap
                // memory are read together so that the two describe the same moment.
                memoryAt10 = Bench::residentKiB();
                heapAt10 = heapInUseKiB();
            }
        }
        return true;
    }

    // Boils the samples down to named figures. Memory at the end is read during this call, so it
    // has to run while the court is still open and before anything large is released.
    Figures figures(qint64 startUpMs, double seconds) const
    {
        // Mean of `count` values from index `from`. The index is checked against the size, and a
        // count of zero gives 0 instead of a division by zero.
        auto mean = [](const QVector<double> &v, int from, int count) {
            double sum = 0;
            for (int i = from; i < from + count && i < v.size(); ++i)
                sum += v.at(i);
            return count > 0 ? sum / count : 0;
        };
        const int n = costs.size();
        // There is one cost less than performances, so a short day can have fewer costs than the
        // window. A day of 3000 has 2999 costs: the first mean takes 0 to 98 and 99, the last one
        // 2899 to 2998.
        const int w = qMin(window, n);
        const double firstCost = mean(costs, 0, w), lastCost = mean(costs, n - w, w);
        const double p99a = percentile(latenciesFirst, 0.99), p99b = percentile(latenciesLast, 0.99);
        const double f99a = percentile(floorsFirst, 0.99), f99b = percentile(floorsLast, 0.99);
        const long memoryAtEnd = Bench::residentKiB();
        const long heapAtEnd = heapInUseKiB();
        // These names are a contract: printFigures(), printSummary() and runDays() find the values
        // by them, and they become the keys of the JSON line that a parent process reads back.
        return {{"performances", double(done)},
                {"window", double(w)},
                {"seconds", seconds},
                {"startup_ms", double(startUpMs)},
                {"cost_first_ms", firstCost},
                {"cost_last_ms", lastCost},
                {"cost_ratio", lastCost / firstCost},
                {"own_first_ms", mean(work, 0, w)},
                {"own_last_ms", mean(work, n - w, w)},
                {"echo_p50_first_ms", percentile(latenciesFirst, 0.5)},
                {"echo_p50_last_ms", percentile(latenciesLast, 0.5)},
                {"floor_p50_last_ms", percentile(floorsLast, 0.5)},
                {"echo_p99_first_ms", p99a},
                {"floor_first_ms", f99a},
                {"echo_ratio_first", p99a / f99a},
                {"echo_p99_last_ms", p99b},
                {"floor_last_ms", f99b},
                {"echo_ratio_last", p99b / f99b},
                {"mark_work_first_ms", mean(settleFirst, 0, settleFirst.size())},
                {"mark_work_last_ms", mean(settleLast, 0, settleLast.size())},
                {"memory_at10_kib", double(memoryAt10)},
                {"memory_end_kib", double(memoryAtEnd)},
                {"memory_growth_pct", 100.0 * (memoryAtEnd - memoryAt10) / memoryAt10},
                {"heap_at10_kib", double(heapAt10)},
                {"heap_end_kib", double(heapAtEnd)},
                {"log_bytes_per_perf", double(logBytes) / qMax(1, done)}};
    }

    // Both references belong to runDay(), which declares them before the Day and so keeps them
    // alive longer.
    TestCourt &court;
    ScriptedDialogs &answers;
    const int total;
    const int window; // the performances at the start and at the end compared (100 on a real day)
    Floor floor;
    // Milliseconds throughout. `costs` and `work` cover the whole day and are cut to the window in
    // figures(); the First and Last vectors are filled inside their window only.
    QVector<double> costs, work, latenciesFirst, latenciesLast, floorsFirst, floorsLast, settleFirst, settleLast;
    long memoryAt10 = 0;
    long heapAt10 = 0;
    // Performances marked so far. Besides ending the day it serves as the seed of the grades and
    // votes, so they vary from one performance to the next.
    int done = 0;
    const char *pendingAccept = nullptr;
};

// The cut-off day: categories of 8-40 athletes, one and two forms, each round
// ending with its ranking and the next round.
bool cutoffDay(TestCourt &court, ScriptedDialogs &answers, Day &day)
{
    // Taken in turn and started over after ten, which makes each run of the day meet the same
    // categories in the same order.
    const int sizes[] = {8, 12, 16, 20, 24, 32, 40, 10, 18, 28};
    auto *categories = court.console->findChild<QTableWidget *>(QStringLiteral("tableCategory"));
    // The lambdas capture by reference, so `day.done` and the console's active table are read when
    // a performance runs, not when the Step is built.
    const Day::Step step{
        "start",
        "prinat",
        [&] { return court.console->activeTable(); },
        [&] { return court.terminals; },
        [&](const QList<TerminalClient *> &judges, int id, QVector<double> *latencies, QVector<double> *settle) {
            return gradeAll(judges, id, day.done, latencies, settle, court.core);
        },
        [&] { return court.console->performance().idvist; }};
    // Opens the category's ranking as a click on its row would, by calling the slot directly. A
    // category that is not in the table yet is passed over.
    auto showRanking = [&](const QString &category) {
        const QList<QTableWidgetItem *> found = categories->findItems(category, Qt::MatchExactly);
        if (!found.isEmpty())
            court.console->on_tableCategory_itemClicked(found.first());
    };
    for (int c = 0; day.done < day.total; ++c) {
        answers.clear();
        const int athletes = sizes[c % 10];
        // Every third category has two forms: c = 2, 5, 8 and so on.
        const int forms = c % 3 == 2 ? 2 : 1;
        const QString category = QStringLiteral("Сегодня %1").arg(c + 1);
        QStringList names;
        for (int i = 1; i <= athletes; ++i)
            names << QStringLiteral("Участник %1-%2").arg(c + 1).arg(i);
        court.addAthletes(category, names, forms, 2, 8);
        // The day may reach its total inside a round, leaving the queue partly run; the check of
        // `day.done` before the next round covers that case.
        if (!day.runQueue(step))
            return false;
        showRanking(category);
        // The next round from the proposal, when the rules make one.
        if (court.console->proposedAdvance() > 0 && day.done < day.total) {
            // Queued before the click, because the dialog runs inside the click and nobody is
            // there to close it.
            answers.dialogRuns.enqueue([](QDialog &) { return int(QDialog::Accepted); });
            court.click("btnNextKrug");
            court.click("OK");
            if (!day.runQueue(step))
                return false;
            showRanking(category);
        }
    }
    return true;
}

// The side-by-side day: categories of 3-16 athletes (odd sizes give byes),
// one and two forms, pairs typed into the form; after each round the ties go
// to the referee and the next round is built from the winners, to the final.
bool sbsDay(TestCourt &court, ScriptedDialogs &answers, Day &day, int *refereeDecisions, int *byes, int *finals)
{
    // Twelve sizes in turn. Of these 5, 7, 3, 9, 11 and 13 are odd, so half of the categories have
    // an athlete without an opponent.
    const int sizes[] = {8, 5, 12, 7, 16, 3, 10, 9, 6, 11, 14, 13};
    SBSOlimpicWindow *page = court.sbs;
    auto *bouts = page->findChild<QTableWidget *>(QStringLiteral("boutTable"));
    // Some bouts are tied: both corners graded alike in every form.
    auto seedOf = [&] {
        // Two neighbouring numbers make one bout: nomer 5 and 6 both give (5 + 1) / 2 = 3 and (6 +
        // 1) / 2 = 3 in whole numbers.
        const ZAVO::PerformanceData &p = page->performanceRun()->data();
        const int bout = (p.nomer + 1) / 2;
        // The key depends on category, krugNomer and bout but not on the corner. Both corners thus
        // get the same key, and with it the same decision below.
        const uint key = qHash(p.kategoria) ^ uint(p.krugNomer * 31 + bout * 7);
        // About one bout in eight has a key divisible by 8 and uses the key itself as seed, the
        // same for both corners. Otherwise the seed is `done`, which has moved on by the time the
        // second corner performs.
        return key % 8 == 0 ? int(key % 1000) : day.done;
    };
    const Day::Step step{
        "start",
        "prinat_2",
        [&] { return page->activeTable(); },
        [&] { return court.terminals; },
        [&](const QList<TerminalClient *> &judges, int id, QVector<double> *latencies, QVector<double> *settle) {
            return gradeAll(judges, id, seedOf(), latencies, settle, court.core);
        },
        [&] { return page->performanceRun()->data().idvist; }};
    // Gives the tied bouts to the referee one by one. True means that no tie is left; false means
    // that the buttons were not offered for a tie or that the ties did not run out.
    auto settleTies = [&] {
        // A limit against looping forever if a decision does not remove its tie. Sixteen athletes
        // need 15 bouts to the final, so 100 is far above what a category can ask for.
        for (int guard = 0; guard < 100; ++guard) {
            int row = -1;
            // Searched from the top after each decision, since the table may have been filled
            // anew. Column 5 can lack an item, hence the test before its text is read.
            for (int r = 0; r < bouts->rowCount() && row < 0; ++r) {
                if (bouts->item(r, 5) && bouts->item(r, 5)->text().startsWith(QStringLiteral("Равный счёт")))
                    row = r;
            }
            if (row < 0)
                return true;
            // The referee's buttons work on the selected bout, so the row has to be chosen before
            // their state is looked at.
            bouts->setCurrentCell(row, 0);
            if (!court.button("btnRefereeBlue")->isEnabled())
                return false;
            answers.answers.enqueue(QMessageBox::Yes);
            // Blue and red win in turn: decision 0 goes to blue, 1 to red. The counter belongs to
            // the whole day, so the alternation carries on across rounds and categories.
            court.click(*refereeDecisions % 2 ? "btnRefereeRed" : "btnRefereeBlue");
            ++*refereeDecisions;
        }
        return false;
    };
    for (int c = 0; day.done < day.total; ++c) {
        answers.clear();
        const int athletes = sizes[c % 12];
        const int forms = c % 3 == 2 ? 2 : 1;
        const QString category = QStringLiteral("Сегодня %1").arg(c + 1);
        QStringList blue, red;
        // Odd numbers go to blue, even ones to red, and line k of one field meets line k of the
        // other. Five athletes give blue 1, 3, 5 and red 2, 4 with an empty third line.
        for (int i = 1; i <= athletes; ++i)
            (i % 2 ? blue : red) << QStringLiteral("Участник %1-%2").arg(c + 1).arg(i);
        if (athletes % 2) {
            red << QString(); // the last blue has no opponent
            // The odd category brings up one question more. Its answer is queued only here, so
            // that no spare one is left for a later dialog.
            answers.answers.enqueue(QMessageBox::Yes);
        }
        page->findChild<QLineEdit *>(QStringLiteral("catEdit"))->setText(category);
        page->findChild<QTextEdit *>(QStringLiteral("sport1"))->setPlainText(blue.join('\n'));
        page->findChild<QTextEdit *>(QStringLiteral("sport2"))->setPlainText(red.join('\n'));
        // A real mouse click, unlike setChecked(), also sends the button's clicked() signal.
        QTest::mouseClick(page->findChild<QRadioButton *>(forms == 2 ? "phum2" : "phum1"), Qt::LeftButton);
        page->findChild<QComboBox *>(QStringLiteral("comboBoxFirstOlimpic"))->setCurrentIndex(2);
        page->findChild<QComboBox *>(QStringLiteral("comboBoxSecondOlimpic"))->setCurrentIndex(8);
        court.click("OK");
        // The form reports success in a dialog, so the text of the last one shown tells whether
        // the pairs were taken. Without them the queue would be empty and the outer loop would go
        // on without any progress.
        if (answers.shown.isEmpty() || answers.shown.last().text != QStringLiteral("Выступление(я) добавлены!")) {
            std::fprintf(stderr, "category %d: the pairs were not added\n", c + 1);
            return false;
        }
        // One pass is one round. The loop leaves when the day's total is reached or when no
        // further round is offered.
        while (true) {
            if (!day.runQueue(step))
                return false;
            // Checked before the ties, because the round may have been cut short and its bouts are
            // then not all decided.
            if (day.done >= day.total)
                break;
            // The winners make up the next round, so a bout without one has to be decided before
            // the button for that round is looked at.
            if (!settleTies()) {
                std::fprintf(stderr, "category %d: a tie could not be given to the referee\n", c + 1);
                return false;
            }
            // Done after the round and before the next one is asked for. The comparison adds 1 for
            // a row whose column 3 says that there is no opponent, and 0 for the others.
            for (int r = 0; r < bouts->rowCount(); ++r)
                *byes += bouts->item(r, 3) && bouts->item(r, 3)->text() == QStringLiteral("без соперника");
            // With the queue run and the ties settled, a disabled button means that there is no
            // round left to build.
            if (!court.button("btnNextRoundOlimp")->isEnabled()) {
                // The final is decided.
                *finals += page->findChild<QLabel *>(QStringLiteral("lBoutNote"))
                               ->text()
                               .startsWith(QStringLiteral("Категория завершена"));
                break;
            }
            answers.answers.enqueue(QMessageBox::Yes);
            court.click("btnNextRoundOlimp");
            // With nothing queued, runQueue() would return true at once and this loop would turn
            // without running a performance.
            if (page->activeTable()->model()->rowCount() == 0) {
                std::fprintf(stderr, "category %d: «Следующий круг» queued nothing\n", c + 1);
                return false;
            }
        }
    }
    return true;
}

// The flags day: categories of 4-12 bouts; the court judged by 3, 5 and 7 of
// the seven judges seated, changed between categories on the settings page.
bool flagsDay(TestCourt &court, ScriptedDialogs &answers, Day &day, bool *threeChecked, int *announced)
{
    const int sizes[] = {8, 6, 12, 4, 10, 9, 7, 11, 5};
    const int counts[] = {3, 5, 7};
    // Shared by setJudges(), which changes it, and the Step below, which reads it for each
    // performance. It starts at the number seated before the day begins.
    int judges = seatedJudges;
    // As the secretary does: Ctrl+S (asked, terminals are connected), the
    // settings page's choices with the new number of judges, «Отправить».
    auto setJudges = [&](int n) {
        // The answer must be waiting before the shortcut, since the question may come up at any
        // time until the court has settled.
        answers.answers.enqueue(QMessageBox::Yes);
        court.window->slotShortcutCtrlS();
        // The window asks once the court has said whether it is running.
        if (!court.settle())
            return false;
        for (const QString &radio : {QStringLiteral("rBtnTaekwondo"), QStringLiteral("kort1"),
                                     QStringLiteral("flags_2"), QStringLiteral("sud%1").arg(n)})
            court.window->findChild<QRadioButton *>(radio)->setChecked(true);
        QTest::mouseClick(court.window->findChild<QPushButton *>(QStringLiteral("send")), Qt::LeftButton);
        // The court is set up again on its thread; the window's console follows its answer.
        if (!court.settle())
            return false;
        // The window may have built a new console for the new settings, so the old pointer must
        // not be used any more. The cast gives null if the console is not the flags one.
        court.flags = qobject_cast<FlagsWindow *>(court.window->console());
        // Proves that the new number has reached the run itself before any judge is seated.
        if (!court.flags || court.flags->performanceRun()->judges() != n)
            return false;
        // A judge the smaller court let go sits down again when asked for.
        for (int j = 1; j <= n; ++j) {
            if (court.panel()->judgeButton(j)->property("click").toInt() == 1)
                continue;
            TerminalClient *terminal = court.terminals[j - 1];
            // The terminal is waiting for a seat once its name is in the list of pending ones;
            // assign() needs it there.
            auto pending = [&] { return court.panel()->pendingCombo()->findText(terminal->name()) >= 0; };
            // A terminal already in the list is not announced again, so the count reported at the
            // end covers those that had to ask anew.
            if (!pending()) {
                ++*announced;
                terminal->announceJudge();
                if (!TestCourt::waitUntil(pending))
                    return false;
            }
            if (!court.assign(terminal, j))
                return false;
        }
        // Set only after all n seats are filled. A failure on the way returns earlier and ends the
        // day.
        judges = n;
        return true;
    };
    // `court.flags` is looked up at each call, so the Step follows the console that setJudges()
    // puts in place.
    const Day::Step step{
        "startFlags",
        "prinatFlags",
        [&] { return court.flags->activeTable(); },
        [&] { return court.terminals.mid(0, judges); },
        [&](const QList<TerminalClient *> &voters, int id, QVector<double> *latencies, QVector<double> *settle) {
            return voteAll(voters, id, day.done, latencies, settle, court.core);
        },
        [&] { return court.flags->performanceRun()->data().idvist; }};
    for (int c = 0; day.done < day.total; ++c) {
        answers.clear();
        // The numbers go 3, 5, 7, 3 and so on. As 7 judges are seated at first, the first category
        // already changes the court.
        const int n = counts[c % 3];
        const bool change = n != judges;
        if (change && !setJudges(n)) {
            std::fprintf(stderr, "category %d: the court could not be set to %d judges\n", c + 1, n);
            for (const ScriptedDialogs::Shown &d : answers.shown)
                std::fprintf(stderr, "  dialog %s: %s\n", qPrintable(d.kind), qPrintable(d.text));
            return false;
        }
        if (change) {
            // The secretary leaves the settings page and types the category:
            // a second at least, in which the court settles after «Отправить»
            // (the results page rebuilds every ranking 400 ms later).
            QTest::qWait(1000);
        }
        const QString category = QStringLiteral("Сегодня %1").arg(c + 1);
        QStringList lines;
        // One line is one bout, the blue and the red name parted by a bar.
        for (int b = 1; b <= sizes[c % 9]; ++b)
            lines << QStringLiteral("Синий %1-%2|Красный %1-%2").arg(c + 1).arg(b);
        court.flags->findChild<QLineEdit *>(QStringLiteral("catEditFlags"))->setText(category);
        court.flags->findChild<QTextEdit *>(QStringLiteral("textEditFlags"))->setPlainText(lines.join('\n'));
        court.click("OKFlags");
        if (answers.shown.isEmpty() || answers.shown.last().text != QStringLiteral("Выступление(я) добавлены!")) {
            std::fprintf(stderr, "category %d: the bouts were not added\n", c + 1);
            return false;
        }
        // Remembered so that the three-judge court is reported as tried only if at least one of
        // its bouts was run.
        const int before = day.done;
        if (!day.runQueue(step))
            return false;
        // Judges 1-3 alone decided a bout of the three-judge court.
        if (n == 3 && day.done > before)
            *threeChecked = true;
    }
    return true;
}

const char *verdict(bool pass)
{
    return pass ? "PASS" : "FAIL";
}

// Prints the detailed report for one day or for the medians of several. `system` only chooses
// between the words grade and vote; `suffix` marks the values as medians.
void printFigures(const QString &system, const Figures &f, const QString &suffix = QString())
{
    const char *mark = system == QLatin1String("flags") ? "vote" : "grade";
    // Keeps the bytes alive for the whole function. `s` points into them, and a temporary would be
    // gone after its own statement.
    const QByteArray held = suffix.toUtf8();
    const char *s = held.constData();
    const int w = int(figure(f, "window"));
    std::printf("start-up to listening with the history: %.0f ms%s (target < 1000)\n", figure(f, "startup_ms"), s);
    std::printf("operator-visible cost («Принять» to the next performance with all judges ready): first %d "
                "%.1f ms, last %d %.1f ms, ratio %.2f%s (target <= 1.2)\n",
                w, figure(f, "cost_first_ms"), w, figure(f, "cost_last_ms"), figure(f, "cost_ratio"), s);
    std::printf("  of it the console's own work: first %d %.1f ms, last %d %.1f ms%s\n", w, figure(f, "own_first_ms"),
                w, figure(f, "own_last_ms"), s);
    std::printf("%s-to-echo p99: first %d %.3f ms (floor %.3f, ratio %.2f), last %d %.3f ms (floor %.3f, "
                "ratio %.2f)%s (target at the end <= 2)\n",
                mark, w, figure(f, "echo_p99_first_ms"), figure(f, "floor_first_ms"), figure(f, "echo_ratio_first"), w,
                figure(f, "echo_p99_last_ms"), figure(f, "floor_last_ms"), figure(f, "echo_ratio_last"), s);
    std::printf("  p50: first %d %.3f ms, last %d %.3f ms (floor %.3f)%s\n", w, figure(f, "echo_p50_first_ms"), w,
                figure(f, "echo_p50_last_ms"), figure(f, "floor_p50_last_ms"), s);
    std::printf("  the console's work with each %s after its echo, before it takes the next: first %d %.2f ms, last "
                "%d %.2f ms (mean)%s\n",
                mark, w, figure(f, "mark_work_first_ms"), w, figure(f, "mark_work_last_ms"), s);
    std::printf("resident memory: %.0f KiB after 10 and the page's start-up reading, %.0f KiB after %.0f (%+.1f%%)%s "
                "(target within 10%%)\n",
                figure(f, "memory_at10_kib"), figure(f, "memory_end_kib"), figure(f, "performances"),
                figure(f, "memory_growth_pct"), s);
    std::printf("  of it on the heap in use: %.0f KiB, then %.0f KiB%s\n", figure(f, "heap_at10_kib"),
                figure(f, "heap_end_kib"), s);
    std::printf("log: %.0f bytes per performance with the default rules%s (target < 2048)\n",
                figure(f, "log_bytes_per_perf"), s);
}

// Puts the verdict on a single line. The targets here are the ones that decide; printFigures()
// merely names them next to its values.
void printSummary(const QString &system, const Figures &f, const QString &over = QString())
{
    const double ratio = figure(f, "cost_ratio"), memory = figure(f, "memory_growth_pct");
    const double log = figure(f, "log_bytes_per_perf"), startUp = figure(f, "startup_ms");
    const double echo = figure(f, "echo_ratio_last");
    // Each limit stands here, in the verdict of its figure and in the printed text, and the three
    // have to change together. Memory counts in both directions: 12% less fails just as 12% more
    // does. The echo is judged at the end of the day only.
    const bool all = ratio <= 1.2 && qAbs(memory) <= 10 && log < 2048 && startUp < 1000 && echo <= 2;
    std::printf("summary %s%s: cost ratio %.2f (<= 1.2) %s, memory %+.1f%% (within 10%%) %s, log %.0f B/perf (< 2048) "
                "%s, start-up %.0f ms (< 1000) %s, %s-to-echo p99 end %.2f ms floor %.2f ratio %.2f (<= 2) %s "
                "[start %.2f ms floor %.2f ratio %.2f], console's own work first %.1f ms last %.1f ms; %s\n",
                qPrintable(system), qPrintable(over), ratio, verdict(ratio <= 1.2), memory, verdict(qAbs(memory) <= 10),
                log, verdict(log < 2048), startUp, verdict(startUp < 1000),
                system == QLatin1String("flags") ? "vote" : "grade", figure(f, "echo_p99_last_ms"),
                figure(f, "floor_last_ms"), echo, verdict(echo <= 2), figure(f, "echo_p99_first_ms"),
                figure(f, "floor_first_ms"), figure(f, "echo_ratio_first"), figure(f, "own_first_ms"),
                figure(f, "own_last_ms"), all ? "all PASS" : "FAIL");
}

// Prepares the database, starts the court and runs one day in this process. The history has to be
// written before the court is built, because the start-up figure includes opening on it.
int runDay(const QString &system, int total)
{
    TestSupport::emptyTables();
    QElapsedTimer seeding;
    seeding.start();
    seedHistory(20000, seatedJudges);
    std::printf("history: 20000 finished performances with grades and ranking rows (%.1f s to write)\n",
                seeding.elapsed() / 1000.0);

    // Declared before the court, so it is in place while the windows are built and is destroyed
    // after them.
    ScriptedDialogs answers;
    // The number TestCourt takes for its console: 2 for side-by-side, 3 for flags, 1 for the
    // cut-off.
    const int kind = system == QLatin1String("sbs") ? 2 : system == QLatin1String("flags") ? 3 : 1;
    QElapsedTimer startUp;
    startUp.start();
    TestCourt court(seatedJudges, kind);
    // Read right after the constructor, so the checks and the seating of the judges do not count
    // as start-up.
    const qint64 startUpMs = startUp.elapsed();
    if (!court.server->isListening() || !court.page()) {
        std::fprintf(stderr, "the court did not start\n");
        return 1;
    }
    if (!court.seatJudges()) {
        std::fprintf(stderr, "judges could not be seated\n");
        return 1;
    }
    // Shown, as on the secretary's screen: the tables are painted as they change.
    court.window->resize(1366, 740);
    court.window->show();
    // Installed after start-up and seating, so that the messages of those two steps stay out of
    // the log size per performance.
    qInstallMessageHandler(countingHandler);

    Day day(court, answers, total);
    QElapsedTimer wall;
    wall.start();
    bool ran = false;
    QString notes;
    if (kind == 1) {
        ran = cutoffDay(court, answers, day);
    } else if (kind == 2) {
        int referee = 0, byes = 0, finals = 0;
        ran = sbsDay(court, answers, day, &referee, &byes, &finals);
        notes = QStringLiteral("ties settled by the referee: %1, byes: %2, categories run to their final: %3")
                    .arg(referee)
                    .arg(byes)
                    .arg(finals);
    } else {
        bool three = false;
        int announced = 0;
        ran = flagsDay(court, answers, day, &three, &announced);
        notes = (three ? QStringLiteral("the courts of 3, 5 and 7 judges decided their bouts (3: judges 1-3 voting)")
                       : QStringLiteral("no bout of the three-judge court was run"))
                + QStringLiteral("; terminals announced again to be seated: %1").arg(announced);
    }
    // Taken before the figures are worked out and printed, so that the time is that of the day
    // alone.
    const double seconds = wall.elapsed() / 1000.0;
    // Null brings back Qt's default handler, so later messages are printed as usual.
    qInstallMessageHandler(nullptr);
    // The reason has been printed where the day stopped. Returning 1 without a figures line is how
    // runDays() learns that the run is of no use.
    if (!ran)
        return 1;

    const Figures f = day.figures(startUpMs, seconds);
    std::printf("performances: %d with %d judges seated, %.1f s\n", day.done, seatedJudges, seconds);
    if (!notes.isEmpty())
        std::printf("%s\n", qPrintable(notes));
    printFigures(system, f);
    // The system goes in as a string and the figures as numbers; the parent process uses this
    // difference to tell them apart.
    QJsonObject json{{"system", system}};
    for (const auto &p : f)
        json.insert(p.first, p.second);
    // The compact form keeps the object on one line, and runDays() looks for exactly this prefix
    // at the start of a line.
    std::printf("figures: %s\n", QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
    printSummary(system, f);
    std::fflush(stdout);
    return 0;
}

// The day `runs` times, each in a fresh process of this program on a fresh
// database; the medians are judged.
int runDays(const QString &system, const QStringList &childArguments, int runs)
{
    // One entry for each finished run. The runs follow one another, so they do not compete for the
    // processor.
    QVector<Figures> all;
    for (int r = 1; r <= runs; ++r) {
        std::printf("run %d of %d\n", r, runs);
        // Pushes the heading out before the child starts, as the child's errors go straight to the
        // terminal and could otherwise appear above it.
        std::fflush(stdout);
        QProcess child;
        // Forwards only the error output; the standard output stays readable here, which the
        // search for the figures needs.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The arguments come without --runs, so the child runs a single day instead of starting
        // children itself.
        child.start(QCoreApplication::applicationFilePath(), childArguments);
        Figures f;
        // Holds the piece of a line that has arrived without its end. A read may stop in the
        // middle of the figures line, and half an object would not parse.
        QByteArray pending;
        // Passes the child's whole lines on, indented, and picks the figures out on the way. It is
        // called for each portion of output and once more after the end.
        auto readLines = [&] {
            pending += child.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                std::printf("  %s\n", line.constData());
                // The prefix is 9 characters long including the space, so mid(9) starts at the
                // brace.
                if (line.startsWith("figures: ")) {
                    const QJsonObject json = QJsonDocument::fromJson(line.mid(9)).object();
                    for (auto it = json.begin(); it != json.end(); ++it) {
                        // Skips the system's name, the one value that is no number. The object
                        // gives its keys in sorted order, not in the order of the day, which does
                        // no harm because figure() searches by name.
                        if (it.value().isDouble())
                            f << qMakePair(it.key(), it.value().toDouble());
                    }
                }
            }
            std::fflush(stdout);
        };
        QObject::connect(&child, &QProcess::readyReadStandardOutput, readLines);
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "run %d did not start\n", r);
            return 1;
        }
        // No time limit, as a day may take long. Output arriving meanwhile goes through the
        // connection above, so the progress stays visible.
        child.waitForFinished(-1);
        // Takes what came in between the last signal and the end of the process.
        readLines();
        // A crash, an error code and a missing figures line all count as failure. One failed run
        // ends the series, so the medians are never made from fewer runs than asked for.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || f.isEmpty()) {
            std::fprintf(stderr, "run %d failed (exit %d)\n", r, child.exitCode());
            return 1;
        }
        all << f;
    }
    // Sets the order of the table below, since the order from the child is lost on the way through
    // JSON.
    const QStringList names{"performances",
                            "window",
                            "seconds",
                            "startup_ms",
                            "cost_first_ms",
                            "cost_last_ms",
                            "cost_ratio",
                            "own_first_ms",
                            "own_last_ms",
                            "echo_p99_first_ms",
                            "floor_first_ms",
                            "echo_ratio_first",
                            "echo_p99_last_ms",
                            "floor_last_ms",
                            "echo_ratio_last",
                            "memory_at10_kib",
                            "memory_end_kib",
                            "memory_growth_pct",
                            "log_bytes_per_perf",
                            "mark_work_first_ms",
                            "mark_work_last_ms",
                            "echo_p50_first_ms",
                            "echo_p50_last_ms",
                            "floor_p50_last_ms"};
    Figures medians;
    std::printf("over %d runs of the %s day: median (min–max)\n", runs, qPrintable(system));
    for (const QString &name : names) {
        QVector<double> values;
        for (const Figures &f : all)
            values << figure(f, name);
        std::sort(values.begin(), values.end());
        const int n = values.size();
        // The values are sorted: of five the one at index 2 is taken, of four the mean of those at
        // 1 and 2.
        const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
        // Each figure gets a median of its own. The median cost ratio is therefore the middle one
        // of the ratios, and need not equal the median last cost divided by the median first.
        medians << qMakePair(name, median);
        std::printf("  %-20s %12.3f (%.3f–%.3f)\n", qPrintable(name), median, values.first(), values.last());
    }
    printFigures(system, medians, QStringLiteral(" [median of %1]").arg(runs));
    printSummary(system, medians, QStringLiteral(" (median of %1 runs)").arg(runs));
    return 0;
}

// Returns 2, which sets a wrong command line apart from the 1 of a failed run.
int usage()
{
    std::fprintf(stderr, "usage: zavo-daybench [--system cutoff|sbs|flags] [--runs N] [count]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QStringList arguments = app.arguments().mid(1);
    QString system = QStringLiteral("cutoff");
    // Zero runs means one day in this process; --runs 1 still starts a child and reports its
    // values as medians.
    int total = 3000, runs = 0;
    QStringList childArguments;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // An option at the very end without a value does not match here. It falls through to the
        // number branch, fails there and brings up the usage.
        if (a == QLatin1String("--system") && i + 1 < arguments.size()) {
            system = arguments.at(++i);
            childArguments << a << system;
        } else if (a == QLatin1String("--runs") && i + 1 < arguments.size()) {
            // Text that is no number becomes 0 and is refused by the check below. Neither the
            // option nor its value goes into childArguments.
            runs = arguments.at(++i).toInt();
            if (runs < 1)
                return usage();
        } else {
            bool number = false;
            total = a.toInt(&number);
            if (!number || total < 1)
                return usage();
            childArguments << a;
        }
    }
    if (system != QLatin1String("cutoff") && system != QLatin1String("sbs") && system != QLatin1String("flags"))
        return usage();
    // Leaves before settings or database are touched; each child prepares its own.
    if (runs > 0)
        return runDays(system, childArguments, runs);

    Startup::initResources();
    // Lives until main() returns and then deletes its folder, with the settings and the exported
    // files in it.
    QTemporaryDir store;
    QStandardPaths::setTestModeEnabled(true);
    // Has to come before the first SettingsHelper, so that settings are read from and written to
    // the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    SettingsHelper().livePort(0);
    SettingsHelper().liveEnabled(true); // a free port, never the hall's 8080
    // A folder chosen, as on a court: every round's ranking and signed
    // protocol are written while the day goes on.
    const QString folder = store.path() + QStringLiteral("/export");
    QDir().mkpath(folder);
    SettingsHelper().directory(folder);
    // The log as the program keeps it (its main sets these rules): its size
    // per performance is one of the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (!TestSupport::openTestDatabase()) {
        std::fprintf(stderr, "no database (run through scripts/bench.sh --day)\n");
        return 1;
    }
    std::printf("system: %s, %d performances\n", qPrintable(system), total);
    return runDay(system, total);
}
