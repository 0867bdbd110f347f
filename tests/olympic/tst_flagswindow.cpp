/*
 * Drives the flags page of the console against a test database, with a Court that holds the
 * console and its simulated judge terminals. The fixture is opened once and reset before each
 * test; the test then calls open() to build a court with the number of judges it needs. entry()
 * covers the input form: what it refuses, what it stores and how bouts are deleted. bout() plays
 * one bout from seating the judges to the decision and compares the same votes on the console, on
 * the flag screen and in the database.
 */
#include "app/settingshelper.h"
#include "console/judgepanel.h"
#include "console/mainwindow.h"
#include "cutoff/performancerun.h"
#include "olympic/flagswindow.h"
#include "screens/ekran_flag.h"
#include "server/servertcp.h"
#include "tests/support/court.h"
#include "tests/support/fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

// The flags console through the real program objects and simulated judge
// terminals that raise flags.
class TestFlagsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entry();
    void bout_data();
    void bout();

private:
    void open(int judges);
    void addBouts(const QString &category, const QString &lines);
    QString text(const char *name) const;

    TestSupport::Fixture fixture;
    // Comes from fixture.reset() before each test: shown records the messages the program
    // displayed, answers queues the replies to its questions.
    ScriptedDialogs *answers = nullptr;
    // Owned by the test: created in open(), deleted in cleanup().
    Court *court = nullptr;
};

void TestFlagsWindow::initTestCase()
{
    // A skip here keeps QtTest from running the test functions as well, so none of them has to
    // check for the database.
    if (!fixture.open())
        QSKIP("no test database server (run through scripts/test.sh)");
}

void TestFlagsWindow::init()
{
    answers = fixture.reset();
}

void TestFlagsWindow::cleanup()
{
    // The court goes before the fixture closes. Setting the pointer to null lets cleanup() run
    // harmlessly after a test that never reached open().
    delete court;
    court = nullptr;
    fixture.close();
}

void TestFlagsWindow::open(int judges)
{
    court = new Court(judges, 3);
    QVERIFY(court->flags);
}

// Enters bouts as an operator would, one "blue|red" pair per line. QtTest fails a test when an
// announced message does not arrive, so this helper fits only input whose click logs the "ERROR =
// " warning; entry() fills the fields itself for input that is refused.
void TestFlagsWindow::addBouts(const QString &category, const QString &lines)
{
    court->flags->findChild<QLineEdit *>("catEditFlags")->setText(category);
    court->flags->findChild<QTextEdit *>("textEditFlags")->setPlainText(lines);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR = "));
    court->click("OKFlags");
}

// Looks for a label first and then for a text edit; the name must belong to one of them, because
// the second result is used without a check.
QString TestFlagsWindow::text(const char *name) const
{
    if (auto *label = court->flags->findChild<QLabel *>(name))
        return label->text();
    return court->flags->findChild<QTextEdit *>(name)->toPlainText();
}

void TestFlagsWindow::entry()
{
    open(3);
    FlagsWindow *page = court->flags;
    page->findChild<QTextEdit *>("textEditFlags")->setPlainText("Ким|Ли");
    court->click("OKFlags");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Категория пустая!"));
    page->findChild<QLineEdit *>("catEditFlags")->setText("K");
    // The blank line is passed over but still counted, so the line without a separator is reported
    // as number 3.
    page->findChild<QTextEdit *>("textEditFlags")->setPlainText("Ким|Ли\n\nПак Чен");
    court->click("OKFlags");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Строка 3 («Пак Чен»): нужна пара «синий|красный»."));
    // One bad line keeps the whole input out: the valid first pair was not added either.
    QCOMPARE(page->activeTable()->model()->rowCount(), 0);

    addBouts("K", "Ким|Ли\nПак|Чен");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Выступление(я) добавлены!"));
    // Sorting by the names makes the first row predictable: Ким comes before Пак.
    QSqlQuery rows(QStringLiteral("SELECT vistuplenie_sportsmen, vistuplenie_pokaz FROM vistuplenie ORDER BY 1"));
    QVERIFY(rows.next());
    // The form is stored as a third part behind the two names, although only the pair was typed.
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Ким|Ли|Тхэгук Иль Джан"));
    QCOMPARE(rows.value(1).toInt(), 1);
    QCOMPARE(page->activeTable()->model()->rowCount(), 2);

    // The reply has to be queued before the click that raises the question.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomanceFlags");
    QCOMPARE(page->allTable()->model()->rowCount(), 0);
}

void TestFlagsWindow::bout_data()
{
    QTest::addColumn<int>("judges");
    QTest::addColumn<QString>("flags"); // b/r per judge, as first raised
    QTest::addColumn<QString>("result");
    // Judge 2 (and with three judges judge 3 too) changes to blue.
    QTest::newRow("3 judges") << 3 << "brr" << "3:0";
    // Two of five flags are blue at first; judge 2's change makes three, so the majority passes
    // from red to blue.
    QTest::newRow("5 judges") << 5 << "brrbr" << "3:2";
}

void TestFlagsWindow::bout()
{
    QFETCH(int, judges);
    QFETCH(QString, flags);
    QFETCH(QString, result);
    open(judges);
    FlagsWindow *page = court->flags;
    QVERIFY(court->seatJudges());
    // Votes are set before the start, since the terminals raise these flags without a further call
    // once the bout runs.
    for (int i = 0; i < judges; ++i)
        court->terminals[i]->setVote(flags[i] == 'b' ? TerminalClient::Vote::Blue : TerminalClient::Vote::Red);
    // The judge-number reply tells the terminals they judge flag bouts.
    for (TerminalClient *t : court->terminals) {
        t->askJudgeNumber();
        QTRY_VERIFY(t->flagBouts());
    }
    addBouts("Юниоры", "Ким|Ли\nПак|Чен");
    court->click("startFlags");
    ZAVO::PerformanceRun *run = page->performanceRun();
    QVERIFY(run->isRunning());
    // Votes carry the number of the running performance, so it is read only after the start.
    const int id = run->data().idvist;
    ekran_flag *screen = page->flagScreen();
    QCOMPARE(screen->findChild<QLabel *>("sportBlue")->text(), QStringLiteral("Ким"));

    // Every judge raises the flag it was given; the counts and tiles follow.
    const int firstBlue = flags.count('b');
    QTRY_COMPARE(text("lFlagsBlue"), QString::number(firstBlue));
    QCOMPARE(text("lFlagsRed"), QString::number(judges - firstBlue));
    QVERIFY(court->button("prinatFlags")->isEnabled());
    // Judge 2 starts with red in both data rows, which allows a fixed colour here.
    QCOMPARE(page->voteTile(2)->styleSheet(), QStringLiteral("background-color: red; color: white;"));
    QCOMPARE(screen->tile(2)->styleSheet(), QStringLiteral("background-color: red;"));

    // A judge changes its mind: the later flag replaces the earlier one.
    court->terminals[1]->sendVote(id, true);
    QTRY_COMPARE(text("lFlagsBlue"), QString::number(firstBlue + 1));
    if (judges == 3) {
        court->terminals[2]->sendVote(id, true);
        QTRY_COMPARE(text("lFlagsBlue"), QStringLiteral("3"));
    }
    // Both flags at once is no vote: refused, logged, nothing counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("flag vote of judge 1 refused"));
    court->terminals[0]->sendGrade(id, 1, 1);
    // A refused vote changes nothing that could be polled for, so a fixed wait gives it time to
    // arrive before the totals are compared.
    QTest::qWait(100);
    QCOMPARE(screen->findChild<QLineEdit *>("totalRed")->text(), text("lFlagsRed"));

    court->click("prinatFlags");
    QCOMPARE(run->state(), ZAVO::PerformanceRun::Accepted);
    QCOMPARE(text("lFlagsResult"), QStringLiteral("Ким — Ли — Победа синего: Ким (%1).").arg(result));
    QCOMPARE(screen->findChild<QLabel *>("lFlagDecision")->text(), QStringLiteral("Победа: Ким"));
    // Two bouts were entered; the decided one has left the active list.
    QCOMPARE(page->activeTable()->model()->rowCount(), 1);
    QSqlQuery rang(QStringLiteral("SELECT COUNT(*) FROM rang"));
    QVERIFY(rang.next());
    QCOMPARE(rang.value(0).toInt(), 0); // a decision, not a score

    // The decision is kept: after a restart the list still has it.
    QVERIFY(court->restart());
    // Looked up through court->flags again, because page was taken before the restart.
    QCOMPARE(court->flags->findChild<QTextEdit *>("textEdit_2")->toPlainText(),
             QStringLiteral("Юниоры: Ким — Ли, %1, победа синего, Ким").arg(result));
}

QTEST_MAIN(TestFlagsWindow)
#include "tst_flagswindow.moc"
