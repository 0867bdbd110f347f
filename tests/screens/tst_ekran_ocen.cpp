/*
 * Builds an ekran_ocen widget, calls its methods with hand-made JSON and checks the label texts,
 * fonts, colours and visibility that result. Each test starts with make(), which stores the
 * settings and then constructs the screen. The scoring tests then follow one path:
 * recieveDataSys() announces a performance, showJudgesOcen() delivers the grades and
 * recieveOcenSys() the result. The result has the lowest and highest grades but not the single
 * ones, so the screen must already hold those when it arrives. Settings and database are opened
 * once for the whole run, while the tables are emptied before each test and the screen is deleted
 * after it.
 */
#include "base/settingshelper.h"
#include "domain/countdown.h"
#include "domain/performanceclock.h"
#include "screens/ekran_flag.h"
#include "screens/ekran_ocen.h"
#include "screens/ekran_olimpic.h"
#include "store/sqlrequest.h"
#include "tests/support/readable.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// The audience score screen, fed with the payloads the cut-off console sends.
class TestEkranOcen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void namesAreText();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void resultStrikeOuts_data();
    void resultStrikeOuts();
    void previousFormOfTwo_data();
    void previousFormOfTwo();
    void incompleteGradesAreNotKept();
    void placeAndTotals();
    void rankingPages_data();
    void rankingPages();
    void countdowns();
    void runningLine();
    void windowBehaviour();
    void resultsPageCode();
    void computedSizesAreStored();

private:
    // Sets the screen member, which cleanup() deletes, so a test should call this once; a second
    // call would lose the first widget.
    ekran_ocen *make(int judges);
    static QJsonObject gradesOf(const QList<QPair<int, int>> &grades);
    // A negative total leaves the "total" key out of the payload, while 0 is still sent as a real
    // value.
    static QJsonObject resultOf(const QList<QPair<int, int>> &grades, int tempCalc, int total = -1);
    // Returns the grades of one row in judge order, with a "-" in front of those struck out, so
    // text and strike-out are compared in one step.
    QStringList struck(int row) const;
    // A name that matches no label or line edit gives a null string, which compares equal to an
    // empty one; check the spelling before expecting an empty text.
    QString text(const char *name) const;

    // Created in initTestCase() and kept until the test object is destroyed, so one store serves
    // all the tests and make() has to write its settings again each time.
    QScopedPointer<TestSupport::IsolatedStore> store;
    ekran_ocen *screen = nullptr;
};

void TestEkranOcen::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    // Opened after the isolated store is in place. A failure in initTestCase() makes Qt Test skip
    // the test functions, so none of them runs without a database.
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestEkranOcen::init()
{
    TestSupport::emptyTables();
}

void TestEkranOcen::cleanup()
{
    // Runs after a failed test too, where QCOMPARE has returned early, so the tests need no
    // clean-up of their own. The pointer is reset so that a cleanup without a new make() deletes
    // nothing.
    delete screen;
    screen = nullptr;
}

ekran_ocen *TestEkranOcen::make(int judges)
{
    SettingsHelper settings;
    // The constructor takes no arguments, so the judge count and the court number must be stored
    // before the screen is created. Court 3 is the number countdowns() later expects in the court
    // label.
    settings.ksud(judges);
    settings.kort(3);
    screen = new ekran_ocen;
    return screen;
}

QJsonObject TestEkranOcen::gradesOf(const QList<QPair<int, int>> &grades)
{
    QJsonArray list;
    // Judges are numbered from 1 in the payload, although the label columns count from 0. Grades
    // are whole tenths: 38 is shown as 3.8.
    for (int i = 0; i < grades.size(); ++i)
        list.append(
            QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", grades[i].first}, {"ocenki_p", grades[i].second}});
    return {{"command", 3}, {"ocenki", list}, {"ocenkiCount", grades.size()}};
}

QJsonObject TestEkranOcen::resultOf(const QList<QPair<int, int>> &grades, int tempCalc, int total)
{
    // The starting values lie outside the grades used here, so the first grade replaces both. For
    // accuracies 38, 39, 30 and 34 the loop ends with 30 and 39, the two that the "4 judges" row
    // expects struck out.
    int aMin = 1000, aMax = -1, pMin = 1000, pMax = -1;
    for (const auto &g : grades) {
        aMin = qMin(aMin, g.first);
        aMax = qMax(aMax, g.first);
        pMin = qMin(pMin, g.second);
        pMax = qMax(pMax, g.second);
    }
    QJsonObject result{{"accuracyMin", aMin},
                       {"accuracyMax", aMax},
                       {"presentationMin", pMin},
                       {"presentationMax", pMax},
                       {"tempCalc", tempCalc}};
    if (total >= 0)
        result.insert("total", total);
    return result;
}

QStringList TestEkranOcen::struck(int row) const
{
    QStringList marks;
    // gradeLabel() returns null past the last judge, which ends the loop, so the length of the
    // list also checks the number of columns.
    for (int column = 0; screen->gradeLabel(row, column); ++column) {
        QLabel *label = screen->gradeLabel(row, column);
        marks << (label->font().strikeOut() ? "-" + label->text() : label->text());
    }
    return marks;
}

QString TestEkranOcen::text(const char *name) const
{
    if (auto *label = screen->findChild<QLabel *>(name))
        return label->text();
    if (auto *edit = screen->findChild<QLineEdit *>(name))
        return edit->text();
    return QString();
}

void TestEkranOcen::resultStrikeOuts_data()
{
    QTest::addColumn<int>("judges");
    QTest::addColumn<QStringList>("accuracy");
    QTest::addColumn<QStringList>("presentation");
    QTest::newRow("3 judges: nothing dropped")
        << 3 << QStringList{"3.8", "3.7", "3.6"} << QStringList{"5.5", "5.6", "5.6"};
    QTest::newRow("4 judges") << 4 << QStringList{"3.8", "-3.9", "-3.0", "3.4"}
                              << QStringList{"-5.5", "5.6", "-5.9", "5.7"};
    // Two judges share the lowest presentation: the later one is struck out.
    QTest::newRow("5 judges") << 5 << QStringList{"-3.0", "3.2", "3.4", "3.6", "-3.9"}
                              << QStringList{"5.0", "-5.0", "5.5", "-6.1", "5.2"};
}

void TestEkranOcen::resultStrikeOuts()
{
    QFETCH(int, judges);
    QFETCH(QStringList, accuracy);
    QFETCH(QStringList, presentation);
    // Keyed by judge count. Looking up a missing key in this const map gives an empty list, so a
    // new data row with another count needs its own set here.
    const QMap<int, QList<QPair<int, int>>> sets{{3, {{38, 55}, {37, 56}, {36, 56}}},
                                                 {4, {{38, 55}, {39, 56}, {30, 59}, {34, 57}}},
                                                 {5, {{30, 50}, {32, 50}, {34, 55}, {36, 61}, {39, 52}}}};
    make(judges);
    // First of two forms, which is why the overall total is still expected to be hidden at the end
    // of this test.
    screen->recieveDataSys({{"kolPhum", 2},
                            {"pokaz", 1},
                            {"kategoria", "K"},
                            {"sportsmen", "Ким"},
                            {"phumse", "1: Корё | 2: Кымган"},
                            {"idvist", 500},
                            {"krugNomer", 1}});
    QCOMPARE(text("sportek"), QStringLiteral("Ким"));
    QCOMPARE(text("katek"), QStringLiteral("K"));
    // Grades go first. The result then tells the screen which values to strike: with five judges
    // the presentations are 50, 50, 55, 61 and 52, so judge 2 loses the shared lowest 50 and judge
    // 4 the highest 61.
    screen->showJudgesOcen(gradesOf(sets[judges]));
    screen->recieveOcenSys(resultOf(sets[judges], 9266));
    QCOMPARE(struck(0), accuracy);
    QCOMPARE(struck(1), presentation);
    // Here tempCalc counts thousandths: 9266 reads 9.266.
    QCOMPARE(text("total1ek"), QStringLiteral("9.266"));
    // The screen is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the child would appear if the screen were shown.
    QVERIFY(!screen->findChild<QWidget *>("totalek")->isVisibleTo(screen));
}

void TestEkranOcen::previousFormOfTwo_data()
{
    QTest::addColumn<int>("judges");
    QTest::addColumn<bool>("strikes");
    // Differs from a live result, where resultStrikeOuts() expects four judges to lose their
    // extremes too. The restored first form is struck from five judges on.
    QTest::newRow("4 judges: first form not struck") << 4 << false;
    QTest::newRow("5 judges: first form struck") << 5 << true;
}

void TestEkranOcen::previousFormOfTwo()
{
    QFETCH(int, judges);
    QFETCH(bool, strikes);
    const QList<QPair<int, int>> first{{30, 50}, {32, 51}, {34, 55}, {36, 61}, {39, 52}};
    // With four judges the 39/52 pair falls away, but the highest presentation 61 stays, so
    // looking for "-6.1" means something in both rows.
    const QList<QPair<int, int>> firstGrades = first.mid(0, judges);
    make(judges);
    // The program was restarted between the forms: form 2 starts, form 1 is restored.
    screen->recieveDataSys(
        {{"kolPhum", 2}, {"pokaz", 2}, {"kategoria", "K"}, {"sportsmen", "Ли"}, {"idvist", 601}, {"krugNomer", 1}});
    screen->predVivodOcenki(gradesOf(firstGrades));
    screen->predVivodTotal(resultOf(firstGrades, 0));
    // The restoring path takes tempCalc in hundredths and shows two decimals: 0 reads 0.00 and 926
    // below reads 9.26. The live path takes thousandths.
    QCOMPARE(text("total1ek"), QStringLiteral("0.00"));
    QCOMPARE(struck(0).first(), strikes ? QStringLiteral("-3.0") : QStringLiteral("3.0"));
    QCOMPARE(struck(1).contains("-6.1"), strikes);
    QJsonObject withScore = resultOf(firstGrades, 926);
    // Sends the result again without the grades, to check that the score can follow later.
    screen->predVivodTotal(withScore);
    QCOMPARE(text("total1ek"), QStringLiteral("9.26"));

    // The second form: its own grades in rows 2 and 3, struck out from 4 judges on.
    const QList<QPair<int, int>> second{{40, 60}, {41, 60}, {42, 62}, {43, 63}, {44, 64}};
    screen->showJudgesOcen(gradesOf(second.mid(0, judges)));
    QVERIFY(!screen->gradeLabel(3, 0)->isHidden());
    // No total in the payload: the overall total reads 0.000.
    screen->recieveOcenSys(resultOf(second.mid(0, judges), 9301));
    // 40 is the lowest accuracy in the second set whether four or five judges are taken from it.
    QCOMPARE(struck(2).first(), QStringLiteral("-4.0"));
    QCOMPARE(text("total2ek"), QStringLiteral("9.301"));
    QCOMPARE(text("totalek"), QStringLiteral("0.000"));
}

void TestEkranOcen::incompleteGradesAreNotKept()
{
    make(3);
    screen->recieveDataSys({{"kolPhum", 1}, {"pokaz", 1}, {"kategoria", "K"}, {"idvist", 1}, {"krugNomer", 1}});
    const QList<QPair<int, int>> complete{{38, 55}, {37, 56}, {36, 56}};
    screen->showJudgesOcen(gradesOf(complete));
    screen->showJudgesOcen(gradesOf({{99, 99}, {98, 98}})); // only two of three: not kept
    // This result has no single grades in it, so the row can read 3.8, 3.7, 3.6 only if the full
    // set survived the short one.
    screen->recieveOcenSys(resultOf(complete, 9266));
    QCOMPARE(struck(0), (QStringList{"3.8", "3.7", "3.6"}));

    // The next athlete never shows the previous athlete's grades.
    screen->recieveDataSys({{"kolPhum", 1}, {"pokaz", 1}, {"kategoria", "K"}, {"idvist", 2}, {"krugNomer", 1}});
    // No grades were sent for idvist 2. The zeros show that the new announcement dropped the three
    // kept for idvist 1, although this result still names their extremes.
    screen->recieveOcenSys(resultOf(complete, 0));
    QCOMPARE(struck(0), (QStringList{"0.0", "0.0", "0.0"}));
}

void TestEkranOcen::placeAndTotals()
{
    make(3);
    // A one-form performance: its form score is also the overall total, so 9266 appears in totalek
    // without a "total" key, together with the place.
    screen->recieveDataSys({{"kolPhum", 1}, {"pokaz", 1}, {"kategoria", "Дети"}, {"idvist", 71}, {"krugNomer", 1}});
    const QList<QPair<int, int>> grades{{38, 55}, {37, 56}, {36, 56}};
    screen->showJudgesOcen(gradesOf(grades));
    // The place comes with the result, worked out by the court.
    QJsonObject result = resultOf(grades, 9266);
    result.insert("place", 2);
    screen->recieveOcenSys(result);
    QCOMPARE(text("totalek"), QStringLiteral("9.266\nМесто \n 2"));
    QVERIFY(screen->findChild<QWidget *>("totalek")->isVisibleTo(screen));
    QVERIFY(screen->findChild<QWidget *>("gradesTotalFrame")->isVisibleTo(screen));

    // On a full-HD hall screen nothing is under 3 % of its height.
    screen->setResolution(QRect(0, 0, 1920, 1080));
    screen->resize(1920, 1080);
    screen->show();
    // The limit is a whole number: 1080 * 3 / 100 gives 32. smallText() returns the texts below
    // it, and they are joined into the failure message.
    const QStringList small = TestSupport::smallText(screen, 1080 * 3 / 100);
    QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
}

void TestEkranOcen::rankingPages_data()
{
    QTest::addColumn<int>("height");
    // Rows beyond one full page. The page size is measured on the running screen, so the data can
    // only be given relative to it.
    QTest::addColumn<int>("extra");
    QTest::newRow("small monitor, exactly one page") << 768 << 0;
    QTest::newRow("small monitor, one more") << 768 << 1;
    QTest::newRow("full HD, exactly one page") << 1080 << 0;
    QTest::newRow("full HD, one more") << 1080 << 1;
}

void TestEkranOcen::rankingPages()
{
    QFETCH(int, height);
    QFETCH(int, extra);
    make(3);
    screen->setResolution(QRect(0, 0, height == 1080 ? 1920 : 1024, height));
    screen->resize(height == 1080 ? 1920 : 1024, height);
    screen->show();
    // The page size depends on the laid-out table, so the window must really be on the screen
    // before it is measured.
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    screen->recieveDataSys({{"kategoria", "K"}, {"krugNomer", 1}, {"pokaz", 1}});
    SqlRequest sql;
    screen->range(sql.selectRange("K", 1)); // an empty page lays the table out
    const int pageSize = screen->rankingPageSize();
    QVERIFY2(pageSize >= (height > 900 ? 8 : 6), qPrintable(QString::number(pageSize)));
    // The totals fall by one from 9000, so the ranking order is known in advance: A1 is first and
    // each later row has a lower score.
    const int n = pageSize + extra;
    for (int i = 0; i < n; ++i)
        sql.insertRange({{"idvistuplenie", QString::number(i + 1)},
                         {"totalFirst", QString::number(9000 - i)},
                         {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", "0"},
                         {"sumObsh", "0"},
                         {"categories", "K"},
                         {"nomer", "1"},
                         {"athlethe", "A" + QString::number(i + 1)},
                         {"krugNomer", "1"}});
    screen->recieveDataSys({{"kategoria", "K"}, {"krugNomer", 1}, {"pokaz", 1}});
    screen->range(sql.selectRange("K", 1));
    auto *table = screen->findChild<QTableWidget *>("listWidget");
    // Picks the paging timer by its position among the screen's child timers. A timer created
    // before it, or a changed order, would make this test read the wrong one.
    auto *pageTimer = screen->findChildren<QTimer *>().at(3);
    QVERIFY(table->isVisibleTo(screen));
    QCOMPARE(table->rowCount(), pageSize);
    // Every row of the page is on the screen: nothing hides behind a scroll bar.
    QVERIFY(table->rowViewportPosition(pageSize - 1) + table->rowHeight(pageSize - 1) <= table->viewport()->height());
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Спортсмен"));
    if (height == 1080) { // read from the stands
        const QStringList small = TestSupport::smallText(screen, 1080 * 3 / 100);
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
    }
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("A1"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("9.000"));
    // Yellow, gray and orange mark the first three places. Green begins after them and, as the
    // checks below show, reaches place 8, with red from place 9.
    QCOMPARE(table->item(0, 0)->foreground().color(), QColor(Qt::yellow));
    QCOMPARE(table->item(1, 0)->foreground().color(), QColor(Qt::gray));
    QCOMPARE(table->item(2, 0)->foreground().color(), QColor(255, 140, 40)); // readable on black
    QCOMPARE(table->item(4, 0)->foreground().color(), QColor(Qt::green));
    QCOMPARE(pageTimer->interval(), 5000);
    // An exactly full page must not start the timer, as there is no second page to turn to.
    QCOMPARE(pageTimer->isActive(), extra > 0);
    if (extra == 0)
        return;

    // The next page holds the one row left, numbered on from the first page.
    screen->vivrangeNext();
    // The test turns the page itself instead of waiting five seconds for the timer.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QString::number(pageSize + 1));
    // The colour follows the place in the whole ranking, not the row on the page: a page of 6
    // continues with a green 7, a page of 8 with a red 9.
    QCOMPARE(table->item(0, 0)->foreground().color(), QColor(pageSize + 1 <= 8 ? Qt::green : Qt::red));
    // Then the first page again.
    screen->vivrangeNext();
    QCOMPARE(table->rowCount(), pageSize);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->item(pageSize - 1, 0)->foreground().color(), QColor(pageSize <= 8 ? Qt::green : Qt::red));

    // A new performance ends the paging.
    screen->recieveDataSys({{"kategoria", "K"}, {"krugNomer", 1}, {"pokaz", 1}});
    QVERIFY(!pageTimer->isActive());
    QVERIFY(!table->isVisibleTo(screen));
}

void TestEkranOcen::countdowns()
{
    make(3);
    screen->startTimer();
    QCOMPARE(text("lTimer"), QStringLiteral("01:30"));
    QCOMPARE(text("lPerfomance"), QStringLiteral("Выступление"));
    // Ticks are given by hand and no event loop runs in between, so real timers cannot add their
    // own: 90 - 89 leaves one second.
    for (int i = 0; i < 89; ++i)
        screen->updateTime();
    QCOMPARE(text("lTimer"), QStringLiteral("00:01"));
    screen->updateTime();
    QCOMPARE(text("lTimer"), QStringLiteral("00:00"));

    screen->startRelax();
    QCOMPARE(text("lPerfomance"), QStringLiteral("Отдых"));
    QCOMPARE(text("lTimer"), QStringLiteral("00:30"));
    for (int i = 0; i < 30; ++i)
        screen->updateTimeRelax();
    QCOMPARE(text("lTimer"), QStringLiteral("00:00"));
    QCOMPARE(text("lCourt"), QStringLiteral("КОРТ №3"));

    // The next performance starts from the full time, not where the last one stopped.
    screen->startTimer();
    // Stops in mid-count, at 90 - 14 = 76 seconds, so that the reset by the next announcement can
    // be seen.
    for (int i = 0; i < 14; ++i)
        screen->updateTime();
    QCOMPARE(text("lTimer"), QStringLiteral("01:16"));
    screen->recieveDataSys({{"sportsmen", "B"}, {"pokaz", 1}, {"kolPhum", 1}});
    QCOMPARE(text("lTimer"), QStringLiteral("01:30"));
    QCOMPARE(text("lPerfomance"), QStringLiteral("Выступление"));
    // The label alone would not show a clock still running behind it, so the performance timer is
    // checked as well.
    QVERIFY(!screen->findChild<PerformanceClock *>()->performance()->isActive());
}

void TestEkranOcen::runningLine()
{
    make(3);
    screen->recieveDataSys({{"sportsmen", "ABCD"}, {"pokaz", 1}});
    QStringList seen;
    // Five steps for a four-letter name go one past a full turn. Each step moves the last letter
    // to the front, and the leading space is put on afresh: were it part of the rotation, the
    // second step would read differently.
    for (int i = 0; i < 5; ++i) {
        screen->runLine();
        seen << text("sportek");
    }
    QCOMPARE(seen, (QStringList{" DABC", " CDAB", " BCDA", " ABCD", " DABC"}));
}

void TestEkranOcen::windowBehaviour()
{
    make(3);
    // Closing this window must not count towards ending the application.
    QVERIFY(!screen->testAttribute(Qt::WA_QuitOnClose));
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QTest::keyClick(screen, Qt::Key_Escape);
    QVERIFY(!screen->isVisible());

    // The monitor it was on goes away: it carries on instead of crashing.
    emit qApp->screenRemoved(screen->chosenScreen());
    // The signal was emitted by hand, so the monitor still exists; what is checked is that the
    // screen accepts data and an empty ranking afterwards.
    screen->recieveDataSys({{"sportsmen", "Ким"}, {"pokaz", 1}});
    screen->range({});
    QCOMPARE(text("sportek"), QStringLiteral("Ким"));
}

void TestEkranOcen::computedSizesAreStored()
{
    make(5);
    screen->setResolution(QRect(0, 0, 1920, 1080));
    // Read through a new SettingsHelper, so the values come from the store and not from the
    // widget.
    const QJsonObject sizes = SettingsHelper().objScreenSize();
    // k = min(216*1080/(1024*dpi), 216*1920/(1280*dpi)): 2.373 at 96 dpi.
    const double dpi = screen->chosenScreen()->logicalDotsPerInch();
    // Uses the height side of the formula, the smaller one here: at 96 dpi the width gives 3.375
    // against 2.373. The font is then int(25 * 2.373) = 59 pixels.
    const int gradeFont = int(25 * 216.0 * 1080 / (1024 * dpi));
    QCOMPARE(int(sizes.value("ocenFont").toDouble()), gradeFont);
    QCOMPARE(int(sizes.value("ocenWH").toDouble()), 120);
    QCOMPARE(int(sizes.value("whTotalObshLabel").toDouble()), 360);
    QCOMPARE(screen->gradeLabel(0, 0)->font().pixelSize(), gradeFont);

    // The keys passed in differ from those stored: "ocen" here, "ocenFont" in the settings. Both
    // lead to the pixel size of the grade labels.
    screen->setSize({{"ocen", 40},
                     {"labelText", 30},
                     {"totalText", 35},
                     {"sportText", 60},
                     {"totalObshText", 70},
                     {"ocenHW", 90},
                     {"totalTextHW", 200},
                     {"totalObshTextHW", 250},
                     {"backroundStyle", 1}});
    // Last row and fifth judge, the far corner of the grid, which is why the screen was made for
    // five judges.
    QCOMPARE(screen->gradeLabel(4 - 1, 4)->font().pixelSize(), 40);
    QCOMPARE(screen->findChild<QWidget *>("widget")->styleSheet(), QStringLiteral("background-color: white;"));
    // Dark text on the white background, and black always comes back, however often white was chosen.
    QCOMPARE(screen->findChild<QWidget *>("sportek")->styleSheet(), QStringLiteral("color: black;"));
    for (int code : {0, 1, 1, 0}) {
        // Must be registered before each call. An expected message that never comes fails the
        // test, so the wording, including its two spaces, is part of the check.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("setBackground  %1").arg(code)));
        screen->setBackground(code);
    }
    QCOMPARE(screen->findChild<QWidget *>("widget")->styleSheet(), QStringLiteral("background-color: black;"));
    QCOMPARE(screen->findChild<QWidget *>("lCourt")->styleSheet(), QStringLiteral("color: yellow;"));
}

// The results page's QR code: in a corner between performances only.
void TestEkranOcen::resultsPageCode()
{
    make(3);
    screen->resize(1920, 1080);
    screen->show();
    screen->setLiveAddress(QStringLiteral("http://192.168.1.5:8080/"));
    QLabel *code = screen->liveQr();
    QVERIFY(code->isVisible());
    QVERIFY(!code->pixmap(Qt::ReturnByValue).isNull());
    // Bounds for the right edge of a 1920 by 1080 window: inside it, and starting beyond 1600.
    QVERIFY(code->geometry().right() < 1920 && code->geometry().bottom() < 1080);
    QVERIFY(code->geometry().left() > 1600);
    screen->recieveDataSys({{"kolPhum", 1}, {"pokaz", 1}, {"kategoria", "K"}, {"sportsmen", "A"}, {"idvist", 1}});
    QVERIFY(!code->isVisible());
    // A result alone brings the code back, even without extremes or grades, because it ends the
    // performance that had hidden it.
    screen->recieveOcenSys({{"tempCalc", 9000}});
    QVERIFY(code->isVisible());
    screen->setLiveAddress(QString()); // the setting is off
    QVERIFY(!code->isVisible());
}

// Supplies main() and runs the private slots in the order they are declared. The function defined
// below is declared there too, so it runs although its body comes after this line.
QTEST_MAIN(TestEkranOcen)
// A name that looks like markup is shown as typed on every screen, never
// rendered (a broken image, a script's text).
void TestEkranOcen::namesAreText()
{
    make(3);
    const QString name = QStringLiteral("<img src=x onerror=alert(1)>Борис");
    screen->recieveDataSys({{"sportsmen", name}, {"pokaz", 1}, {"kolPhum", 1}});
    QCOMPARE(screen->findChild<QLabel *>("sportek")->text(), name);
    // These two get no payload; the check on them covers the labels they have once constructed.
    // They are destroyed at the end of the test, while the main screen waits for cleanup().
    Ekran_olimpic olympic;
    ekran_flag flags;
    for (QWidget *shown :
         {static_cast<QWidget *>(screen), static_cast<QWidget *>(&olympic), static_cast<QWidget *>(&flags)}) {
        // The format is checked as well as the text, because a label would return the same text()
        // even while drawing it as rich text.
        for (QLabel *label : shown->findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

#include "tst_ekran_ocen.moc"
