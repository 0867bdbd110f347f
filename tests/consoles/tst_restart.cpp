/*
 * Runs rounds and bouts on a test court with three judge terminals and checks what survives an
 * interruption: a restart, a stop by the secretary or a lost terminal. One further test ends a
 * round with no folder set. Athletes and button presses go in through the console's widgets, while
 * grades and votes come over the terminals' connections. Their effects arrive later, so they are
 * awaited with QTRY or waitFor before the next step relies on them. The fixture is reset before
 * each test and closed after it.
 */
#include "base/settingshelper.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "screens/ekran_ocen.h"
#include "screens/ekran_olimpic.h"
#include "server/servertcp.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

// The program stops mid-form (closed, or killed) and starts again: the
// secretary finds the court where it was.
class TestRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cutOffMidForm();
    void startAfterStopAsksFirst();
    void returningJudgeJoinsTheRunningPerformance();
    void roundEndWithoutFolderIsSaid();
    void sideBySideMidBout();
    void flagBoutMidVote();

private:
    static int storedGrades(int id);
    static bool waitForStart(TerminalClient *t, int id, int from = 0);

    TestSupport::Fixture fixture;
    // Set anew by init. Answers are queued here before the click that raises the question; shown
    // keeps the dialogs that came up.
    ScriptedDialogs *answers = nullptr;
};

void TestRestart::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestRestart::init()
{
    answers = fixture.reset();
}

void TestRestart::cleanup()
{
    fixture.close();
}

// Counts rows in the database, not marks on the screen, since the screen has to be rebuilt after a
// restart. The -1 keeps a failed query from passing for zero grades.
int TestRestart::storedGrades(int id)
{
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(id));
    return q.next() ? q.value(0).toInt() : -1;
}

// Waits up to 5 seconds for a message with command 1 or 7 that names this performance. Matching
// the id matters in a bout of two forms, where the terminal still holds the start of the first. A
// timeout gives an empty object, which becomes false here.
bool TestRestart::waitForStart(TerminalClient *t, int id, int from)
{
    return !t->waitFor(
                 [id](const QJsonObject &m) {
                     return (m.value("command").toInt() == 1 || m.value("command").toInt() == 7)
                            && m.value("idvist").toInt() == id;
                 },
                 5000, from)
                .isEmpty();
}

// Two of three judges have graded when the program stops. This half-finished state shows whether
// grades, deduction, buttons and score screen come back, and whether the third judge can still
// complete the form.
void TestRestart::cutOffMidForm()
{
    TestCourt court(3);
    QVERIFY(court.seatJudges());
    court.addAthletes("Юниоры", {"Иванова Анна", "Пак Мин Джи"}, 1);
    // The score screen is on show when the program stops.
    court.console->scoreScreen()->show();
    court.click("start");
    const int id = court.console->performance().idvist;
    QVERIFY(id != 0);
    for (TerminalClient *t : court.terminals)
        QVERIFY(t->waitForCommand(2).size() > 0);
    // Grades travel in tenths: 38 and 55 are shown as 3.8 and 5.5.
    court.terminals[0]->sendGrade(id, 38, 55);
    court.terminals[1]->sendGrade(id, 37, 56);
    QTRY_COMPARE(storedGrades(id), 2);
    // gradeEdit counts the part of the grade from 0 and the judge from 1, so (0, 2) is the first
    // mark of judge 2. A stored row does not prove that the box is filled, so the box is awaited
    // separately.
    QTRY_COMPARE(court.console->gradeEdit(0, 2)->text(), QStringLiteral("3.7"));
    // A deduction of 0.3, given before the stop.
    QVERIFY(court.deduct("btn03"));
    QCOMPARE(court.console->findChild<QLabel *>("lMinus03")->text(), QStringLiteral("Вычеты: 1 (время)"));

    QVERIFY(court.restart());
    QCOMPARE(court.console->findChild<QLabel *>("lMinus03")->text(), QStringLiteral("Вычеты: 1 (время)"));

    // The same performance runs, with the two grades given before.
    QCOMPARE(court.console->performance().idvist, id);
    QVERIFY(court.console->performanceRun()->isRunning());
    QCOMPARE(storedGrades(id), 2);
    QCOMPARE(court.console->gradeEdit(0, 1)->text(), QStringLiteral("3.8"));
    QCOMPARE(court.console->gradeEdit(1, 2)->text(), QStringLiteral("5.6"));
    QVERIFY(!court.button("start")->isEnabled());
    QVERIFY(court.console->scoreScreen()->isVisible());
    QCOMPARE(court.console->scoreScreen()->findChild<QLabel *>("sportek")->text().contains("Иванова Анна"), true);

    // The third judge, seated again, grades the same performance; nobody grades twice.
    QVERIFY(!court.terminals[2]->waitForCommand(7).isEmpty());
    QCOMPARE(court.terminals[2]->performance(), id);
    court.terminals[2]->sendGrade(id, 36, 56);
    QTRY_VERIFY(court.button("prinat")->isEnabled());
    QCOMPARE(storedGrades(id), 3);
    // The marks average (3.8 + 3.7 + 3.6) / 3 = 3.700 and (5.5 + 5.6 + 5.6) / 3 = 5.567, together
    // 9.267. The deduction given before the stop must still come off.
    QCOMPARE(court.console->findChild<QLineEdit *>("total1")->text(), QStringLiteral("8.967")); // 9.267 - 0.3
    court.click("prinat");
    // Accepting must not take the deduction off a second time, which would give 8.667.
    QCOMPARE(court.console->findChild<QLineEdit *>("total1")->text(), QStringLiteral("8.967"));
}

// A stop keeps the grades given so far, so starting the same performance again has to ask. The
// test answers No first and then Yes, and checks that No changes neither the run nor the stored
// grade.
void TestRestart::startAfterStopAsksFirst()
{
    TestCourt court(3);
    QVERIFY(court.seatJudges());
    court.addAthletes("Юниоры", {"Иванова Анна"}, 1);
    court.click("start");
    const int id = court.console->performance().idvist;
    for (TerminalClient *t : court.terminals)
        QVERIFY(t->waitForCommand(2).size() > 0);
    court.terminals[0]->sendGrade(id, 38, 55);
    QTRY_COMPARE(storedGrades(id), 1);
    // This answers the question raised by the stop itself; the later ones belong to the start.
    answers->answers.enqueue(QMessageBox::Yes);
    court.click("stopBtn");
    QVERIFY(!court.console->performanceRun()->isRunning());
    // The boxes go back to waiting: a stopped form has no grades of 0.0 to show.
    QVERIFY(!court.console->gradeEdit(0, 1)->isEnabled());

    // «Нет»: nothing starts, the grade stays.
    answers->answers.enqueue(QMessageBox::No);
    court.click("start");
    QVERIFY(answers->shown.last().text.contains("уже есть оценки судей: 1"));
    QVERIFY(!court.console->performanceRun()->isRunning());
    QCOMPARE(storedGrades(id), 1);

    // «Да»: it starts again and the judges grade anew.
    answers->answers.enqueue(QMessageBox::Yes);
    court.click("start");
    QVERIFY(court.console->performanceRun()->isRunning());
    QCOMPARE(court.console->performance().idvist, id);
}

// Another athlete is put at the head of the queue while the first one performs. The returning
// judge must get the running performance, and a lookup by queue position would give the moved
// athlete instead.
void TestRestart::returningJudgeJoinsTheRunningPerformance()
{
    TestCourt court(3);
    QVERIFY(court.seatJudges());
    court.addAthletes("Юниоры", {"Иванова Анна", "Пак Мин Джи", "Ким Юна"}, 1);
    court.click("start");
    const int id = court.console->performance().idvist;
    for (TerminalClient *t : court.terminals)
        QVERIFY(!t->waitForCommand(2).isEmpty());
    // The secretary moves the last athlete to the head of the queue.
    QAbstractItemModel *model = court.console->activeTable()->model();
    int row = -1;
    for (int r = 0; r < model->rowCount() && row < 0; ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->index(r, c).data().toString() == QStringLiteral("Ким Юна"))
                row = r;
        }
    }
    QVERIFY(row >= 0);
    QVERIFY(model->setData(model->index(row, 4), QStringLiteral("-5"), Qt::EditRole));
    // A key the database refuses (not a number) is put back in the cell.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Database update failed:"));
    // setData returns true here as well: the model takes the edit and the refusal follows, which
    // is why the old key is awaited with QTRY.
    QVERIFY(model->setData(model->index(row, 4), QStringLiteral("soon"), Qt::EditRole));
    QTRY_COMPARE(model->index(row, 4).data().toString(), QStringLiteral("-5"));

    // Judge 2's terminal drops and comes back: it joins the athlete performing.
    TerminalClient *second = court.terminals[1];
    second->disconnectFromServer();
    // Waits until the console has seen the drop, so that the reconnect below meets a free seat.
    QTRY_COMPARE(court.console->judgeButton(2)->property("click").toInt(), 0);
    // The messages up to here include the first start of the same performance. The search begins
    // after them, or that old message would satisfy it.
    const int before = second->received().size();
    QVERIFY(second->connectToServer("127.0.0.1", court.server->serverPort()));
    second->announceReconnect(2);
    const QJsonObject join = second->waitFor(
        [](const QJsonObject &m) { return m.value("command").toInt() == 1 || m.value("command").toInt() == 7; }, 5000,
        before);
    QCOMPARE(join.value("idvist").toInt(), id);
    QCOMPARE(join.value("sportsmen").toString(), QStringLiteral("Иванова Анна"));
}

void TestRestart::roundEndWithoutFolderIsSaid()
{
    // No folder chosen yet: the round's protocol cannot be written, and the
    // secretary hears it when the round ends, not later from the referee.
    TestCourt court(3);
    // With fixed(38, 55) the terminals grade by themselves, so the test sends no grades.
    QVERIFY(court.seatJudges(TestCourt::fixed(38, 55)));
    // With a single athlete, accepting the form also ends the round.
    court.addAthletes("Юниоры", {"Иванова Анна"}, 1);
    court.click("start");
    QTRY_VERIFY(court.button("prinat")->isEnabled());
    court.click("prinat");
    QVERIFY(answers->texts().join("\n").contains("протокол не записан: не выбрана папка для файлов"));
}

// A bout of two forms, stopped during the second. The restart must bring back the accepted blue
// result as well as the running red form with its one grade and its own deduction.
void TestRestart::sideBySideMidBout()
{
    TestCourt court(3, 2);
    QVERIFY(court.seatJudges());
    court.sbs->findChild<QLineEdit *>("catEdit")->setText("Пары");
    court.sbs->findChild<QTextEdit *>("sport1")->setPlainText("Синий Сергей");
    court.sbs->findChild<QTextEdit *>("sport2")->setPlainText("Красный Роман");
    court.click("OK");

    // The blue corner's form is accepted with a deduction; the red one runs.
    court.click("start");
    int id = court.sbs->performanceRun()->data().idvist;
    for (TerminalClient *t : court.terminals) {
        QVERIFY(waitForStart(t, id));
        t->sendGrade(id, 38, 55);
    }
    QTRY_VERIFY(court.button("prinat_2")->isEnabled());
    QVERIFY(court.deduct("btnOlimpic03"));
    court.click("prinat_2");
    const QString blue = court.sbs->findChild<QLineEdit *>("total1_1")->text();
    QCOMPARE(blue, QStringLiteral("9.000")); // 9.300 less one deduction
    court.click("start");
    // The red form is a performance with its own id, so id is read again before waiting and
    // grading.
    id = court.sbs->performanceRun()->data().idvist;
    QVERIFY(court.deduct("btnOlimpic03"));
    for (TerminalClient *t : court.terminals)
        QVERIFY(waitForStart(t, id));
    court.terminals[0]->sendGrade(id, 36, 50);
    QTRY_COMPARE(storedGrades(id), 1);

    QVERIFY(court.restart());
    const ZAVO::PerformanceData &p = court.sbs->performanceRun()->data();
    QCOMPARE(p.idvist, id);
    // One deduction, that of the red form; 2 would mean that the blue one had been carried over.
    QCOMPARE(p.formDeductions.value(1), 1);
    QCOMPARE(court.sbs->findChild<QLabel *>("lMinus03Olimp")->text(), QStringLiteral("1"));
    QVERIFY(court.sbs->findChild<QLabel *>("lCurrent")->text().contains("Красный Роман"));
    // The accepted blue form shows its score, not 0.0, here and on the screen.
    QCOMPARE(court.sbs->findChild<QLineEdit *>("total1_1")->text(), blue);
    Ekran_olimpic *screen = court.sbs->olympicScreen();
    QCOMPARE(screen->findChild<QLineEdit *>("total_11")->text(), QStringLiteral("9.00"));
    // false selects the blue side, where the judges gave 38 and 55; a 3.6 here would be the red
    // form's grade.
    QCOMPARE(screen->gradeBox(false, 0, 1)->text(), QStringLiteral("3.8"));
    QCOMPARE(screen->gradeBox(false, 1, 3)->text(), QStringLiteral("5.5"));
    QCOMPARE(storedGrades(id), 1);
}

// Votes are stored in the same table as grades, so storedGrades counts them too. With one vote for
// each side and the third judge still to vote, the bout is undecided when the program stops.
void TestRestart::flagBoutMidVote()
{
    TestCourt court(3, 3);
    QVERIFY(court.seatJudges());
    court.flags->findChild<QLineEdit *>("catEditFlags")->setText("Флажки");
    court.flags->findChild<QTextEdit *>("textEditFlags")->setPlainText("Синий|Красный");
    court.click("OKFlags");
    court.click("startFlags");
    const int id = court.flags->performanceRun()->data().idvist;
    for (TerminalClient *t : court.terminals)
        QVERIFY(waitForStart(t, id));
    court.terminals[0]->sendVote(id, true);
    court.terminals[1]->sendVote(id, false);
    QTRY_COMPARE(storedGrades(id), 2);

    QVERIFY(court.restart());
    QCOMPARE(court.flags->performanceRun()->data().idvist, id);
    QCOMPARE(court.flags->findChild<QLabel *>("lFlagsBlue")->text(), QStringLiteral("1"));
    QCOMPARE(court.flags->findChild<QLabel *>("lFlagsRed")->text(), QStringLiteral("1"));
    QVERIFY(court.flags->findChild<QLabel *>("lFlagsBout")->text().contains("Синий"));
}

QTEST_MAIN(TestRestart)
#include "tst_restart.moc"
