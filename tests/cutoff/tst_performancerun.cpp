/*
 * Drives the performance run through its states against the real database, with neither console
 * nor network. The helpers write readiness and grades as database rows, and the run notices them
 * when judgeJoined() or readGrades() is called, so a test first writes and then notifies. Signal
 * spies stand in for the console and the terminals. With three judges set in init(), a form passes
 * from started through all ready and grades complete to accepted.
 */
#include "app/settingshelper.h"
#include "cutoff/performancerun.h"
#include "db/sqlrequest.h"
#include "tests/support/fixture.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using ZAVO::PerformanceRun;

// The performance run without any window, on the real database: what the
// console and the terminals see of one performance, state by state.
class TestPerformanceRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { fixture.close(); }

    void emptyQueueAndIdleCalls();
    void oneFormFromStartToRanking();
    void cancellingAJudgeReopensTheForm();
    void twoFormsAndARestartBetweenThem();
    void joiningARunningPerformance_data();
    void joiningARunningPerformance();

private:
    void addAthletes(const QStringList &names, int forms);
    // Stores one judge's readiness. The run does not learn of it until judgeJoined() is called.
    void ready(int performance, int judge);
    // Stores one judge's grades in tenths. They affect the state at the next readGrades().
    void grade(int performance, int judge, int accuracy, int presentation);
    static int count(const QString &sql);

    TestSupport::Fixture fixture;
    // Made once the database is open: a data object works on the connection it finds.
    QScopedPointer<SqlRequest> sql;
};

void TestPerformanceRun::initTestCase()
{
    // A skip in initTestCase() skips the test functions as well, so without a database server
    // nothing here fails.
    if (!fixture.open())
        QSKIP("no test database server (run through scripts/test.sh)");
}

void TestPerformanceRun::init()
{
    fixture.reset();
    sql.reset(new SqlRequest);
    SettingsHelper settings;
    // The tests rely on three judges: the third readiness or grade is the one that changes the
    // state.
    settings.ksud(3);
    settings.kort(1);
    settings.syst(1);
}

void TestPerformanceRun::addAthletes(const QStringList &names, int forms)
{
    // Names go in as one newline-separated string. The second form is added to the request only
    // when two are wanted.
    QJsonObject list{{"cat", "K"}, {"str", names.join('\n')}, {"krugNomerSetting", 1}, {"kolPhumse", forms},
                     {"phum1", 2}};
    if (forms == 2)
        list.insert("phum2", 8);
    QVERIFY(sql->phumseServer(list));
}

void TestPerformanceRun::ready(int performance, int judge)
{
    sql->connectJudges({{"judgesNum", judge}, {"idperfomance", performance}});
}

void TestPerformanceRun::grade(int performance, int judge, int accuracy, int presentation)
{
    sql->ocenkiAdd({{"idvistuplenie", performance}, {"nomersud", judge}, {"ocenkiT", accuracy}, {"ocenkiP", presentation}});
}

int TestPerformanceRun::count(const QString &statement)
{
    // A statement that yields no row gives -1, which differs from a real count of 0.
    QSqlQuery query(statement);
    return query.next() ? query.value(0).toInt() : -1;
}

// Each call is made without a performance. None may change the state or emit a signal, so a stray
// click or a late message has no effect.
void TestPerformanceRun::emptyQueueAndIdleCalls()
{
    PerformanceRun run;
    QSignalSpy states(&run, &PerformanceRun::stateChanged);
    QSignalSpy echoes(&run, &PerformanceRun::gradesEcho);
    QVERIFY(!run.start());
    QVERIFY(run.readGrades().isEmpty());
    run.cancelJudge(1);
    run.stop();
    QVERIFY(!run.accept().done);
    QCOMPARE(run.state(), PerformanceRun::Idle);
    QCOMPARE(states.count(), 0);
    QCOMPARE(echoes.count(), 0);
}

void TestPerformanceRun::oneFormFromStartToRanking()
{
    addAthletes({"Ким"}, 1);
    PerformanceRun run;
    run.setTestMode(true);
    // Signals emitted before a spy exists are lost, so the spies are attached ahead of start().
    QSignalSpy starts(&run, &PerformanceRun::startMessage);
    QSignalSpy allReady(&run, &PerformanceRun::allJudgesReady);
    QSignalSpy complete(&run, &PerformanceRun::gradesComplete);
    QSignalSpy accepted(&run, &PerformanceRun::accepted);

    QVERIFY(run.start());
    QCOMPARE(run.state(), PerformanceRun::Started);
    const QJsonObject start = starts.at(0).at(0).toJsonObject();
    QCOMPARE(start.value("command").toInt(), 1);
    QCOMPARE(start.value("testClick").toInt(), 1);
    QCOMPARE(start.value("countJudges").toInt(), 3);
    QCOMPARE(start.value("countAthlethe").toInt(), 1);
    const int id = run.data().idvist;

    ready(id, 1);
    ready(id, 2);
    // Two of three judges are ready, so the notice passes without a signal; the same call after
    // the third one sends command 2.
    run.judgeJoined();
    QCOMPARE(allReady.count(), 0);
    ready(id, 3);
    run.judgeJoined();
    QCOMPARE(allReady.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 2}}));
    QCOMPARE(run.state(), PerformanceRun::AllReady);

    grade(id, 1, 38, 55);
    grade(id, 2, 37, 56);
    // Partial grades are reported with their count but leave the state alone until the third
    // judge's are in.
    QCOMPARE(run.readGrades().value("ocenkiCount").toInt(), 2);
    QCOMPARE(run.state(), PerformanceRun::AllReady);
    grade(id, 3, 36, 56);
    run.readGrades();
    QCOMPARE(run.state(), PerformanceRun::GradesComplete);
    QCOMPARE(complete.count(), 1);
    // The judges give 93, 93 and 92 tenths, 278 together. Integer division gives 926666 and then
    // 9266, that is 9.266 with the rest cut off, not rounded to 9.267.
    QCOMPARE(run.data().formScore.value(1), 9266); // (278 * 10000 / 3) / 100

    const PerformanceRun::Acceptance done = run.accept();
    // With one athlete and one form, this acceptance finishes the form, the athlete and the round
    // together.
    QVERIFY(done.done && done.athleteDone && done.roundComplete);
    QCOMPARE(done.formScore, 9266);
    QCOMPARE(run.state(), PerformanceRun::Accepted);
    QVERIFY(!run.isRunning());
    QCOMPARE(accepted.at(0).at(0).toJsonObject().value("tempCalc").toInt(), 9266);
    QCOMPARE(count("SELECT rang_tot FROM rang"), 9266);
    QCOMPARE(count("SELECT vistuplenie_zaversheno FROM vistuplenie"), 1);
    // The id is cleared but the round number stays. A cleared id also leaves readGrades() nothing
    // to report below.
    QCOMPARE(run.data().idvist, 0); // ready for the next athlete
    QCOMPARE(run.data().krugNomer, 1);

    // A grade arriving after acceptance is not shown as this performance's.
    QVERIFY(run.readGrades().isEmpty());
}

void TestPerformanceRun::cancellingAJudgeReopensTheForm()
{
    addAthletes({"A"}, 1);
    PerformanceRun run;
    QVERIFY(run.start());
    const int id = run.data().idvist;
    for (int n = 1; n <= 3; ++n) {
        ready(id, n);
        grade(id, n, 40, 60);
    }
    run.judgeJoined();
    run.readGrades();
    QCOMPARE(run.state(), PerformanceRun::GradesComplete);

    QSignalSpy cancelled(&run, &PerformanceRun::cancelMessage);
    QSignalSpy rows(&run, &PerformanceRun::judgeCancelled);
    // The grade row of judge 2 is deleted, leaving 2 of 3, and the complete form falls back to
    // waiting for grades.
    run.cancelJudge(2);
    QCOMPARE(cancelled.at(0).at(0).toJsonObject(),
             (QJsonObject{{"command", 5}, {"idvitup", id}, {"delNomerSud", 2}}));
    QCOMPARE(rows.at(0).at(1).toInt(), 0); // the first form's rows
    QCOMPARE(run.state(), PerformanceRun::AllReady);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), 2);

    QSignalSpy stopped(&run, &PerformanceRun::stopMessage);
    run.stop();
    QCOMPARE(stopped.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 4}, {"idvitup", id}}));
    QCOMPARE(run.state(), PerformanceRun::Idle);
    // Both flags are added, so 0 means that the performance is neither active nor finished and can
    // be started again.
    QCOMPARE(count("SELECT vistuplenie_activno + vistuplenie_zaversheno FROM vistuplenie"), 0);
}

void TestPerformanceRun::twoFormsAndARestartBetweenThem()
{
    addAthletes({"B"}, 2);
    int first = 0;
    {
        // The first run lives in its own block and is gone before the next one is created.
        // Whatever the second form knows of the first has to come from the database.
        PerformanceRun run;
        QVERIFY(run.start());
        first = run.data().idvist;
        const int grades[3][2] = {{38, 55}, {37, 56}, {36, 56}};
        for (int n = 1; n <= 3; ++n)
            grade(first, n, grades[n - 1][0], grades[n - 1][1]);
        run.readGrades();
        const PerformanceRun::Acceptance done = run.accept();
        // The form is accepted but the athlete is not done, so no ranking row is written yet.
        QVERIFY(done.done && !done.athleteDone);
        QCOMPARE(count("SELECT COUNT(*) FROM rang"), 0);
    }
    // The program starts again: the second form brings the first one back.
    PerformanceRun run;
    // Attached before start(), because the first form's score is announced during that call.
    QSignalSpy restored(&run, &PerformanceRun::firstFormScored);
    QVERIFY(run.start());
    QCOMPARE(run.data().pokaz, 2);
    QCOMPARE(run.data().idvistpred, first);
    QCOMPARE(run.data().lineBase, 2);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(restored.at(0).at(1).toInt(), 9266);
    const int second = run.data().idvist;
    for (int n = 1; n <= 3; ++n)
        grade(second, n, 40, 60);
    run.readGrades();
    const PerformanceRun::Acceptance done = run.accept();
    QVERIFY(done.athleteDone);
    QCOMPARE(done.formScore, 10000);
    // Both forms weigh one half: 19266 × 50 / 100 = 9633. The ranking row also keeps the id of the
    // first form.
    QCOMPARE(done.total, 9633); // (9266 + 10000) * 50 / 100
    QCOMPARE(count("SELECT rang_tot FROM rang"), 9633);
    QCOMPARE(count("SELECT rang_vistplenie_pred FROM rang"), first);
}

void TestPerformanceRun::joiningARunningPerformance_data()
{
    // Judges already ready out of three. With 1 the returning terminal shares in a start message;
    // with 3 it gets a message of its own.
    QTest::addColumn<int>("readyBefore");
    QTest::addColumn<int>("command");
    QTest::newRow("judges still missing: a start for all") << 1 << 1;
    QTest::newRow("every judge ready: a join for that terminal") << 3 << 7;
}

void TestPerformanceRun::joiningARunningPerformance()
{
    QFETCH(int, readyBefore);
    QFETCH(int, command);
    addAthletes({"C"}, 1);
    PerformanceRun run;
    QVERIFY(run.start());
    for (int n = 1; n <= readyBefore; ++n)
        ready(run.data().idvist, n);
    // The spies are created after start(), so its own start message is not counted and the sum
    // below is exactly the one answer to join().
    QSignalSpy starts(&run, &PerformanceRun::startMessage);
    QSignalSpy joins(&run, &PerformanceRun::joinedAllReady);
    run.join(3, 42);
    // value(0) on an empty spy gives an empty object instead of an invalid access, so a missing
    // message shows up as a failed comparison.
    const QJsonObject sent = command == 7 ? joins.value(0).value(0).toJsonObject()
                                          : starts.value(0).value(0).toJsonObject();
    QCOMPARE(starts.count() + joins.count(), 1);
    QCOMPARE(sent.value("command").toInt(), command);
    QCOMPARE(sent.value("socket").toInt(), 42);
    QCOMPARE(sent.value("nomersud").toInt(), 3);
    QCOMPARE(sent.value("idvist").toInt(), run.data().idvist);
}

// Uses a core application without a GUI, which is enough since no window is created here.
QTEST_GUILESS_MAIN(TestPerformanceRun)
#include "tst_performancerun.moc"
