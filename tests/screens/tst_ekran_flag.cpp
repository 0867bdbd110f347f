/*
 * Feeds the flags screen with hand-built JSON and reads back its labels, line edits and judge
 * tiles. recieveDataFlag() begins a bout with names and category, recieveOcenFlag() brings votes
 * and totals, and showDecision() names the winner. The order matters: votes build the tiles only
 * once a bout has been received, and the next bout removes the tiles and the decision. Each test
 * gets a new screen, while the settings store, which holds the number of judges, is shared by them
 * all.
 */
#include "base/settingshelper.h"
#include "screens/ekran_flag.h"
#include "tests/support/readable.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The flags screen, fed with the payloads of the flags console.
class TestEkranFlag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forms_data();
    void forms();
    void votesBeforeAnyBout();
    void tilesOfABout();
    void longNamesRun();

private:
    static QJsonObject vote(int judge, int blue, int red);
    QString text(const char *name) const;

    // Created before the first init(), which already writes a setting, and kept until the test
    // object goes.
    QScopedPointer<TestSupport::IsolatedStore> store;
    ekran_flag *screen = nullptr;
};

void TestEkranFlag::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
}

void TestEkranFlag::init()
{
    // Set before every test, because the store outlives them: tilesOfABout() leaves the number at
    // seven.
    SettingsHelper().ksud(3);
    screen = new ekran_flag;
}

void TestEkranFlag::cleanup()
{
    delete screen;
    screen = nullptr;
}

// Builds one judge's entry. A flag bout uses the two grade fields as flags: ocenki_t is 1 for
// blue, ocenki_p is 1 for red.
QJsonObject TestEkranFlag::vote(int judge, int blue, int red)
{
    return {{"ocenki_nomsud", judge}, {"ocenki_t", blue}, {"ocenki_p", red}};
}

// Tries a line edit first, then a label; the name must belong to one of them, as the label is used
// without a check.
QString TestEkranFlag::text(const char *name) const
{
    if (auto *edit = screen->findChild<QLineEdit *>(name))
        return edit->text();
    return screen->findChild<QLabel *>(name)->text();
}

// The names string is split at "|": the first part is blue, the second red, and the parts after
// them are forms numbered from 1. "Ким|Ли|Корё|Кымган" therefore gives two lines, "1: Корё" and
// "2: Кымган".
void TestEkranFlag::forms_data()
{
    QTest::addColumn<QString>("sportsmen");
    QTest::addColumn<QString>("blue");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("forms");
    // Without a separator the whole text is the blue name, and red stays empty.
    QTest::newRow("no |") << "Ким"
                          << "Ким"
                          << ""
                          << "";
    QTest::newRow("pair") << "Ким|Ли"
                          << "Ким"
                          << "Ли"
                          << "";
    QTest::newRow("one form") << "Ким|Ли|Корё"
                              << "Ким"
                              << "Ли"
                              << "1: Корё";
    QTest::newRow("two forms") << "Ким|Ли|Корё|Кымган"
                               << "Ким"
                               << "Ли"
                               << "1: Корё\n2: Кымган";
}

void TestEkranFlag::forms()
{
    QFETCH(QString, sportsmen);
    QFETCH(QString, blue);
    QFETCH(QString, red);
    QFETCH(QString, forms);
    // An earlier bout with two forms fills the field, so leftovers would show up in the rows that
    // expect none.
    screen->recieveDataFlag({{"sportsmen", "A|B|Таэбэк|Пхёнвон"}, {"kategoria", "K"}});
    screen->recieveDataFlag({{"sportsmen", sportsmen}, {"kategoria", "Юниоры"}});
    QCOMPARE(text("sportBlue"), blue);
    QCOMPARE(text("sportRed"), red);
    // A bout without forms shows none, not the previous bout's.
    QCOMPARE(text("phumseOli"), forms);
    QCOMPARE(text("catOli"), QStringLiteral("Юниоры"));
    QCOMPARE(text("totalBlue"), QStringLiteral("0"));
}

void TestEkranFlag::votesBeforeAnyBout()
{
    screen->recieveOcenFlag({{"ocenki0", QJsonArray{vote(1, 1, 0)}}, {"totalBlue", 1}, {"totalRed", 0}});
    // Without a bout the totals are still shown, but no tiles are made.
    QVERIFY(!screen->tilesBuilt());
    QCOMPARE(text("totalBlue"), QStringLiteral("1"));
}

void TestEkranFlag::tilesOfABout()
{
    screen->recieveDataFlag({{"sportsmen", "Ким|Ли"}, {"kategoria", "K"}});
    // Keys from 1: the range also counts the two totals, so every vote is read.
    screen->recieveOcenFlag({{"ocenki1", QJsonArray{vote(1, 1, 0)}},
                             {"ocenki2", QJsonArray{vote(2, 1, 1)}}, // both set: red
                             {"ocenki3", QJsonArray{vote(3, 0, 1)}},
                             {"ocenki4", QJsonArray{vote(9, 1, 0)}}, // no such judge
                             {"totalBlue", 1},
                             {"totalRed", 2}});
    QVERIFY(screen->tilesBuilt());
    QCOMPARE(screen->tile(1)->styleSheet(), QStringLiteral("background-color: blue;"));
    QCOMPARE(screen->tile(2)->styleSheet(), QStringLiteral("background-color: red;"));
    QCOMPARE(screen->tile(3)->styleSheet(), QStringLiteral("background-color: red;"));
    // Tiles follow the judge count of three, not the votes: the entry of judge 9 adds none.
    QVERIFY(!screen->tile(4));
    QCOMPARE(text("totalRed"), QStringLiteral("2"));
    QCOMPARE(screen->tile(1)->text(), QStringLiteral("1"));

    // The next bout starts with uncoloured tiles.
    screen->showDecision({{"winner", 2}});
    // Winner 2 means red, the second name of the pair.
    QCOMPARE(text("lFlagDecision"), QStringLiteral("Победа: Ли"));
    screen->recieveDataFlag({{"sportsmen", "Пак|Чен"}, {"kategoria", "K"}});
    QVERIFY(!screen->tilesBuilt());
    QCOMPARE(text("lFlagDecision"), QString());
    screen->recieveOcenFlag({{"ocenki0", QJsonArray{vote(1, 0, 1)}}, {"totalBlue", 0}, {"totalRed", 1}});
    // Only judge 1 has voted here, so tile 2 has its style without a flag; the red of the previous
    // bout is gone.
    QCOMPARE(screen->tile(2)->styleSheet(), QStringLiteral("color: yellow;"));

    // Seven judges' tiles fit a 1920 px screen.
    SettingsHelper().ksud(7);
    screen->resize(1920, 1080);
    // A new bout drops the three old tiles, so that the next payload builds seven.
    screen->recieveDataFlag({{"sportsmen", "A|B"}, {"kategoria", "K"}});
    // Totals alone are enough to build the tiles; no vote is needed.
    screen->recieveOcenFlag({{"totalBlue", 0}, {"totalRed", 0}});
    QVERIFY(7 * screen->tile(7)->width() < 1920);
    // Read from the stands: nothing under 3 % of the screen's height.
    screen->show();
    // Integer division makes the limit 32 pixels: 3240 / 100.
    const QStringList small = TestSupport::smallText(screen, 1080 * 3 / 100);
    QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
}

void TestEkranFlag::longNamesRun()
{
    // One monitor: no half width, so every name starts the running-line timer…
    QCOMPARE(screen->halfWidth(), 0);
    screen->resize(1920, 1080);
    const QString longName = QStringLiteral("Анна-Мария Константинопольская-Воскресенская");
    screen->recieveDataFlag({{"sportsmen", "Ким|" + longName}, {"kategoria", "K"}});
    // The timer runs for the whole screen; whether a particular name moves is decided in
    // runLine().
    QVERIFY(screen->lineRunning());
    // … but only a name wider than its half of the window runs.
    screen->runLine();
    QCOMPARE(text("sportBlue"), QStringLiteral("Ким"));
    QVERIFY(text("sportRed") != longName);
    // The running text is three characters longer than the name, and a step keeps that length.
    QCOMPARE(text("sportRed").size(), longName.size() + 3);
    // Empty names stop the timer that the previous bout started.
    screen->recieveDataFlag({{"sportsmen", ""}, {"kategoria", "K"}});
    QVERIFY(!screen->lineRunning());
}

QTEST_MAIN(TestEkranFlag)
#include "tst_ekran_flag.moc"
