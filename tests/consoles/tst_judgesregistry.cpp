/*
 * Drives the judges' page through its widgets and checks each action in up to three places: the
 * table, the sudi rows in the database and the commands a socket client receives. Each test
 * inserts its judge before the window is built, because the table is compared straight after. The
 * helpers table(), click(), select() and rows() search under host, so host must point at a
 * "judges" widget first: openHapkido() sets it for two tests, the cut-off test sets it by hand.
 */
#include "base/settingshelper.h"
#include "competition/court.h"
#include "consoles/cutofwindow.h"
#include "consoles/judgepanel.h"
#include "consoles/judgesregistry.h"
#include "consoles/mainwindow.h"
#include "server/servertcp.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// The register of judges and their NFC cards: the table and its buttons, the
// card terminal, and the judges' names on the consoles' buttons.
class TestJudgesRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listingAndEditing();
    void cardsFromACardTerminal();
    void cutOffConsoleHostsTheRegister();

private:
    MainWindow *openHapkido();
    QTableWidget *table() const;
    void click(const char *name) const;
    void select(int row) const;
    QList<QStringList> rows() const;
    static int count(const QString &sql);

    TestSupport::Fixture fixture;
    ScriptedDialogs *answers = nullptr;
    Court *court = nullptr;
    // In the cut-off test this is borrowed from a TestCourt; in the others cleanup() deletes it.
    MainWindow *window = nullptr;
    QWidget *host = nullptr;
};

void TestJudgesRegistry::initTestCase()
{
    // Qt Test runs none of the test functions once initTestCase() has failed, so a missing server
    // gives one message instead of a failure per test.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestJudgesRegistry::init()
{
    answers = fixture.reset();
}

void TestJudgesRegistry::cleanup()
{
    // The window was built on the court and goes first. Nulling both pointers matters because
    // cleanup() runs after every test, also one that never called openHapkido(); deleting null
    // does nothing.
    delete window;
    window = nullptr;
    delete court;
    court = nullptr;
    fixture.close();
}

MainWindow *TestJudgesRegistry::openHapkido()
{
    // The settings are stored before the window is built, so it starts already configured for
    // three judges and nobody has to click through the settings page.
    SettingsHelper settings;
    settings.vid(2);
    settings.kort(1);
    settings.syst(1);
    settings.ksud(3);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    // Port 0 lets the system pick a free port; the tests ask the server for the real one.
    court = new Court(0);
    window = new MainWindow(court);
    host = window->findChild<QWidget *>("judges");
    return window;
}

QTableWidget *TestJudgesRegistry::table() const
{
    return host->findChild<QTableWidget *>("tableJudgesWidget");
}

void TestJudgesRegistry::click(const char *name) const
{
    QTest::mouseClick(host->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

void TestJudgesRegistry::select(int row) const
{
    // Makes the name cell current, as an operator's click on the row would. Rows count from 0
    // here.
    table()->setCurrentCell(row, 1);
}

QList<QStringList> TestJudgesRegistry::rows() const
{
    QList<QStringList> all;
    for (int r = 0; r < table()->rowCount(); ++r) {
        QStringList cells;
        // The columns are id, name and card. item() is null for a cell that was never filled, and
        // such a cell is listed as an empty string.
        for (int c = 0; c < 3; ++c)
            cells << (table()->item(r, c) ? table()->item(r, c)->text() : QString());
        all << cells;
    }
    return all;
}

// Gives the first column of the first row as a number, so it also serves to read an id. A failed
// query or an empty result gives -1, which no expected count equals.
int TestJudgesRegistry::count(const QString &sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

void TestJudgesRegistry::listingAndEditing()
{
    // A QSqlQuery built from a text runs it at once, so this temporary object is the whole insert.
    QSqlQuery(QStringLiteral("INSERT INTO sudi (idsudi, sudi_fio, sudi_karta) VALUES (7, 'Пак', 'C7')"));
    openHapkido();
    JudgesRegistry *registry = window->judgesRegistry();
    QCOMPARE(rows(), (QList<QStringList>{{"7", "Пак", "C7"}}));
    QCOMPARE(table()->horizontalHeaderItem(2)->text(), QStringLiteral("Карта"));

    // A new row without a name is refused; with one it is stored as a new judge.
    click("addRecording");
    // The new row has index 1 in the table and is expected as 2: selectedRow() counts from one.
    QCOMPARE(registry->selectedRow(), 2);
    click("addJudges");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Введите ФИО судьи: запись без имени не сохраняется."));
    QCOMPARE(count("SELECT COUNT(*) FROM sudi"), 1);
    table()->item(1, 1)->setText("Ли Ён");
    click("addJudges");
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE sudi_fio = 'Ли Ён' AND sudi_karta = ''"), 1);
    QCOMPARE(rows().size(), 2);

    // A card arriving for an empty cell fills it; one for a cell with another id does not.
    const int li = rows().indexOf(QStringList{rows().at(1).at(0), "Ли Ён", ""});
    // li is 1 if the second row is the new judge with an empty card, and -1 if it is not, since
    // the search uses that row's own id.
    select(li);
    registry->updateLabelJudges({{"idLabel", "C9"}});
    QCOMPARE(table()->item(li, 2)->text(), QStringLiteral("C9"));
    select(0);
    registry->updateLabelJudges({{"idLabel", "C8"}});
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("C7"));
    // A card already held by another judge is refused with that judge's name.
    select(li);
    registry->updateLabelJudges({{"idLabel", "C7"}});
    QCOMPARE(answers->shown.last().text,
             QStringLiteral("Карта C7 уже записана за судьёй «Пак». Одна карта — один судья."));
    QCOMPARE(table()->item(li, 2)->text(), QStringLiteral("C9"));
    // C9 is read again with this row selected, right before the save: selecting another row drops
    // a read that was not saved.
    registry->updateLabelJudges({{"idLabel", "C9"}});
    click("addJudges");
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE sudi_fio = 'Ли Ён' AND sudi_karta = 'C9'"), 1);

    // Renaming keeps the card (no card read meanwhile).
    select(0);
    table()->item(0, 1)->setText("Пак Мин");
    click("addJudges");
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE idsudi = 7 AND sudi_fio = 'Пак Мин' AND sudi_karta = 'C7'"), 1);

    // Deleting asks first.
    select(0);
    // The answer has to be queued before the click, because the question is asked while the click
    // is handled.
    answers->answers.enqueue(QMessageBox::No);
    click("delBtnJudges");
    QCOMPARE(count("SELECT COUNT(*) FROM sudi"), 2);
    answers->answers.enqueue(QMessageBox::Yes);
    click("delBtnJudges");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Удалить судью «Пак Мин» из списка?"));
    QCOMPARE(count("SELECT COUNT(*) FROM sudi"), 1);
    QCOMPARE(rows().size(), 1);
}

void TestJudgesRegistry::cardsFromACardTerminal()
{
    QSqlQuery(QStringLiteral("INSERT INTO sudi (idsudi, sudi_fio, sudi_karta) VALUES (3, 'Ким Юна', '')"));
    openHapkido();
    JudgesRegistry *registry = window->judgesRegistry();
    QCOMPARE(registry->cardTerminal(), 0);
    // Without a card terminal a save stores and sends nothing.
    select(0);
    click("addJudges");
    QCOMPARE(count("SELECT COUNT(*) FROM sudi"), 1);

    TerminalClient cards("cards");
    QVERIFY(cards.connectToServer("127.0.0.1", window->terminalServer()->serverPort()));
    cards.announceDevice(50);
    // The announcement travels over a real socket, so the result is polled for, not compared at
    // once.
    QTRY_VERIFY(registry->cardTerminal() > 0);

    select(0);
    QCOMPARE(registry->judgeName(), QStringLiteral("Ким Юна"));
    click("addNFC");
    QCOMPARE(cards.waitForCommand(50).value("fioJudgesLabel").toString(), QStringLiteral("Ким Юна"));

    cards.sendCardRead("04A1B2");
    QTRY_COMPARE(table()->item(0, 2) ? table()->item(0, 2)->text() : QString(), QStringLiteral("04A1B2"));
    click("addJudges");
    const QJsonObject saved = cards.waitForCommand(51);
    QCOMPARE(saved.value("fioLabel").toString(), QStringLiteral("Ким Юна"));
    QCOMPARE(saved.value("idSudi").toInt(), 3);
    QCOMPARE(saved.value("idNFC").toString(), QStringLiteral("04A1B2"));
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE sudi_karta = '04A1B2'"), 1);

    // A new judge: the card terminal is told the id the judge was given, not 0.
    click("addRecording");
    table()->item(1, 1)->setText("Пак Мин Джи");
    cards.sendCardRead("04C3D4");
    QTRY_COMPARE(table()->item(1, 2) ? table()->item(1, 2)->text() : QString(), QStringLiteral("04C3D4"));
    // The client still holds the 51 of the first save. Passing the number of messages received so
    // far makes the wait skip it.
    const int before = cards.received().size();
    click("addJudges");
    const QJsonObject added = cards.waitForCommand(51, 5000, before);
    QCOMPARE(added.value("fioLabel").toString(), QStringLiteral("Пак Мин Джи"));
    QCOMPARE(added.value("idSudi").toInt(), count("SELECT idsudi FROM sudi WHERE sudi_karta = '04C3D4'"));
    QVERIFY(added.value("idSudi").toInt() > 3);

    // A read belongs to the row selected when it arrived: selecting another
    // row drops it, and that row's save never takes it.
    select(0);
    cards.sendCardRead("04FFFF");
    // The read must have reached the register before the other row is selected; otherwise it would
    // arrive for row 1 and test something else.
    QTRY_COMPARE(registry->cardId(), QStringLiteral("04FFFF"));
    select(1);
    QVERIFY(registry->cardId().isEmpty());
    const int sent = cards.received().size();
    click("addJudges");
    QCOMPARE(cards.waitForCommand(51, 5000, sent).value("idNFC").toString(), QStringLiteral("04C3D4"));
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE sudi_karta = '04FFFF'"), 0);

    cards.disconnectFromServer();
    QTRY_COMPARE(registry->cardTerminal(), 0);
}

void TestJudgesRegistry::cutOffConsoleHostsTheRegister()
{
    QSqlQuery(QStringLiteral("INSERT INTO sudi (idsudi, sudi_fio, sudi_karta) VALUES (5, 'Соколова', 'S5')"));
    TestCourt court(3);
    window = court.window;
    host = court.console->findChild<QWidget *>("judges");
    QCOMPARE(rows(), (QList<QStringList>{{"5", "Соколова", "S5"}}));

    // The card terminal's reads go to the console's register while it is mounted.
    TerminalClient cards("cards");
    QVERIFY(cards.connectToServer("127.0.0.1", court.server->serverPort()));
    cards.announceDevice(50);
    QTRY_VERIFY(court.console->judgesRegistry()->cardTerminal() > 0);
    click("addRecording");
    table()->item(1, 1)->setText("Ахмедова");
    cards.sendCardRead("A1");
    QTRY_COMPARE(table()->item(1, 2)->text(), QStringLiteral("A1"));
    click("addJudges");
    QCOMPARE(cards.waitForCommand(51).value("fioLabel").toString(), QStringLiteral("Ахмедова"));

    // A grade with a registered card names its judge on the judge button.
    QVERIFY(court.seatJudges(TestCourt::fixed(40, 60)));
    // terminals counts from 0 and the judge buttons from 1, so terminals[1] is pult2 on judge 2.
    // S5 is the card inserted for Соколова above; judge 1 gets no card here and keeps the plain
    // terminal name.
    court.terminals[1]->setCard("S5");
    court.addAthletes("K", {"A"}, 1);
    court.click("start");
    QTRY_COMPARE(court.console->judgeButton(2)->text(), QStringLiteral("Судья 2\npult2 · Соколова"));
    QCOMPARE(court.console->judgeButton(1)->text(), QStringLiteral("Судья 1\npult1"));
    window = nullptr; // the court closes its own window
}

QTEST_MAIN(TestJudgesRegistry)
#include "tst_judgesregistry.moc"
