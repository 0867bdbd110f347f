/*
 * Drives the judges tab of the consoles through its widgets and checks the judges' register, the
 * stored panels of a category round, and what the seats and the printed protocol say about a
 * panel. Widgets are found by object name under court->page(), the window of the console under
 * test. A panel is picked with choose, filled with name and stored by clicking btnSavePanel. The
 * helpers count and panel then read the database directly, so stored rows are compared and not
 * just the screen.
 */
#include "base/settingshelper.h"
#include "competition/court.h"
#include "consoles/judgepanel.h"
#include "consoles/judgesregistry.h"
#include "consoles/mainwindow.h"
#include "consoles/roundjudgeseditor.h"
#include "reports/protocolpdf.h"
#include "server/servertcp.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

// The judges' register on every console, and the judges panel of a category
// round: kept, shown on the seats while the round runs, printed on its protocol.
class TestRoundJudges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registerOnEveryConsole_data();
    void registerOnEveryConsole();
    void editingAPanel();
    void panelOnSeatsAndProtocol_data();
    void panelOnSeatsAndProtocol();

private:
    RoundJudgesEditor *editor() const;
    void choose(const QString &category, int round) const;
    void name(int seat, const QString &judge) const;
    void click(const char *name) const;
    bool runForm(const char *start, const char *accept);
    static int count(const QString &sql);
    static QString panel(const QString &category, int round);

    TestSupport::Fixture fixture;
    ScriptedDialogs *answers = nullptr;
    // Built inside each test rather than in init, so that register rows can be inserted before the
    // console opens; deleted in cleanup.
    TestCourt *court = nullptr;
    QTemporaryDir folder;
};

void TestRoundJudges::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestRoundJudges::init()
{
    answers = fixture.reset();
}

// Runs after a failed check too, so the court is never left behind, and it goes before the fixture
// is closed. Clearing the pointer avoids a second delete when a later test fails before it has
// built a court.
void TestRoundJudges::cleanup()
{
    delete court;
    court = nullptr;
    fixture.close();
}

// Gives -1 when the query fails or finds no row, so an error cannot be taken for a count of 0.
int TestRoundJudges::count(const QString &sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// "1 Ким; 2 Ли" as stored.
QString TestRoundJudges::panel(const QString &category, int round)
{
    QSqlQuery q;
    q.prepare("SELECT brigada_seat, brigada_fio FROM brigada WHERE brigada_category = ? AND brigada_round = ? "
              "ORDER BY brigada_seat");
    q.addBindValue(category);
    q.addBindValue(round);
    q.exec();
    QStringList seats;
    while (q.next())
        seats << q.value(0).toString() + ' ' + q.value(1).toString();
    return seats.join("; ");
}

RoundJudgesEditor *TestRoundJudges::editor() const
{
    return court->page()->findChild<RoundJudgesEditor *>("roundJudges");
}

// setCurrentText does not emit editingFinished, the signal that ends a user's typing, so it is
// sent by hand. The category box has to be editable, or lineEdit() would be null.
void TestRoundJudges::choose(const QString &category, int round) const
{
    auto *box = editor()->findChild<QComboBox *>("panelCategory");
    box->setCurrentText(category);
    emit box->lineEdit()->editingFinished();
    editor()->findChild<QSpinBox *>("panelRound")->setValue(round);
    court->settle();
}

// Fills the box and stores nothing; the database changes when btnSavePanel is clicked.
void TestRoundJudges::name(int seat, const QString &judge) const
{
    editor()->seatBox(seat)->setCurrentText(judge);
}

void TestRoundJudges::click(const char *name) const
{
    QTest::mouseClick(court->page()->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    court->settle();
}

// One performance started, graded by every terminal and accepted.
bool TestRoundJudges::runForm(const char *start, const char *accept)
{
    court->click(start);
    // The comma expression presses accept once the button is enabled and yields true. If the wait
    // times out, && stops before the click and the result is false.
    return TestCourt::waitUntil([&] { return court->button(accept)->isEnabled(); }) && (court->click(accept), true);
}

void TestRoundJudges::registerOnEveryConsole_data()
{
    QTest::addColumn<int>("system");
    QTest::newRow("side-by-side") << 2;
    QTest::newRow("flags") << 3;
}

// The «Судьи» tab can be opened on the console, lists the register, stores a
// judge and takes the card terminal's reads.
void TestRoundJudges::registerOnEveryConsole()
{
    QFETCH(int, system);
    // Inserted before the court is built, so the register already has this one row when the
    // console opens.
    QSqlQuery("INSERT INTO sudi (idsudi, sudi_fio, sudi_karta) VALUES (5, 'Соколова', 'S5')");
    court = new TestCourt(3, system);
    QMainWindow *page = court->page();
    QVERIFY(page);
    court->window->show();
    auto *tab = page->findChild<QWidget *>("judges");
    QVERIFY(tab);
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent.
    auto *tabs = qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget());
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(tabs->indexOf(tab)), QStringLiteral("Судьи"));
    tabs->setCurrentWidget(tab);
    QTRY_VERIFY(tab->isVisible());

    JudgesRegistry *registry = court->window->judgesRegistry();
    QVERIFY(registry);
    QCOMPARE(registry->parent(), page);
    auto *table = tab->findChild<QTableWidget *>("tableJudgesWidget");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Соколова"));

    TerminalClient cards("cards");
    QVERIFY(cards.connectToServer("127.0.0.1", court->server->serverPort()));
    cards.announceDevice(50);
    // The registry must know this connection as its card terminal before a card is read; a read
    // sent earlier could be missed.
    QTRY_VERIFY(registry->cardTerminal() > 0);
    click("addRecording");
    // The new row is row 1, below the stored judge. Column 1 holds the name and column 2 receives
    // the card.
    table->item(1, 1)->setText("Ахмедова");
    cards.sendCardRead("A1");
    QTRY_COMPARE(table->item(1, 2)->text(), QStringLiteral("A1"));
    click("addJudges");
    // Saving sends the stored name back to the card terminal, so the reply shows that the registry
    // addressed this connection.
    QCOMPARE(cards.waitForCommand(51).value("fioLabel").toString(), QStringLiteral("Ахмедова"));
    QCOMPARE(count("SELECT COUNT(*) FROM sudi WHERE sudi_fio = 'Ахмедова' AND sudi_karta = 'A1'"), 1);
    // The panels offer the register's names as soon as it changes.
    QVERIFY(editor()->seatBox(1)->findText("Ахмедова") >= 0);
}

// Takes one panel through refusal, saving, replacing, a change of round, clearing of the
// performances and deletion. The steps build on each other: what one leaves in the database is the
// starting state of the next.
void TestRoundJudges::editingAPanel()
{
    QSqlQuery("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Ким Сергей', '04AA')");
    court = new TestCourt(3);
    court->addAthletes("K", {"A", "B"}, 1);
    RoundJudgesEditor *panels = editor();
    // The category was added after the console was built, so the editor's list has to be read
    // again.
    panels->reloadCategories();
    court->settle();
    QVERIFY(panels->findChild<QComboBox *>("panelCategory")->findText("K") >= 0);
    QCOMPARE(panels->findChild<QTableWidget *>("panelSeats")->rowCount(), 3);

    // No category: nothing to save it for.
    choose("", 1);
    name(1, "Ким Сергей");
    click("btnSavePanel");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Укажите категорию и круг бригады."));

    // One name from the register, one typed; a seat left empty.
    choose("K", 1);
    panels->seatBox(1)->setCurrentIndex(panels->seatBox(1)->findText("Ким Сергей"));
    // Spaces at the ends are dropped and runs inside become one. Seat 3 stays empty and gets no
    // row.
    name(2, "  Ли   Мин ");
    click("btnSavePanel");
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей; 2 Ли Мин"));

    // One judge on two seats is refused; the stored panel stays.
    name(3, "Ким Сергей");
    click("btnSavePanel");
    QCOMPARE(answers->shown.last().text,
             QStringLiteral("Судья «Ким Сергей» указан на двух местах: 1 и 3. Бригада не сохранена."));
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей; 2 Ли Мин"));
    // Saving again replaces the panel: a seat emptied is gone.
    name(3, "");
    name(2, "");
    click("btnSavePanel");
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей"));

    // Each round has its own; choosing the round again shows what is stored.
    choose("K", 2);
    // An empty map shows that the names of round 1 do not linger in the boxes when the round
    // changes.
    QCOMPARE(panels->names(), (QMap<int, QString>{}));
    choose("K", 1);
    QCOMPARE(panels->names(), (QMap<int, QString>{{1, "Ким Сергей"}}));

    // «Очистить» says the panels stay, and they do.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    // The (1) counts the stored panels: K in round 1, as nothing was saved for round 2.
    QVERIFY2(answers->shown.last().text.contains(
                 QStringLiteral("Судейские бригады кругов (1) сохранятся: их удаляют на вкладке «Судьи».")),
             qPrintable(answers->shown.last().text));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей"));

    // Removed only after «Да».
    answers->answers.enqueue(QMessageBox::No);
    click("btnDeletePanel");
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей"));
    answers->answers.enqueue(QMessageBox::Yes);
    click("btnDeletePanel");
    QCOMPARE(panel("K", 1), QString());
    QCOMPARE(panels->names(), (QMap<int, QString>{}));
}

void TestRoundJudges::panelOnSeatsAndProtocol_data()
{
    QTest::addColumn<int>("system");
    QTest::newRow("cut-off") << 1;
    QTest::newRow("side-by-side") << 2;
}

// The seats name the judges the round's panel expects while it runs (a card
// of someone else says so), and its protocol lists the panel.
void TestRoundJudges::panelOnSeatsAndProtocol()
{
    QFETCH(int, system);
    // Looked up early but used late: without pdftotext the seat checks still run, and the test is
    // skipped just before the protocol is read.
    const bool pdf = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    SettingsHelper().directory(folder.path());
    QSqlQuery("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Ким Сергей', '04AA'), ('Пак Мин', '04BB')");
    court = new TestCourt(3, system);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    // The first terminal carries the card of the second judge inserted above, while the panel puts
    // the first one on seat 1. Both the seat's text and the protocol must report this mismatch.
    court->terminals[0]->setCard("04BB");
    if (system == 1) {
        court->addAthletes("K", {"A"}, 1);
    } else {
        court->page()->findChild<QLineEdit *>("catEdit")->setText("K");
        court->page()->findChild<QTextEdit *>("sport1")->setPlainText("A");
        court->page()->findChild<QTextEdit *>("sport2")->setPlainText("B");
        court->click("OK");
    }
    choose("K", 1);
    name(1, "Ким Сергей");
    name(2, "Ли Мин");
    click("btnSavePanel");
    QCOMPARE(panel("K", 1), QStringLiteral("1 Ким Сергей; 2 Ли Мин"));
    // Nothing is expected on the seats before the round runs.
    QCOMPARE(court->panel()->judgeButton(2)->text(), QStringLiteral("Судья 2\npult2"));

    const char *start = "start";
    const char *accept = system == 1 ? "prinat" : "prinat_2";
    court->click(start);
    QTRY_COMPARE(court->panel()->judgeButton(1)->text(),
                 QStringLiteral("Судья 1\npult1 · Пак Мин (бригада: Ким Сергей)"));
    // Seat 2 has no card and shows the panel's name; seat 3 has neither and keeps the plain text.
    QCOMPARE(court->panel()->judgeButton(2)->text(), QStringLiteral("Судья 2\npult2 · Ли Мин"));
    QCOMPARE(court->panel()->judgeButton(3)->text(), QStringLiteral("Судья 3\npult3"));
    // Changed while the round runs: the seats follow at once.
    name(2, "Цой");
    click("btnSavePanel");
    QCOMPARE(court->panel()->judgeButton(2)->text(), QStringLiteral("Судья 2\npult2 · Цой"));
    QTRY_VERIFY(court->button(accept)->isEnabled());
    court->click(accept);
    // A side-by-side round has a second form, the red one, and ends with it; the cut-off round
    // with one athlete has already ended above.
    if (system == 2)
        QVERIFY(runForm(start, accept));

    if (!pdf)
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    const QString path = ProtocolPdf::resultsPath(folder.path(), "K", 1);
    QTRY_VERIFY(QFile::exists(path));
    QProcess process;
    process.start("pdftotext", {path, "-"});
    QVERIFY(process.waitForFinished(30000));
    // simplified() turns the line breaks of pdftotext into single spaces, so the expected texts
    // match across lines. Seat 2 must carry the name saved during the run, not the first one.
    const QString protocol = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    for (const QString &expected :
         {QStringLiteral("Судей: 3. Судейская бригада"),
          QStringLiteral("Судья 1 — Ким Сергей (оценки с карты: Пак Мин) Судья 2 — Цой Судья 3 ")})
        QVERIFY2(protocol.contains(expected), qPrintable(expected + " in: " + protocol));
}

QTEST_MAIN(TestRoundJudges)
#include "tst_roundjudges.moc"
