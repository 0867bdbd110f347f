#include "base/settingshelper.h"
#include "base/startup.h"
#include "competition/court.h"
#include "competition/cutoffday.h"
#include "competition/performancerun.h"
#include "tests/support/headlessjudges.h"
#include "tests/support/testsupport.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// A cut-off category run by the court alone, as `zavo-server --headless`
// serves it: no window and no widget library, judges on real terminals over
// loopback, every step of the secretary a call on the competition.
using TestSupport::waitUntil;

class TestCutOffDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeCategoryWithoutAWindow();
    void tiesThatMatter_data();
    void tiesThatMatter();
    void protocolPaintedWhileJudgesGrade();

private:
    // Starts the head of the queue, every judge grades it, and it is accepted.
    ZAVO::PerformanceRun::Acceptance perform(int accuracy, int presentation);
    int performanceOf(const QString &athlete);

    QScopedPointer<TestSupport::IsolatedStore> store;
    Court *court = nullptr;
    TestSupport::HeadlessJudges *judges = nullptr;
    QList<ProtocolPdf::Round> protocols; // what the writer was given, in order
};

void TestCutOffDay::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    Startup::initResources();
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database: run the tests with scripts/test.sh");
}

void TestCutOffDay::init()
{
    QSettings(QStringLiteral("ZAVO"), QStringLiteral("ZAVO")).clear();
    SettingsHelper settings;
    settings.vid(1);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(3);
    settings.liveEnabled(false);
    settings.directory(store->path());
    settings.archiveDirectory(store->path() + QStringLiteral("/archive"));
    TestSupport::emptyTables();
    protocols.clear();
}

void TestCutOffDay::cleanup()
{
    delete judges;
    judges = nullptr;
    delete court;
    court = nullptr;
}

ZAVO::PerformanceRun::Acceptance TestCutOffDay::perform(int accuracy, int presentation)
{
    if (!judges->grade(accuracy, presentation))
        return {};
    return court->cutOffDay()->accept();
}

int TestCutOffDay::performanceOf(const QString &athlete)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_sportsmen = ?"));
    query.addBindValue(athlete);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

void TestCutOffDay::wholeCategoryWithoutAWindow()
{
    court = new Court(0);
    QVERIFY(court->serveConfigured());
    CutOffDay *day = court->cutOffDay();
    QVERIFY(day);
    // The core paints nothing: what a protocol would say is handed over as values.
    ProtocolWriters writers;
    writers.results = [this](const QString &path, const ProtocolPdf::Round &round) {
        protocols << round;
        return !path.isEmpty();
    };
    court->setProtocolWriters(writers);
    QSignalSpy completed(day, &CutOffDay::roundCompleted);
    QSignalSpy rematches(day, &CutOffDay::rematchNeeded);
    QSignalSpy written(day, &CutOffDay::protocolWritten);
    QSignalSpy ranking(day, &CutOffDay::rankingChanged);

    judges = new TestSupport::HeadlessJudges(court);
    QVERIFY(judges->seat(3));
    QCOMPARE(day->addList(QStringLiteral("K"), {"А1", "А2", "А3", "А4", "А5"}, {}, 1, 0), CutOffDay::Listing::Added);
    QCOMPARE(day->addList(QStringLiteral(" "), {"Б1"}, {}, 1, 0), CutOffDay::Listing::Empty);
    // А4 does not come out: the round goes on without them, and ends without them.
    QVERIFY(court->performanceRun()->setAthleteStatus(performanceOf("А4"), QStringLiteral("absent"), QString()));

    QVERIFY(perform(48, 58).athleteDone); // А1: 10.6
    QVERIFY(perform(45, 55).done);        // А2: 10.0
    QVERIFY(perform(45, 55).done);        // А3: 10.0, level with А2 on everything
    QCOMPARE(completed.size(), 0);
    const ZAVO::PerformanceRun::Acceptance last = perform(40, 50); // А5
    QVERIFY(last.roundComplete);
    QCOMPARE(completed.size(), 1);

    // Second place shared is a medal decided by nobody: a rematch is offered
    // and nothing is written until it is settled.
    QCOMPARE(rematches.size(), 1);
    const auto ties = rematches.first().first().value<QList<CutOffDay::Tie>>();
    QCOMPARE(ties.size(), 1);
    QCOMPARE(ties.first().place, 2);
    QCOMPARE(ties.first().athletes, (QStringList{"А2", "А3"}));
    QVERIFY(!ties.first().cutLine);
    QCOMPARE(written.size(), 0);
    QVERIFY(day->queueRematch(ties.first(), 3));

    QVERIFY(perform(44, 54).done);          // А2 in the rematch
    QVERIFY(perform(46, 56).roundComplete); // А3 in the rematch: better
    QCOMPARE(rematches.size(), 1);
    // Painted on a thread of its own while the judges go on.
    QTRY_COMPARE(written.size(), 1);
    QCOMPARE(court->reportsPending(), 0);
    QCOMPARE(protocols.size(), 1);
    auto places = [this] {
        QStringList seen;
        for (const Protocol::Athlete &a : protocols.last().athletes)
            seen << QStringLiteral("%1 %2%3").arg(a.place).arg(a.name, a.status.isEmpty() ? "" : " " + a.status);
        return seen;
    };
    QCOMPARE(places(), (QStringList{"1 А1", "2 А3", "3 А2", "4 А5", "0 А4 Не явился"}));
    QCOMPARE(protocols.last().category, QStringLiteral("K"));
    QCOMPARE(protocols.last().court, 1);

    // The chief referee corrects А5's grades to the best of the round: the
    // ranking follows and the signed protocol is written again.
    QString refused;
    Corrections *corrections = day->corrections();
    const ResultCorrection::Athlete before = corrections->athlete(performanceOf("А5"), &refused);
    QVERIFY2(!before.isEmpty(), qPrintable(refused));
    ResultCorrection::Athlete after = before;
    for (auto &grade : after.forms.first().grades)
        grade = qMakePair(50, 60);
    const ResultCorrection::Outcome done
        = corrections->apply(before, after, QStringLiteral("ошибка ввода"), QStringLiteral("Главный судья"));
    QVERIFY(done.stored);
    QCOMPARE(ranking.size(), 1);
    QCOMPARE(done.protocols.size(), 1);
    QCOMPARE(places(), (QStringList{"1 А5", "2 А1", "3 А3", "4 А2", "0 А4 Не явился"}));
    // Without a reason nothing is stored.
    QVERIFY(!corrections->apply(before, after, QString(), QStringLiteral("Главный судья")).stored);
    QCOMPARE(ranking.size(), 1);
}

// Which full ties of a round stop its protocol for a rematch: ranked on the
// whole key (total, presentation, sum of all grades), then whether the tie
// decides a medal or who goes on.
void TestCutOffDay::tiesThatMatter_data()
{
    QTest::addColumn<int>("round");
    QTest::addColumn<QString>("results"); // athlete total presentation sum; ...
    QTest::addColumn<QString>("ties");    // place: athletes [cut]; ...

    const QString five = "А 100 50 10; Б 90 40 9; В 90 40 9; Г 80 30 8; Д 70 20 7";
    QTest::newRow("silver shared") << 2 << five << "2: Б, В";
    QTest::newRow("presentation parts them") << 2 << QString(five).replace("В 90 40 9", "В 90 41 9") << "";
    QTest::newRow("the sum of all grades parts them") << 2 << QString(five).replace("В 90 40 9", "В 90 40 8") << "";
    QTest::newRow("fourth place shared: no medal") << 2 << "А 100 5 1; Б 90 5 1; В 80 5 1; Г 70 5 1; Д 70 5 1"
                                                   << "";
    QTest::newRow("bronze three ways") << 2 << "А 100 5 1; Б 90 5 1; В 80 5 1; Г 80 5 1; Д 80 5 1"
                                       << "3: В, Г, Д";
    const QString nine = "А 99 5 1; Б 98 5 1; В 98 5 1; Г 96 5 1; Д 95 5 1; Е 94 5 1; Ж 93 5 1; З 92 5 1; И 92 5 1";
    // Nine in the first round: eight go on.
    QTest::newRow("the cut line straddled") << 1 << nine << "8: З, И cut";
    QTest::newRow("both above the cut line") << 1 << QString(nine).replace("И 92", "И 91") << "";
}

void TestCutOffDay::tiesThatMatter()
{
    QFETCH(int, round);
    QFETCH(QString, results);
    QFETCH(QString, ties);
    court = new Court(0);
    QVERIFY(court->serveConfigured());
    QSqlQuery insert;
    int id = 100;
    for (const QString &entry : results.split(QStringLiteral("; "))) {
        const QStringList f = entry.split(QLatin1Char(' '));
        QVERIFY(insert.prepare("INSERT INTO rang (vistuplenie_idvistuplenie, rang_tot1, rang_tot2, rang_tot, "
                               "rang_totExact, rang_vistplenie_pred, rang_sumteh, rang_sumpres, rang_sumpresExact, "
                               "rang_sumobsh, rang_category, rang_athlethe_nomer, rang_athlethe, rang_tekKrug) "
                               "VALUES (?, 0, 0, 0, ?, 0, 0, 0, ?, ?, 'K', ?, ?, ?)"));
        for (const QVariant &v : QVariantList{++id, f[1].toInt(), f[2].toInt(), f[3].toInt(), id - 100, f[0], round})
            insert.addBindValue(v);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QStringList found;
    for (const CutOffDay::Tie &tie : court->cutOffDay()->tiesThatMatter("K", round))
        found << QStringLiteral("%1: %2%3")
                     .arg(tie.place)
                     .arg(tie.athletes.join(QStringLiteral(", ")), tie.cutLine ? QStringLiteral(" cut") : QString());
    QCOMPARE(found.join(QStringLiteral("; ")), ties);
}

// A round's protocol is painted on a thread of its own: while its painting is
// held, the next category's athlete is started, graded and accepted; the
// protocols then come out in the order their rounds ended.
void TestCutOffDay::protocolPaintedWhileJudgesGrade()
{
    court = new Court(0);
    QVERIFY(court->serveConfigured());
    CutOffDay *day = court->cutOffDay();
    QVERIFY(day);
    QSemaphore painting, release;
    // A failing check must not leave the painter waiting when the court goes.
    const auto unblock = qScopeGuard([&release] { release.release(10); });
    ProtocolWriters writers;
    writers.results = [&painting, &release](const QString &path, const ProtocolPdf::Round &) {
        painting.release();
        release.acquire();
        return !path.isEmpty();
    };
    court->setProtocolWriters(writers);
    QSignalSpy written(day, &CutOffDay::protocolWritten);
    judges = new TestSupport::HeadlessJudges(court);
    QVERIFY(judges->seat(3));
    QCOMPARE(day->addList(QStringLiteral("K"), {"А1"}, {}, 1, 0), CutOffDay::Listing::Added);
    QCOMPARE(day->addList(QStringLiteral("L"), {"Б1"}, {}, 1, 0), CutOffDay::Listing::Added);

    QVERIFY(perform(48, 58).roundComplete);
    QVERIFY(painting.tryAcquire(1, 10000)); // K's protocol is being painted, and held
    const ZAVO::PerformanceRun::Acceptance next = perform(45, 55);
    QVERIFY(next.roundComplete);
    QCOMPARE(next.category, QStringLiteral("L"));
    QCOMPARE(written.size(), 0);
    QCOMPARE(court->reportsPending(), 2);

    release.release(2);
    QTRY_COMPARE(written.size(), 2);
    QCOMPARE(written.at(0).at(0).toString(), QStringLiteral("K"));
    QCOMPARE(written.at(1).at(0).toString(), QStringLiteral("L"));
    QCOMPARE(court->reportsPending(), 0);
}

QTEST_GUILESS_MAIN(TestCutOffDay)
#include "tst_cutoffday.moc"
