/*
 * Plays a bracket of five athletes from the first round to the final, and single bouts decided by
 * flags, on a real database. serve() stores the settings, starts the court, puts a recorder in
 * place of the protocol writer and seats three judges; after that a test grades or votes through
 * the judges and accepts through the court's day object. serve() has to come first in a test,
 * since the day objects are reached through the court it creates.
 */
#include "base/settingshelper.h"
#include "base/startup.h"
#include "competition/boutday.h"
#include "competition/court.h"
#include "competition/flagsday.h"
#include "competition/performancerun.h"
#include "tests/support/headlessjudges.h"
#include "tests/support/testsupport.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// A side-by-side bracket and flag bouts run by the court alone, as
// `zavo-server --headless` serves them: no window and no widget library,
// judges on real terminals over loopback, every decision the competition's.
using TestSupport::waitUntil;

class TestBoutDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bracketWithoutAWindow();
    void flagBoutsWithoutAWindow_data();
    void flagBoutsWithoutAWindow();

private:
    bool serve(int system);
    int performanceOf(const QString &athlete, int round);
    QString shown(const BoutDay::BoutResult &bout);

    QScopedPointer<TestSupport::IsolatedStore> store;
    Court *court = nullptr;
    TestSupport::HeadlessJudges *judges = nullptr;
    QList<BoutProtocol::Round> protocols; // what the writer was given, in order
};

void TestBoutDay::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    Startup::initResources();
    // A failure here keeps Qt Test from running the tests of this class, which cannot work without
    // the database.
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database: run the tests with scripts/test.sh");
}

void TestBoutDay::init()
{
    // Qt Test calls init() and cleanup() around each data row too, so every flag bout starts with
    // empty settings, tables and protocol list.
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    TestSupport::emptyTables();
    protocols.clear();
}

void TestBoutDay::cleanup()
{
    // The judges were built on the court and go before it. The pointers are nulled because a later
    // test may fail before serve() sets them again, and deleting null does nothing.
    delete judges;
    judges = nullptr;
    delete court;
    court = nullptr;
}

// Gives false when the court does not start or the judges are not seated. In the first case judges
// stays null, so a test must check the result before it grades. Whatever was created is left to
// cleanup().
bool TestBoutDay::serve(int system)
{
    SettingsHelper settings;
    settings.vid(1);
    settings.kort(1);
    settings.syst(system);
    // The same number as is seated below; the flag test also counts on it when it expects 3 -
    // blueFlags red flags.
    settings.ksud(3);
    settings.liveEnabled(false);
    settings.directory(store->path());
    court = new Court(0);
    if (!court->serveConfigured())
        return false;
    ProtocolWriters writers;
    // Keeps the round's values instead of making a file, and reports success whenever it was given
    // a path.
    writers.bouts = [this](const QString &path, const BoutProtocol::Round &round) {
        protocols << round;
        return !path.isEmpty();
    };
    court->setProtocolWriters(writers);
    judges = new TestSupport::HeadlessJudges(court);
    return judges->seat(3);
}

// The round is part of the search because an athlete who goes on has a row for each round. A
// failed query and a missing row both give 0.
int TestBoutDay::performanceOf(const QString &athlete, int round)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_sportsmen = ? AND vistuplenie_krugNomer = ?"));
    query.addBindValue(athlete);
    query.addBindValue(round);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// A bout as the secretary reads its outcome: the winner and how it was decided.
QString TestBoutDay::shown(const BoutDay::BoutResult &bout)
{
    // Indexed by the number of bout.way, so the texts must stand in the order of that enum and
    // cover all its values.
    static const char *ways[] = {"-", "score", "presentation", "sum", "referee", "bye", "walkover"};
    switch (bout.result) {
    case Bout::Result::Undecided:
        return QStringLiteral("undecided");
    case Bout::Result::Tie:
        return QStringLiteral("tie");
    case Bout::Result::Neither:
        return QStringLiteral("nobody");
    default:
        return bout.winner() + QLatin1Char(' ') + QLatin1String(ways[int(bout.way)]);
    }
}

void TestBoutDay::bracketWithoutAWindow()
{
    QVERIFY(serve(2));
    BoutDay *day = court->boutDay();
    QVERIFY(day);
    // The system chosen in the settings decides which day object the court has; the others are
    // null.
    QVERIFY(!court->cutOffDay() && !court->flagsDay());
    QSignalSpy statuses(day, &BoutDay::athleteStatusChanged);
    QSignalSpy written(day, &BoutDay::protocolWritten);
    const QJsonObject oneForm{{"kolPhumse", 1}, {"phum1", 0}};
    QJsonObject pairs = oneForm;
    pairs.insert("cat", "B");
    pairs.insert("system", 2);
    // Names on the same line of both lists meet: С1 with С2, С3 with С4. The empty third line of
    // the second list leaves С5 without an opponent.
    pairs.insert("sport1", "С1\nС3\nС5");
    pairs.insert("sport2", "С2\nС4\n");
    QVERIFY(day->addPairs(pairs));

    // Round 1: a bout on scores, a tie for the referee, a bye.
    auto perform = [&](int accuracy, int presentation) {
        // When the judges fail to grade, nothing is accepted and an empty result goes back to the
        // check.
        return judges->grade(accuracy, presentation) ? day->accept() : BoutDay::Accepted();
    };
    BoutDay::Accepted a = perform(48, 58); // С1
    QVERIFY(a.done.athleteDone);
    // The athlete is finished but the bout is not: it waits for С2, whose 45 + 55 = 100 tenths
    // then lose to 48 + 58 = 106.
    QCOMPARE(shown(a.bout), QStringLiteral("undecided"));
    QCOMPARE(shown(perform(45, 55).bout), QStringLiteral("С1 score")); // С2
    QVERIFY(perform(45, 55).done.done);                                // С3
    a = perform(45, 55);                                               // С4, level with С3 on everything
    QCOMPARE(shown(a.bout), QStringLiteral("tie"));
    QVERIFY(a.bout.tiedOnScores);
    a = perform(40, 50); // С5 alone
    QCOMPARE(shown(a.bout), QStringLiteral("С5 bye"));
    QVERIFY(a.done.roundComplete);
    // Painted on a thread of its own while the judges go on.
    QTRY_COMPARE(written.size(), 1);
    QCOMPARE(protocols.size(), 1);

    // The tie holds the next round back until the referee gives it.
    BoutDay::RoundResult r1 = day->roundResult("B", 1);
    QVERIFY(!r1.allDecided && !r1.nextRoundDue());
    QVERIFY(day->nextPairs("B", 1).isEmpty());
    QCOMPARE(day->addNextRound("B", 1, oneForm), BoutDay::NextRound::Undecided);
    // Bout 2 of round 1 is С3 against С4; false gives it to the second of the pair.
    const BoutDay::Decided referee = day->decideByReferee("B", 1, 2, false);
    QVERIFY(referee.stored);
    QCOMPARE(shown(referee.bout), QStringLiteral("С4 referee"));
    QVERIFY(!referee.protocol.isEmpty()); // the finished round's protocol carries the decision
    // The round now has two protocols in the list, one painted with the tie still open and one
    // after the decision.
    QCOMPARE(protocols.size(), 2);
    r1 = day->roundResult("B", 1);
    QCOMPARE(r1.winners, (QStringList{"С1", "С4", "С5"}));
    QVERIFY(r1.nextRoundDue());
    // Winners are paired in the order of their bouts, so three of them make one bout and a bye.
    QCOMPARE(day->nextPairs("B", 1), (QList<QPair<QString, QString>>{{"С1", "С4"}, {"С5", ""}}));
    QCOMPARE(day->addNextRound("B", 1, oneForm), BoutDay::NextRound::Added);
    // Asking again is answered without making the round a second time.
    QCOMPARE(day->addNextRound("B", 1, oneForm), BoutDay::NextRound::AlreadyMade);
    QVERIFY(!day->roundResult("B", 1).nextRoundDue());

    // Round 2: С4 does not come out, С1 goes on without performing.
    QVERIFY(court->performanceRun()->setAthleteStatus(performanceOf("С4", 2), QStringLiteral("absent"), QString()));
    // Absence settles the bout with no grade given, so the outcome arrives by signal, with the
    // bout as its second argument.
    QCOMPARE(statuses.size(), 1);
    const auto walkover = statuses.first().at(1).value<BoutDay::BoutResult>();
    QCOMPARE(shown(walkover), QStringLiteral("С1 walkover"));
    QCOMPARE(walkover.walkoverStatus(), QStringLiteral("absent"));
    a = perform(42, 52); // С5: the head of the queue, С1's form skipped
    QCOMPARE(shown(a.bout), QStringLiteral("С5 bye"));
    QVERIFY(a.done.roundComplete);
    QCOMPARE(day->roundResult("B", 2).winners, (QStringList{"С1", "С5"}));
    QCOMPARE(day->addNextRound("B", 2, oneForm), BoutDay::NextRound::Added);

    // The final.
    QVERIFY(perform(40, 50).done.done); // С1
    a = perform(50, 60);                // С5
    // 50 + 60 = 110 tenths against 40 + 50 = 90 for С1.
    QCOMPARE(shown(a.bout), QStringLiteral("С5 score"));
    QVERIFY(a.done.roundComplete);
    const BoutDay::RoundResult final = day->roundResult("B", 3);
    QVERIFY(final.finished());
    QCOMPARE(final.winners, QStringList{"С5"});
    // The final is decided and still the answer is Undecided: the value also covers a bracket with
    // no further round, so finished() has to tell the two apart.
    QCOMPARE(day->addNextRound("B", 3, oneForm), BoutDay::NextRound::Undecided);
    // Waits for the painting to end; before that the last protocol in the list could still be an
    // earlier round's.
    QTRY_COMPARE(court->reportsPending(), 0);
    QCOMPARE(protocols.last().header.category, QStringLiteral("B"));
    QCOMPARE(protocols.last().header.round, 3);
}

void TestBoutDay::flagBoutsWithoutAWindow_data()
{
    QTest::addColumn<int>("blueFlags");
    // The enum travels as an int, which spares it a metatype declaration.
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("winner");
    // Two blue flags of three leave one red. The winner column is the side's number in the
    // finished message, 1 for blue and 2 for red.
    QTest::newRow("blue by a majority") << 2 << int(Bout::Result::Blue) << 1;
    QTest::newRow("red by all") << 0 << int(Bout::Result::Red) << 2;
    QTest::newRow("blue by all") << 3 << int(Bout::Result::Blue) << 1;
}

void TestBoutDay::flagBoutsWithoutAWindow()
{
    QFETCH(int, blueFlags);
    QFETCH(int, result);
    QFETCH(int, winner);
    QVERIFY(serve(3));
    FlagsDay *day = court->flagsDay();
    QVERIFY(day);
    // A bar parts the two names, the blue side first.
    QVERIFY(day->addBouts({{"str", "Синий|Красный"}, {"cat", "F"}, {"phum1", "Коре"}, {"system", 3}}));
    // Nothing to decide before every flag is up.
    QVERIFY(!day->accept().done.done);
    // Made after the refused accept(), so the count of 1 below belongs to the real decision.
    QSignalSpy finished(court->performanceRun(), &ZAVO::PerformanceRun::finished);
    QVERIFY(judges->vote(blueFlags));
    const FlagsDay::Decision decided = day->accept();
    QVERIFY(decided.done.done);
    QCOMPARE(int(decided.result), result);
    QCOMPARE(decided.count.blue, blueFlags);
    QCOMPARE(decided.count.red, 3 - blueFlags);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toJsonObject().value("winner").toInt(), winner);
    QCOMPARE(day->results().size(), 1);
}

QTEST_GUILESS_MAIN(TestBoutDay)
#include "tst_boutday.moc"
