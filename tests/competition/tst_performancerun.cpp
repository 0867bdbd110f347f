/*
 * Takes a performance through its states, from Idle by Started, AllReady and GradesComplete to
 * Accepted, and back again on a cancel or stop. The tests play the terminals by writing readiness
 * and grades straight into the database; the run takes notice when judgeJoined(), readGrades() or
 * join() is called, so a write without such a call changes no state. Signal spies show what would
 * be sent out, and direct queries show what was stored. Later tests cover two-form totals, ranking
 * order, the score screen and late joining.
 */
#include "base/settingshelper.h"
#include "competition/performancerun.h"
#include "domain/payloads.h"
#include "domain/rankingexport.h"
#include "screens/ekran_ocen.h"
#include "store/devicerepository.h"
#include "store/graderepository.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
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
    void exactTotalsRankAndShowAlike();
    void joiningARunningPerformance_data();
    void joiningARunningPerformance();

private:
    void addAthletes(const QStringList &names, int forms);
    void ready(int performance, int judge);
    void grade(int performance, int judge, int accuracy, int presentation);
    static int count(const QString &sql);

    TestSupport::Fixture fixture;
    // Made once the database is open: a data object works on the connection it finds.
    QScopedPointer<SqlRequest> sql;
};

void TestPerformanceRun::initTestCase()
{
    // Failing here stops the whole class, as each test works on this database.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestPerformanceRun::init()
{
    fixture.reset();
    sql.reset(new SqlRequest);
    SettingsHelper settings;
    // Three judges are expected throughout: the third grade completes a form, and the loops below
    // run to 3.
    settings.ksud(3);
    settings.kort(1);
    settings.syst(1);
}

// Queues the athletes for round 1 of category K in a single request, one name per line. phum2 is
// present only for two forms.
void TestPerformanceRun::addAthletes(const QStringList &names, int forms)
{
    QJsonObject list{
        {"cat", "K"}, {"str", names.join('\n')}, {"krugNomerSetting", 1}, {"kolPhumse", forms}, {"phum1", 2}};
    if (forms == 2)
        list.insert("phum2", 8);
    // QVERIFY leaves just this helper when it fails: the test is marked as failed, but its body
    // runs on.
    QVERIFY(sql->phumseServer(list));
}

// Only writes the judge's readiness; the run learns of it on the next judgeJoined() or join().
void TestPerformanceRun::ready(int performance, int judge)
{
    DeviceRepository().join(performance, judge, false);
}

// Grades are in tenths of a point, so 38 is 3.8. They count once readGrades() has been called.
void TestPerformanceRun::grade(int performance, int judge, int accuracy, int presentation)
{
    GradeRepository().store(performance, {judge, accuracy, presentation});
}

// Reads the first column of the first row, for stored scores as well as for counts. No row or a
// failed query gives -1, so neither can pass for an expected 0.
int TestPerformanceRun::count(const QString &statement)
{
    QSqlQuery query(statement);
    return query.next() ? query.value(0).toInt() : -1;
}

void TestPerformanceRun::emptyQueueAndIdleCalls()
{
    PerformanceRun run;
    QSignalSpy states(&run, &PerformanceRun::stateChanged);
    QSignalSpy echoes(&run, &PerformanceRun::gradesEcho);
    // With an empty queue start() refuses, and the calls after it must do nothing at all: the
    // state stays Idle and neither spy sees a signal.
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
    // Test mode shows in the start message as testClick 1.
    run.setTestMode(true);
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
    // Kept in a variable because accept() sets data().idvist back to 0.
    const int id = run.data().idvist;

    ready(id, 1);
    ready(id, 2);
    run.judgeJoined();
    // Two of three judges are ready, so nothing is announced yet; the third brings command 2 and
    // the AllReady state.
    QCOMPARE(allReady.count(), 0);
    ready(id, 3);
    run.judgeJoined();
    QCOMPARE(allReady.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 2}}));
    QCOMPARE(run.state(), PerformanceRun::AllReady);

    grade(id, 1, 38, 55);
    grade(id, 2, 37, 56);
    // A partial set is reported with its count but leaves the state alone; only the third grade
    // moves it on.
    QCOMPARE(run.readGrades().value("ocenkiCount").toInt(), 2);
    QCOMPARE(run.state(), PerformanceRun::AllReady);
    grade(id, 3, 36, 56);
    run.readGrades();
    QCOMPARE(run.state(), PerformanceRun::GradesComplete);
    QCOMPARE(complete.count(), 1);
    // The judges' sums are 38 + 55 = 93, 37 + 56 = 93 and 36 + 56 = 92, together 278. The score is
    // kept in thousandths of a point, so 9.2666... becomes 9267.
    QCOMPARE(run.data().formScore.value(1), 9267); // 278 / 3 = 92.666... tenths, rounded

    const PerformanceRun::Acceptance done = run.accept();
    QVERIFY(done.done && done.athleteDone && done.roundComplete);
    QCOMPARE(done.formScore, 9267);
    QCOMPARE(run.state(), PerformanceRun::Accepted);
    QVERIFY(!run.isRunning());
    QCOMPARE(accepted.at(0).at(0).toJsonObject().value("tempCalc").toInt(), 9267);
    QCOMPARE(count("SELECT rang_tot FROM rang"), 9267);
    // Dividing by 30 takes out the 3 judges and the tenths. The multiplication has to come first:
    // 278 / 30 in integers would already be cut to 9.
    QCOMPARE(count("SELECT rang_totExact FROM rang"), 278 * Scoring::unitsPerPoint / 30);
    QCOMPARE(count("SELECT vistuplenie_zaversheno FROM vistuplenie"), 1);
    QCOMPARE(run.data().idvist, 0); // ready for the next athlete
    // Acceptance clears the performance but keeps the round number.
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
    run.cancelJudge(2);
    // The message names both the performance and the judge, so a terminal can tell whether it is
    // the one concerned.
    QCOMPARE(cancelled.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 5}, {"idvitup", id}, {"delNomerSud", 2}}));
    QCOMPARE(rows.at(0).at(1).toInt(), 0); // the first form's rows
    // The run steps back to AllReady, not to Started. Only judge 2's grade is deleted, so two of
    // the three rows remain and one new grade can complete the form again.
    QCOMPARE(run.state(), PerformanceRun::AllReady);
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), 2);

    QSignalSpy stopped(&run, &PerformanceRun::stopMessage);
    run.stop();
    QCOMPARE(stopped.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 4}, {"idvitup", id}}));
    QCOMPARE(run.state(), PerformanceRun::Idle);
    // The athlete is back in the queue, neither active nor finished. Adding the two flags checks
    // both at once, and a row that had vanished would give -1.
    QCOMPARE(count("SELECT vistuplenie_activno + vistuplenie_zaversheno FROM vistuplenie"), 0);
}

void TestPerformanceRun::twoFormsAndARestartBetweenThem()
{
    addAthletes({"B"}, 2);
    int first = 0;
    {
        // This run exists only inside the block. Its end stands for the program's, so the next run
        // can know the first form only from the database.
        PerformanceRun run;
        QVERIFY(run.start());
        first = run.data().idvist;
        const int grades[3][2] = {{38, 55}, {37, 56}, {36, 56}};
        for (int n = 1; n <= 3; ++n)
            grade(first, n, grades[n - 1][0], grades[n - 1][1]);
        run.readGrades();
        const PerformanceRun::Acceptance done = run.accept();
        // The first of two forms is accepted without finishing the athlete, and no ranking row is
        // made until the second.
        QVERIFY(done.done && !done.athleteDone);
        QCOMPARE(count("SELECT COUNT(*) FROM rang"), 0);
    }
    // The program starts again: the second form brings the first one back.
    PerformanceRun run;
    // Connected before start(), because start() itself sends the restored score.
    QSignalSpy restored(&run, &PerformanceRun::firstFormScored);
    QVERIFY(run.start());
    QCOMPARE(run.data().pokaz, 2);
    QCOMPARE(run.data().idvistpred, first);
    QCOMPARE(run.data().lineBase, 2);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(restored.at(0).at(1).toInt(), 9267);
    QCOMPARE(restored.at(0).at(0).toJsonObject().value("tempCalc").toInt(), 927); // the screen's hundredths
    const int second = run.data().idvist;
    for (int n = 1; n <= 3; ++n)
        grade(second, n, 40, 60);
    run.readGrades();
    const PerformanceRun::Acceptance done = run.accept();
    QVERIFY(done.athleteDone);
    QCOMPARE(done.formScore, 10000);
    // Worked out from the grades and not from the rounded form scores: (9267 + 10000) / 2 would be
    // 9633.5 and could round to 9634.
    QCOMPARE(done.total, 9633); // (278 + 300) / 6 = 96.333... tenths
    QCOMPARE(count("SELECT rang_tot FROM rang"), 9633);
    // The ranking row points back to the first form's performance.
    QCOMPARE(count("SELECT rang_vistplenie_pred FROM rang"), first);
}

void TestPerformanceRun::exactTotalsRankAndShowAlike()
{
    // Three judges, two forms. A: 245 and 250 tenths (8.1666..., 8.3333...);
    // B: 246 and 249 (8.2, 8.3). Both total 8.25 exactly; cutting the form
    // scores first made A's 8.249 and put B ahead. A's presentation (4.25)
    // beats B's (4.15), so A ranks first.
    addAthletes({"A", "B"}, 2);
    // Keys join the athlete and the form, so "A2" is A's second form; each pair is one judge's
    // accuracy and presentation. A's six presentation grades add up to 255 and B's to 249, which
    // over 6 gives 42.5 and 41.5 tenths.
    const QMap<QString, QList<QPair<int, int>>> grades{{"A1", {{40, 41}, {40, 42}, {40, 42}}},
                                                       {"A2", {{40, 43}, {40, 43}, {40, 44}}},
                                                       {"B1", {{41, 41}, {41, 41}, {41, 41}}},
                                                       {"B2", {{41, 42}, {41, 42}, {41, 42}}}};
    PerformanceRun run;
    QSignalSpy accepted(&run, &PerformanceRun::accepted);
    QMap<QString, PerformanceRun::Acceptance> last;
    QMap<QString, QJsonObject> payloads;
    // Two athletes with two forms make four starts. The key is read from the run, so the loop does
    // not depend on the order in which the queue hands them out.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(run.start());
        const QString key = run.data().sportsmen + QString::number(run.data().pokaz);
        const int id = run.data().idvist;
        for (int n = 1; n <= 3; ++n)
            grade(id, n, grades.value(key).at(n - 1).first, grades.value(key).at(n - 1).second);
        run.readGrades();
        QCOMPARE(run.state(), PerformanceRun::GradesComplete);
        const PerformanceRun::Acceptance done = run.accept();
        // True only after an athlete's second form, so each map gets one entry per athlete, and
        // the payload kept is the one with the final total.
        if (done.athleteDone) {
            last.insert(key.left(1), done);
            payloads.insert(key.left(1), accepted.last().at(0).toJsonObject());
        }
    }
    QCOMPARE(last.size(), 2);
    // The exact totals must be equal as well: two totals that merely round to 8250 would not prove
    // a real tie.
    QCOMPARE(last.value("A").totalExact, last.value("B").totalExact);
    QCOMPARE(last.value("A").total, 8250);
    QCOMPARE(payloads.value("A").value(Payload::total).toInt(), 8250);
    // tempCalc is the score of the last form alone, 250 / 3 = 83.333 tenths, while total covers
    // both forms.
    QCOMPARE(payloads.value("A").value(Payload::tempCalc).toInt(), 8333);
    // The place, worked out once with the acceptance, for the screen and the results page.
    QCOMPARE(payloads.value("A").value(Payload::place).toInt(), 1);
    QCOMPARE(payloads.value("B").value(Payload::place).toInt(), 2);

    // The ranking (table and CSV) and the console show the same text.
    const QJsonArray ranking = sql->selectRange("K", 1).value("rang").toArray();
    QCOMPARE(ranking.size(), 2);
    // Rows come in ranking order. The totals below are the same text, so A stands first by
    // presentation.
    QCOMPARE(ranking.at(0).toObject().value("rang_athlethe").toString(), QStringLiteral("A"));
    QCOMPARE(ranking.at(0).toObject().value("rang_tot").toString(), QStringLiteral("8.250"));
    QCOMPARE(ranking.at(1).toObject().value("rang_tot").toString(), QStringLiteral("8.250"));
    QCOMPARE(ranking.at(0).toObject().value("rang_sumpres").toString(), QStringLiteral("4.250"));
    QCOMPARE(ranking.at(1).toObject().value("rang_sumpres").toString(), QStringLiteral("4.150"));
    // «Сумма общая»: every grade of both forms added, 49.5 points.
    QCOMPARE(ranking.at(0).toObject().value("rang_sumobsh").toString(), QStringLiteral("49.5"));
    QCOMPARE(Scoring::text(last.value("A").totalExact), QStringLiteral("8.250"));
    QVERIFY(rankingCsvText({{ranking.at(0).toObject().value("rang_tot").toString()}}).contains("8.250"));

    // The hall's score screen, fed what the console sends, shows it too.
    ekran_ocen screen;
    // The screen is told the athlete and the form before it gets the scores; with pokaz 2 the
    // form's score is looked for in total2ek.
    screen.recieveDataSys({{"kolPhum", 2},
                           {"pokaz", 2},
                           {"kategoria", "K"},
                           {"sportsmen", "A"},
                           {"idvist", last.value("A").id},
                           {"krugNomer", 1}});
    screen.recieveOcenSys(payloads.value("A"));
    QCOMPARE(screen.findChild<QLineEdit *>("total2ek")->text(), QStringLiteral("8.333"));
    // Only the start of the label is compared, the total and the place, so text after them does
    // not matter.
    QVERIFY2(screen.findChild<QLabel *>("totalek")->text().startsWith(QStringLiteral("8.250\nМесто \n 1")),
             qPrintable(screen.findChild<QLabel *>("totalek")->text()));
}

void TestPerformanceRun::joiningARunningPerformance_data()
{
    QTest::addColumn<int>("readyBefore");
    QTest::addColumn<int>("command");
    // One judge of three is ready, so the joining terminal gets command 1; with all three ready,
    // as in the next row, it gets command 7.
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
    // Both spies are made after start(), so the run's own start message is not counted in the sum
    // checked below.
    QSignalSpy starts(&run, &PerformanceRun::startMessage);
    QSignalSpy joins(&run, &PerformanceRun::joinedAllReady);
    // Judge 3 joins on socket 42. The run was not told of the judges made ready above, so the
    // choice of message rests on what join() finds itself.
    run.join(3, 42);
    // value(0) gives a default for an empty list, so a message that was not sent fails the
    // comparisons instead of reading out of range.
    const QJsonObject sent
        = command == 7 ? joins.value(0).value(0).toJsonObject() : starts.value(0).value(0).toJsonObject();
    // Exactly one message may go out, of one kind or the other.
    QCOMPARE(starts.count() + joins.count(), 1);
    QCOMPARE(sent.value("command").toInt(), command);
    QCOMPARE(sent.value("socket").toInt(), 42);
    QCOMPARE(sent.value("nomersud").toInt(), 3);
    QCOMPARE(sent.value("idvist").toInt(), run.data().idvist);
}

// One test builds the ekran_ocen widget, which needs a QApplication, so the guiless main would not
// do here.
QTEST_MAIN(TestPerformanceRun)
#include "tst_performancerun.moc"
