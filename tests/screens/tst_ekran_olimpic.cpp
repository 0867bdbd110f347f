/*
 * Plays bouts on an Ekran_olimpic widget, a blue and a red corner with one or two forms each, and
 * checks the boxes, totals and marks it shows. pairId() stores a bout in the test database and
 * gives the id of its first performance; announce() reads the pair back and passes it to
 * recieveDataSys(), and accept() sends grades followed by the result. Later performances of a bout
 * are reached by adding 1 to 3 to that first id, so the tests depend on the order in which the
 * pair is stored. Each test makes its own screen, which cleanup() deletes.
 */
#include "base/settingshelper.h"
#include "screens/ekran_olimpic.h"
#include "store/sqlrequest.h"
#include "tests/support/readable.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

// The olympic screen, fed with the payloads of the side-by-side console.
class TestEkranOlimpic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gradeBoxSizes_data();
    void gradeBoxSizes();
    void boutLifecycle_data();
    void boutLifecycle();
    void overallAsSent_data();
    void overallAsSent();
    void oneFormBoutAndBye();
    void openedMidBoutNamesThePair();
    void countdownStartsAgainAfterRunningOut();
    void textReadFromTheStands();

private:
    Ekran_olimpic *make(int judges);
    static QJsonObject gradesOf(const QList<QPair<int, int>> &grades);
    static QJsonObject resultOf(const QList<QPair<int, int>> &grades, int tempCalc, int totalFirst, int totalSecond);
    // nomer is the corner, 1 for blue and 2 for red, and pokaz the form. id must belong to the
    // same performance, since the pair is looked up by it.
    void announce(int id, int nomer, int pokaz, int kolPhum = 2);
    void accept(const QList<QPair<int, int>> &grades, int tempCalc, int totalFirst = 0, int totalSecond = 0);
    QString text(const char *name) const;
    // Rows 0 and 1 hold accuracy and presentation of a corner's first form; row 2 begins the
    // second form.
    QStringList row(bool red, int r) const;
    // Returns the numbers of the struck judges, counted from 1, not their grades.
    QStringList struck(bool red, int r) const;
    // Gives the id of blue's first form, or 0 when the query finds nothing. An empty red name
    // makes a bye.
    int pairId(const QString &blue, const QString &red, int forms);

    QScopedPointer<TestSupport::IsolatedStore> store;
    Ekran_olimpic *screen = nullptr;
};

void TestEkranOlimpic::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    // Failing here makes Qt Test skip the test functions, as they need the tables that init()
    // empties.
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestEkranOlimpic::init()
{
    TestSupport::emptyTables();
}

void TestEkranOlimpic::cleanup()
{
    delete screen;
    screen = nullptr;
}

Ekran_olimpic *TestEkranOlimpic::make(int judges)
{
    // The judge count reaches the constructor through the settings, so it has to be stored first.
    SettingsHelper().ksud(judges);
    screen = new Ekran_olimpic;
    return screen;
}

int TestEkranOlimpic::pairId(const QString &blue, const QString &red, int forms)
{
    SqlRequest sql;
    // The two form numbers are fixed: 0 and 8 appear on the screen as Тхэгук Иль Джан and Корё,
    // which the bout tests compare.
    sql.olimpicServer(
        {{"cat", "Юниоры"}, {"sport1", blue}, {"sport2", red}, {"kolPhumse", forms}, {"phum1", 0}, {"phum2", 8}});
    // MAX picks the newest bout, which matters in boutLifecycle(), where a second pair is stored
    // while the first is still in the table.
    QSqlQuery q("SELECT MAX(idvistuplenie) FROM vistuplenie WHERE vistuplenie_nomer = 1 AND vistuplenie_pokaz = 1");
    return q.next() ? q.value(0).toInt() : 0;
}

QJsonObject TestEkranOlimpic::gradesOf(const QList<QPair<int, int>> &grades)
{
    QJsonArray list;
    for (int i = 0; i < grades.size(); ++i)
        list.append(
            QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", grades[i].first}, {"ocenki_p", grades[i].second}});
    return {{"command", 3}, {"ocenki", list}, {"ocenkiCount", grades.size()}};
}

QJsonObject TestEkranOlimpic::resultOf(const QList<QPair<int, int>> &grades, int tempCalc, int totalFirst,
                                       int totalSecond)
{
    // The grades used here lie between these starting values, so the first one replaces both.
    // Accuracies 30 to 34 give 30 and 34.
    int aMin = 100, aMax = 0, pMin = 100, pMax = 0;
    for (const auto &g : grades) {
        aMin = qMin(aMin, g.first);
        aMax = qMax(aMax, g.first);
        pMin = qMin(pMin, g.second);
        pMax = qMax(pMax, g.second);
    }
    // Both corners' running totals go with each result, 0 for one that has not scored yet. They
    // count thousandths, while tempCalc counts hundredths: 8400 and 840 stand for the same score.
    return {{"accuracyMin", aMin},  {"accuracyMax", aMax},      {"presentationMin", pMin},   {"presentationMax", pMax},
            {"tempCalc", tempCalc}, {"totalFirst", totalFirst}, {"totalSecond", totalSecond}};
}

void TestEkranOlimpic::announce(int id, int nomer, int pokaz, int kolPhum)
{
    // The console names the bout, as it is stored.
    screen->recieveDataSys({{"idvist", id},
                            {"kategoria", "Юниоры"},
                            {"pokaz", pokaz},
                            {"krugNomer", 1},
                            {"nomer", nomer},
                            {"kolPhum", kolPhum},
                            {"pair", SqlRequest().selectOlimpicVistup(id)}});
}

void TestEkranOlimpic::accept(const QList<QPair<int, int>> &grades, int tempCalc, int totalFirst, int totalSecond)
{
    // Registered before each showJudgesOcen() call, because one registration covers one message
    // and a message that never comes fails the test.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^showJudgesOcen json = "));
    screen->showJudgesOcen(gradesOf(grades));
    screen->recieveOcenSys(resultOf(grades, tempCalc, totalFirst, totalSecond));
}

QString TestEkranOlimpic::text(const char *name) const
{
    if (auto *edit = screen->findChild<QLineEdit *>(name))
        return edit->text();
    // On a shown screen a hidden label reads as empty. On a screen that was never shown
    // isVisible() is false for every child, so the text is returned as it is.
    if (auto *label = screen->findChild<QLabel *>(name))
        return label->isVisible() || !screen->isVisible() ? label->text() : QString();
    // Not empty on purpose: a misspelt name then fails even where an empty text is expected, as
    // for the missing opponent of a bye.
    return QStringLiteral("<none>");
}

QStringList TestEkranOlimpic::row(bool red, int r) const
{
    QStringList texts;
    // gradeBox() counts judges from 1 and returns null after the last one, which ends the loop.
    for (int j = 1; QLineEdit *box = screen->gradeBox(red, r, j); ++j)
        texts << box->text();
    return texts;
}

QStringList TestEkranOlimpic::struck(bool red, int r) const
{
    QStringList judges;
    for (int j = 1; QLineEdit *box = screen->gradeBox(red, r, j); ++j) {
        if (box->font().strikeOut())
            judges << QString::number(j);
    }
    return judges;
}

void TestEkranOlimpic::gradeBoxSizes_data()
{
    QTest::addColumn<int>("judges");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("minimum");
    QTest::newRow("1") << 1 << 100 << 100;
    QTest::newRow("3") << 3 << 100 << 100;
    QTest::newRow("5") << 5 << 80 << 70;
    QTest::newRow("7") << 7 << 60 << 80;
    // -1 is what pixelSize() returns for a font sized in points, so together with a minimum of 0
    // this row expects a box whose size was left alone.
    QTest::newRow("2: default") << 2 << -1 << 0;
    QTest::newRow("6: default") << 6 << -1 << 0;
}

void TestEkranOlimpic::gradeBoxSizes()
{
    QFETCH(int, judges);
    QFETCH(int, pixels);
    QFETCH(int, minimum);
    make(judges);
    // Both corners must have four rows with one box for each judge; the sizes are then sampled on
    // the very last box.
    for (bool red : {false, true}) {
        for (int r = 0; r < 4; ++r)
            QCOMPARE(row(red, r).size(), judges);
    }
    QLineEdit *box = screen->gradeBox(true, 3, judges);
    QCOMPARE(box->font().pixelSize(), pixels);
    QCOMPARE(box->minimumWidth(), minimum);
    QVERIFY(box->isReadOnly());
    // The null past the last judge is what row() and struck() rely on to stop.
    QVERIFY(!screen->gradeBox(true, 3, judges + 1));
}

// Blue form 1, red form 1, blue form 2, red form 2: rows, strike-outs, totals,
// and what the next pair's first announcement clears.
void TestEkranOlimpic::boutLifecycle_data()
{
    QTest::addColumn<int>("judges");
    QTest::newRow("3 judges: nothing struck") << 3;
    QTest::newRow("5 judges") << 5;
}

void TestEkranOlimpic::boutLifecycle()
{
    QFETCH(int, judges);
    make(judges);
    const int id = pairId("Ким Юна", "Ли Со Ён", 2);
    QList<QPair<int, int>> blue1, red1, blue2, red2;
    // Rising grades make judge 1 the lowest and the last judge the highest; equal grades test the
    // tie. With five judges blue1 has accuracies 30 to 34 and presentations 50 to 54.
    for (int j = 0; j < judges; ++j) {
        blue1 << qMakePair(30 + j, 50 + j);
        red1 << qMakePair(35, 55);
        blue2 << qMakePair(36, 56);
        red2 << qMakePair(31 + j, 51);
    }
    announce(id, 1, 1);
    QCOMPARE(text("sport1"), QStringLiteral("Ким Юна"));
    QCOMPARE(text("sport2"), QStringLiteral("Ли Со Ён"));
    QCOMPARE(text("phumseOli"), QStringLiteral("Тхэгук Иль Джан | Корё"));
    QCOMPARE(text("catOli"), QStringLiteral("Юниоры"));
    accept(blue1, 840, 8400, 0);
    QCOMPARE(row(false, 0).first(), QStringLiteral("3.0"));
    // The last judge's presentation: 54 / 10 with five judges reads 5.4, with three it is 5.2.
    QCOMPARE(row(false, 1).last(), QString::number((50 + judges - 1) / 10.0, 'f', 1));
    QCOMPARE(text("total_11"), QStringLiteral("8.40"));
    // Three judges lose no grade; with five, judges 1 and 5 are struck.
    const QStringList extremes = judges > 3 ? QStringList{"1", QString::number(judges)} : QStringList{};
    QCOMPARE(struck(false, 0), extremes);
    QCOMPARE(struck(false, 1), extremes);

    // The red corner's first form leaves the blue panel as it is.
    announce(id + 1, 2, 1);
    QCOMPARE(row(false, 0).first(), QStringLiteral("3.0"));
    accept(red1, 900, 8400, 9000);
    QCOMPARE(row(true, 0), QStringList(QVector<QString>(judges, "3.5").toList()));
    QCOMPARE(text("total_21"), QStringLiteral("9.00"));
    // All equal: lowest and highest are the same, last, judge.
    QCOMPARE(struck(true, 0), judges > 3 ? QStringList{QString::number(judges)} : QStringList{});

    announce(id + 2, 1, 2);
    // Totals are running sums over the forms of a corner. Red's 9000 is sent again unchanged, as
    // its second form is still to come.
    accept(blue2, 920, 8400 + 9200, 9000);
    QCOMPARE(text("total_12"), QStringLiteral("9.20"));
    QCOMPARE(text("total1"), QStringLiteral("8.800")); // 17600 / 2, no result key sent
    QCOMPARE(struck(false, 2), judges > 3 ? QStringList{QString::number(judges)} : QStringList{}); // all equal
    announce(id + 3, 2, 2);
    // Red also reaches 17600, so the scores are level and cannot name a winner. The mark checked
    // below must therefore come from showDecision().
    accept(red2, 860, 17600, 9000 + 8600);
    QCOMPARE(text("total2"), QStringLiteral("8.800"));
    QCOMPARE(struck(true, 2), extremes);
    QCOMPARE(struck(false, 0), extremes); // the blue panel keeps its own

    // A decision of another bout (a tie settled later) marks nobody here.
    screen->showDecision({{"winner", 1}, {"kategoria", "Юниоры"}, {"krugNomer", 1}, {"bout", 2}});
    // The call before this one differs from the bout on screen in its number, this one in its
    // category. Either difference is enough for the decision to be ignored.
    screen->showDecision({{"winner", 1}, {"kategoria", "Дети"}, {"krugNomer", 1}, {"bout", 1}});
    QVERIFY(screen->findChild<QLabel *>("winBlue")->isHidden());
    QVERIFY(screen->findChild<QLabel *>("winRed")->isHidden());
    // The console decides this bout; a grades object short of judges is not kept.
    screen->showDecision({{"winner", 2}, {"kategoria", "Юниоры"}, {"krugNomer", 1}, {"bout", 1}});
    QVERIFY(!screen->findChild<QLabel *>("winRed")->isHidden());
    QVERIFY(screen->findChild<QLabel *>("winBlue")->isHidden());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^showJudgesOcen json = "));
    // Leaves out judge 1, so the object has one grade fewer than the screen has judges.
    screen->showJudgesOcen(gradesOf(blue1.mid(1)));

    // The next pair's first announcement starts from a clean screen.
    const int next = pairId("Пак", "Чен", 2);
    announce(next, 1, 1);
    // The checks pick leftovers from both corners: red's second form, blue's strike-outs, red's
    // total and the winner mark. A cleared total reads 0.0, not 0.000.
    QCOMPARE(text("sport1"), QStringLiteral("Пак"));
    QCOMPARE(row(true, 2).first(), QStringLiteral("0.0"));
    QCOMPARE(struck(false, 0), QStringList());
    QCOMPARE(text("total2"), QStringLiteral("0.0"));
    QVERIFY(screen->findChild<QLabel *>("winRed")->isHidden());
}

void TestEkranOlimpic::overallAsSent_data()
{
    QTest::addColumn<int>("tempCalc");
    QTest::addColumn<int>("totalFirst");
    QTest::addColumn<int>("overall"); // -1: a payload without it
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("shown");
    // 8.1666... and 8.3333...: the console sends 8.25 exactly; the forms' cut
    // thousandths would add up to 16499.
    QTest::newRow("the console's result") << 833 << 16499 << 8250 << "8.33"
                                          << "8.250";
    // 14819 / 2 is 7409.5 thousandths, which must go up to 7410 and read 7.410.
    QTest::newRow("no result key: the sum's mean, half up") << 800 << 14819 << -1 << "8.00"
                                                            << "7.410";
    QTest::newRow("no result key, exact") << 800 << 14800 << -1 << "8.00"
                                          << "7.400";
}

void TestEkranOlimpic::overallAsSent()
{
    QFETCH(int, tempCalc);
    QFETCH(int, totalFirst);
    QFETCH(int, overall);
    QFETCH(QString, form);
    QFETCH(QString, shown);
    make(3);
    // Adding 2 to the first id gives blue's second form. The screen has not seen the first, so the
    // overall score can come only from the payload.
    announce(pairId("A", "B", 2) + 2, 1, 2);
    const QList<QPair<int, int>> grades{{30, 50}, {30, 50}, {30, 50}};
    QJsonObject result = resultOf(grades, tempCalc, totalFirst, 0);
    // Left out for -1, which makes the screen work out the mean from the sum.
    if (overall >= 0)
        result.insert("overall", overall);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^showJudgesOcen json = "));
    screen->showJudgesOcen(gradesOf(grades));
    screen->recieveOcenSys(result);
    QCOMPARE(text("total_12"), form);
    QCOMPARE(text("total1"), shown);
}

void TestEkranOlimpic::oneFormBoutAndBye()
{
    make(3);
    const int id = pairId("Соло", "", 1);
    // kolPhum is 1 here, so the total is not halved: 8200 reads 8.200 where two forms would give
    // 4.100.
    announce(id, 1, 1, 1);
    QCOMPARE(text("sport1"), QStringLiteral("Соло"));
    QCOMPARE(text("sport2"), QString());
    QCOMPARE(text("phumseOli"), QStringLiteral("Тхэгук Иль Джан"));
    accept({{30, 50}, {31, 51}, {32, 52}}, 820, 8200, 0);
    // One form: its score is the athlete's result.
    QCOMPARE(text("total_11"), QStringLiteral("8.20"));
    QCOMPARE(text("total1"), QStringLiteral("8.200"));
    // A winner of 0 means that the bout is undecided, and a text appears in place of a corner's
    // mark.
    screen->showDecision({{"winner", 0}, {"kategoria", "Юниоры"}, {"krugNomer", 1}, {"bout", 1}});
    QCOMPARE(screen->findChild<QLabel *>("lDecision")->text(), QStringLiteral("Равный счёт: решение рефери"));
}

void TestEkranOlimpic::openedMidBoutNamesThePair()
{
    make(3);
    const int id = pairId("Ким", "Ли", 2);
    // The first thing this screen hears is the bout's last performance, yet both names must
    // appear, because the pair in the payload carries them.
    announce(id + 3, 2, 2); // red corner, second form
    QCOMPARE(text("sport1"), QStringLiteral("Ким"));
    QCOMPARE(text("sport2"), QStringLiteral("Ли"));
    // Red's sum over two forms: 16400 / 2 reads 8.200, although the first form was never shown
    // here.
    accept({{30, 50}, {31, 51}, {32, 52}}, 820, 0, 16400);
    QCOMPARE(row(true, 2), (QStringList{"3.0", "3.1", "3.2"}));
    QCOMPARE(text("total2"), QStringLiteral("8.200"));
    // Once named, a later announcement of the same bout changes nothing.
    announce(id + 2, 1, 2);
    QCOMPARE(row(true, 2).first(), QStringLiteral("3.0"));
}

void TestEkranOlimpic::countdownStartsAgainAfterRunningOut()
{
    make(3);
    QLabel *timer = screen->findChild<QLabel *>("lTimerOlimp");
    QVERIFY(timer->isHidden());
    screen->startTimer();
    QVERIFY(!timer->isHidden());
    QCOMPARE(timer->text(), QStringLiteral("01:30"));
    // 95 ticks against 90 seconds: the surplus ones must leave the text at 00:00 and not go below
    // it.
    for (int i = 0; i < 95; ++i)
        screen->updateTime();
    QCOMPARE(timer->text(), QStringLiteral("00:00"));
    // The operator starts the next performance's countdown with the same press.
    screen->startTimer();
    // One press is enough after running out. If the finished countdown still counted as running,
    // this press would only stop it.
    QCOMPARE(timer->text(), QStringLiteral("01:30"));
    // This press meets a running countdown and stops it, so the tick that follows changes nothing.
    screen->startTimer();
    screen->updateTime();
    QCOMPARE(timer->text(), QStringLiteral("01:30")); // stopped
}

// On a full-HD hall screen no text is smaller than 3 % of its height.
void TestEkranOlimpic::textReadFromTheStands()
{
    // Seven judges have the smallest explicit box font of those tested in gradeBoxSizes(), 60
    // pixels, so this is the tightest layout to measure.
    make(7);
    screen->resize(1920, 1080);
    screen->show();
    // Announced before measuring, so that names, category and forms are filled in when the text
    // sizes are checked.
    announce(pairId("Ким", "Ли", 2), 1, 1);
    const QStringList small = TestSupport::smallText(screen, 1080 * 3 / 100);
    QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
}

// Supplies main() with an application object, which widgets need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEkranOlimpic)
#include "tst_ekran_olimpic.moc"
