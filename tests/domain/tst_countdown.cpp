/*
 * Runs countdowns by calling tick() directly, so that all but one test finish without waiting for
 * real seconds. Countdown is checked through what it emits: changed for each shown value, the
 * starting one included, and finished once at the floor. PerformanceClock joins two such
 * countdowns, 90 seconds for a performance and 30 for the rest, and the tests follow how starting,
 * ending or toggling one acts on the other.
 */
#include "domain/countdown.h"
#include "domain/performanceclock.h"

#include <QSignalSpy>
#include <QtTest>

// The countdowns every console and screen shows, without any window.
class TestCountdown : public QObject
{
    Q_OBJECT

private slots:
    void ticksDownToItsFloor_data();
    void ticksDownToItsFloor();
    void realTimerTicksOncePerSecond();
    void theRestEndsThePerformance();
    void oneButtonForBoth();
};

void TestCountdown::ticksDownToItsFloor_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("floor");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("performance") << 2 << 0 << QStringList{"00:02", "00:01", "00:00"};
    // A floor of -1 takes one tick more than 0: from 1 the values run 1, 0, -1, and the countdown
    // stops at the last.
    QTest::newRow("auto-start acts one second after 0") << 1 << -1 << QStringList{"00:01", "00:00", "00:-1"};
}

void TestCountdown::ticksDownToItsFloor()
{
    QFETCH(int, seconds);
    QFETCH(int, floor);
    QFETCH(QStringList, shown);
    Countdown countdown;
    countdown.setFloor(floor);
    // The spies must listen before start(), which itself emits the first text, 00:02 in the first
    // row.
    QSignalSpy changed(&countdown, &Countdown::changed);
    QSignalSpy finished(&countdown, &Countdown::finished);
    countdown.start(seconds);
    QVERIFY(countdown.isActive());
    while (countdown.isActive())
        countdown.tick();
    QStringList texts;
    for (const QList<QVariant> &args : changed)
        texts << args.at(1).toString();
    QCOMPARE(texts, shown);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(countdown.seconds(), floor);
}

void TestCountdown::realTimerTicksOncePerSecond()
{
    Countdown countdown;
    QSignalSpy finished(&countdown, &Countdown::finished);
    countdown.start(1);
    // Nothing may come in the first half second; the end is then due within the next 1.5.
    QVERIFY(!finished.wait(500));
    QVERIFY(finished.wait(1500));
    QCOMPARE(countdown.seconds(), 0);
}

void TestCountdown::theRestEndsThePerformance()
{
    PerformanceClock clock;
    clock.startPerformance();
    clock.startRest();
    QCOMPARE(clock.performance()->seconds(), 90);
    QCOMPARE(clock.rest()->seconds(), 30);
    for (int i = 0; i < 30; ++i)
        clock.rest()->tick();
    QVERIFY(!clock.rest()->isActive());
    QVERIFY(!clock.performance()->isActive());

    // A performance started during the rest outlives it.
    clock.startRest();
    // One tick leaves the rest at 29, still running, so startPerformance() has something to stop.
    clock.rest()->tick();
    clock.startPerformance();
    QVERIFY(!clock.rest()->isActive()); // no end of the rest will come to stop it
    QVERIFY(clock.performance()->isActive());
    QCOMPARE(clock.performance()->seconds(), 90);
}

void TestCountdown::oneButtonForBoth()
{
    PerformanceClock clock;
    clock.toggle();
    QVERIFY(clock.performance()->isActive());
    QVERIFY(!clock.rest()->isActive());
    clock.toggle();
    QVERIFY(!clock.performance()->isActive());
    QVERIFY(clock.rest()->isActive());
    QCOMPARE(clock.rest()->seconds(), 30);
    // A performance countdown that ran out starts again at 1:30.
    clock.rest()->stop();
    clock.toggle();
    while (clock.performance()->isActive())
        clock.performance()->tick();
    clock.toggle();
    QVERIFY(clock.performance()->isActive());
    QCOMPARE(clock.performance()->seconds(), 90);
}

QTEST_GUILESS_MAIN(TestCountdown)
#include "tst_countdown.moc"
