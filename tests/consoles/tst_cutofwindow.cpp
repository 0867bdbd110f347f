/*
 * Checks the judging console from outside: the tests click its buttons, let simulated terminals
 * send grades, and compare widgets, messages, database rows, web replies and exported files.
 * Around each test init() resets the fixture and cleanup() frees the court, which most tests build
 * through open(). Dialogs are answered from queues in `answers`, so an answer must be queued
 * before the click that opens the dialog. Grades come either from a plan given to the terminals,
 * used by grade() and the perform() without arguments, or from explicit sends, as in the perform()
 * that takes a list.
 */
#include "base/settingshelper.h"
#include "competition/court.h"
#include "competition/performancequeue.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/hapkidowindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/mytablemodel.h"
#include "domain/rankingexport.h"
#include "reports/protocolpdf.h"
#include "screens/ekran_ocen.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "store/correctionrepository.h"
#include "store/database.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

// The cut-off console driven as the secretary drives it, with simulated judge
// terminals over TCP, the real database and the real terminal server.
class TestCutOfWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function and, for the data-driven ones,
    // around each data row.
    void init();
    void cleanup();

    void csvImport_data();
    void csvImport();
    void csvImportReport();
    void csvFileProblems();
    void roundNumberForNewFinishedAndOpenRounds();
    void startWithEmptyQueue();
    void startReadinessAndTheScreen();
    void cancellingOneJudgeDuringTheSecondForm();
    void stopNeedsConfirmation();
    void rankingDuringAPerformanceKeepsItRunning();
    void addingAListDuringAPerformanceKeepsItsRound();
    void pendingTerminalsAndAssignment();
    void terminalsThatLeaveOrAreGone();
    void reseatingSendsTheOldTerminalBackToPending();
    void rejoiningJudgeReopensTheForm();
    void reconfiguringTheCourt_data();
    void reconfiguringTheCourt();
    void databaseOutageIsShownAndActionsRefused();
    void terminalAssignedDuringARunningPerformance_data();
    void terminalAssignedDuringARunningPerformance();
    void reconnection_data();
    void reconnection();
    void disconnectAllAndDisconnection();
    void tablesAreReusedNotPiledUp();
    void clearingAllPerformancesIsConfirmed();
    void tablesUpdatedInPlaceMatchAFullReload();
    void categoriesAndScoreAfterEveryAthlete();
    void acceptanceIsAllOrNothing();
    void categoryTypedWithStraySpaces();
    void windowStaysThroughAnOutage();
    void deductionsWithReasons();
    void correctingAnAcceptedGrade();
    void correctionAndTheNextRound();
    void correctedTwoFormsRankLikeAnAcceptance();
    void athletesLeaveTheRound();
    void fullTieOnTheCutIsRematched();
    void hapkidoDay();
    void seatingMovesNothing();
    void athleteDetailsAndMedals();

private:
    // Gives every judge terminal the same grade plan.
    void grade(int accuracy, int presentation);
    // Starts the head of the queue and accepts it once every judge has graded.
    bool perform();
    QString protocolText(const QString &category, int round);
    QJsonObject api(const QString &path);
    TestCourt *open(int judges);
    static int count(const QString &sql);
    QString text(const char *name) const;
    // Starts the next performance, each judge n sends grades[n - 1] (tenths)
    // from its terminal, and «Принять» is pressed.
    void perform(const QList<QPair<int, int>> &grades);
    // Shows the category's rankings on the «Категория» tab, as a click does.
    void showCategory(const QString &category);
    // «Исправить результат…» for the row of `athlete` in the round on show; the
    // dialog is answered by `fill` (its return value is the dialog's result).
    void correct(const QString &athlete, const std::function<int(QDialog &)> &fill);

    TestSupport::Fixture fixture;
    // Replaced by init() for each test. `shown` collects the messages, while `answers`, `files`
    // and `dialogRuns` are queues for confirmations, file choosers and whole dialogs.
    ScriptedDialogs *answers = nullptr;
    // Shared by the tests of this class and removed with the object, so files written by one test
    // are still there for the next.
    QTemporaryDir files;
    // Owned here and deleted in cleanup().
    TestCourt *court = nullptr;
};

void TestCutOfWindow::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestCutOfWindow::init()
{
    answers = fixture.reset();
}

// A failing QVERIFY leaves the test function at once, so the court is freed here and not at the
// end of each test. It goes before fixture.close() because its objects still use the database.
void TestCutOfWindow::cleanup()
{
    delete court;
    court = nullptr;
    fixture.close();
    answers = nullptr;
}

// Stores the court in the member before returning it. A second call in one test would overwrite
// the pointer and leave the first court without an owner.
TestCourt *TestCutOfWindow::open(int judges)
{
    court = new TestCourt(judges);
    return court;
}

// Gives the first column of the first row as an integer. A query that fails or finds no row gives
// -1, so it cannot pass for a count of zero; an SQL NULL does read as 0.
int TestCutOfWindow::count(const QString &sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

// Looks for a QLineEdit first and a QTextEdit second. With neither it gives a null string, which
// compares equal to an empty one, so the name has to match the form.
QString TestCutOfWindow::text(const char *name) const
{
    if (auto *edit = court->console->findChild<QLineEdit *>(name))
        return edit->text();
    if (auto *edit = court->console->findChild<QTextEdit *>(name))
        return edit->toPlainText();
    return QString();
}

void TestCutOfWindow::csvImport_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("forms");
    // Positions in the two form lists, one less than the number in the file; -1 means nothing is
    // selected.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    // The forms "2,7" become positions 1 and 6. The line without a name drops out, the one without
    // a club stays, and the spaces around the last name are cut: three athletes from four lines.
    QTest::newRow("two forms, skipped rows, Cyrillic")
        << QByteArray("Девочки 10-11;;\r\nномер;фио;клуб;пхумсе\r\n"
                      "1;Иванова Анна;Сокол;2,7\r\n2;Петрова;;\r\n3;;Сокол;\r\n4; О'Нил Кейт ;Тигр;\r\n")
        << "Девочки 10-11"
        << "Иванова Анна\nПетрова\nО'Нил Кейт" << 2 << 1 << 6;
    // An empty category field leaves the one already on the page. The first data line has no name,
    // so the form comes from the second: 4 in the file, position 3 in the list.
    QTest::newRow("one form, first data line skipped") << QByteArray(";x\nheader\n1;;;\n2;Ким;клуб;4\n") << "Прежняя"
                                                       << "Ким" << 1 << 3 << -1;
    QTest::newRow("Windows-1251, as spreadsheets save it")
        << QByteArray("\xC4\xE5\xF2\xE8 8-9 \xEB\xE5\xF2;;\n\xB9;\xD4\xC8\xCE;\xCA\xEB\xF3\xE1\n"
                      "1;\xCA\xE8\xEC \xC0\xED\xED\xE0;\xD1\xEE\xEA\xEE\xEB;3\n")
        << "Дети 8-9 лет"
        << "Ким Анна" << 1 << 2 << -1;
    // The mark at the start must not become part of the category name.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBFДети;;\nh\n1;Ли;клуб;\n") << "Дети"
                                                  << "Ли" << 1 << -1 << -1;
    // A file without athletes is still read: the category is taken over, the list stays empty and
    // one form is selected.
    QTest::newRow("category line only") << QByteArray("Юниоры;;\n") << "Юниоры"
                                        << "" << 1 << -1 << -1;
    QTest::newRow("two lines only") << QByteArray("Юниоры;;\nheader\n") << "Юниоры"
                                    << "" << 1 << -1 << -1;
}

void TestCutOfWindow::csvImport()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, category);
    QFETCH(QString, names);
    QFETCH(int, forms);
    QFETCH(int, first);
    QFETCH(int, second);

    open(3);
    // A category typed earlier shows whether the file replaces it or, with an empty first field,
    // leaves it alone.
    court->console->findChild<QLineEdit *>("catEdit")->setText("Прежняя");
    const QString path = files.filePath("athletes.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    answers->files.enqueue(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Выбран файл: "));
    court->click("btnLoadCSV");
    QCOMPARE(answers->shown.first().title, QStringLiteral("Выберите CSV файл"));
    QCOMPARE(text("catEdit"), category);
    QCOMPARE(text("perfomanceText"), names);
    QCOMPARE(court->console->findChild<QRadioButton *>("phum2")->isChecked(), forms == 2);
    // isHidden() tells what was set on the widget itself. isVisible() would be false for both
    // cases here, as the window has not been shown.
    QCOMPARE(!court->console->findChild<QComboBox *>("comboBoxSecond")->isHidden(), forms == 2);
    QCOMPARE(court->console->findChild<QComboBox *>("comboBoxFirst")->currentIndex(), first);
    if (forms == 2)
        QCOMPARE(court->console->findChild<QComboBox *>("comboBoxSecond")->currentIndex(), second);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0); // reading writes nothing
    // The names are joined by line breaks, so three names hold two breaks and 2 + 1 gives the
    // count; an empty text has to be counted as 0 separately.
    QVERIFY(answers->shown.last().text.startsWith(
        QStringLiteral("Прочитано спортсменов: %1.").arg(names.isEmpty() ? 0 : names.count('\n') + 1)));
}

void TestCutOfWindow::csvImportReport()
{
    open(3);
    // A comma-separated file is refused and the page stays as it was.
    court->console->findChild<QLineEdit *>("catEdit")->setText("Прежняя");
    // Marker text: if it survives, the refused file has not touched the page.
    court->console->findChild<QTextEdit *>("perfomanceText")->setPlainText("old");
    const QString commas = files.filePath("commas.csv");
    QFile file(commas);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Дети 8-9 лет,,\nномер,фио,клуб\n1,Ким,Сокол\n");
    file.close();
    // Goes straight to the reading step, without the file chooser.
    court->console->processCSVFile(commas);
    court->settle();
    QCOMPARE(answers->shown.last().kind, QStringLiteral("warning"));
    QVERIFY(answers->shown.last().text.startsWith(QStringLiteral("В файле нет полей, разделённых «;»")));
    QCOMPARE(text("catEdit"), QStringLiteral("Прежняя"));
    QCOMPARE(text("perfomanceText"), QStringLiteral("old"));

    // Skipped lines and athletes without a club are named with their line numbers.
    const QString mixed = files.filePath("mixed.csv");
    QFile second(mixed);
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write("K;;\nh\n1;A;c\n2;;c\n\n3;B;\n");
    second.close();
    court->console->processCSVFile(mixed);
    court->settle();
    QCOMPARE(answers->shown.last().text,
             QStringLiteral("Прочитано спортсменов: 2.\n\nстрока 4: нет имени спортсмена, строка пропущена\n"
                            "строка 6: клуб не указан (B добавлен)"));
    QCOMPARE(text("perfomanceText"), QStringLiteral("A\nB"));
}

void TestCutOfWindow::csvFileProblems()
{
    open(3);
    court->console->findChild<QTextEdit *>("perfomanceText")->setPlainText("old");
    court->console->processCSVFile(files.filePath("missing.csv"));
    court->settle();
    const QString empty = files.filePath("empty.csv");
    // Opening the temporary QFile creates an empty file, and its destructor closes it at the end
    // of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    court->console->processCSVFile(empty);
    court->settle();
    QTest::ignoreMessage(QtWarningMsg, "Файл не выбран.");
    // No file name was queued, which the scripted chooser treats as a cancel.
    court->click("btnLoadCSV"); // the chooser is cancelled
    QCOMPARE(answers->shown[0].kind, QStringLiteral("critical"));
    QCOMPARE(answers->shown[0].text, QStringLiteral("Файл не существует!"));
    QCOMPARE(answers->shown[1].kind, QStringLiteral("warning"));
    QCOMPARE(answers->shown[1].text, QStringLiteral("Файл пуст!"));
    // The third entry is the file chooser itself, so cancelling it brought no message of its own.
    QCOMPARE(answers->shown.size(), 3);
    QCOMPARE(text("perfomanceText"), QStringLiteral("old")); // nothing read, nothing changed
}

void TestCutOfWindow::roundNumberForNewFinishedAndOpenRounds()
{
    open(3);
    court->addAthletes("Кадеты", {"A", "B"}, 1);
    QCOMPARE(answers->shown.last().text, QStringLiteral("Выступление(я) добавлены!"));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 1"), 2);

    // Round 1 still open: more athletes join it.
    court->addAthletes("Кадеты", {"C"}, 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 1"), 3);

    // Round 1 finished: the next list is round 2.
    QSqlQuery("UPDATE vistuplenie SET vistuplenie_zaversheno = 1");
    court->addAthletes("Кадеты", {"A", "C"}, 2, 3, 5);
    // Two athletes with two forms each make four rows; the two that show the second form carry
    // form 5.
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2"), 4);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2 AND "
                   "vistuplenie_pokaz = 2 AND phumse_idphumse = 5"),
             2);

    // Empty category or list: refused with a message.
    answers->clear();
    court->addAthletes("  ", {"X"}, 1);
    court->addAthletes("Кадеты", {}, 1);
    QCOMPARE(answers->texts(), (QStringList{"Категория пустая!", "Категория пустая!"}));
}

void TestCutOfWindow::startWithEmptyQueue()
{
    open(3);
    // The spy proves that no start message went out, which the button states alone would not show.
    QSignalSpy started(court->core->performanceRun(), &ZAVO::PerformanceRun::startMessage);
    court->click("start");
    QCOMPARE(started.count(), 0);
    QCOMPARE(answers->shown.last().text, QStringLiteral("Очередь пуста: добавьте выступления на вкладке «Настройки»."));
    QVERIFY(court->button("start")->isEnabled());
    QVERIFY(!court->button("stopBtn")->isEnabled());
}

void TestCutOfWindow::startReadinessAndTheScreen()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("Дети 8-9 \"А\"", {"O'Neil"}, 1, 2);
    court->click("start");
    QVERIFY(!court->button("start")->isEnabled());

    // Each terminal is checked for the same start message, since judges see the name and the form
    // on their own device.
    for (TerminalClient *t : court->terminals) {
        const QJsonObject start = t->waitForCommand(1);
        QCOMPARE(start.value("sportsmen").toString(), QStringLiteral("O'Neil"));
        QCOMPARE(start.value("countJudges").toInt(), 3);
        QCOMPARE(start.value("countAthlethe").toInt(), 1);
        QCOMPARE(start.value("testClick").toInt(), 0);
        QCOMPARE(start.value("phumse").toString(), QStringLiteral("1: Тхэгук Сам Джан"));
    }
    // The screen shows the performance.
    QCOMPARE(court->console->scoreScreen()->findChild<QLabel *>("sportek")->text(), QStringLiteral("O'Neil"));
    // Every judge joins by itself; when all are ready, command 2 goes out.
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(2).isEmpty());
    // The field can't be typed into, and it stays disabled until judge 3's grade arrives.
    QVERIFY(court->console->gradeEdit(0, 3)->isReadOnly());
    QVERIFY(!court->console->gradeEdit(0, 3)->isEnabled()); // red until the grade arrives
}

void TestCutOfWindow::cancellingOneJudgeDuringTheSecondForm()
{
    open(3);
    // With a fixed plan the terminals send 4.0 and 6.0 by themselves once a performance is open,
    // so the test just waits for «Принять».
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("K", {"Ким"}, 2, 0, 8);
    court->click("start");
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    court->click("prinat");
    court->click("start"); // the second form
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    QCOMPARE(court->console->gradeEdit(2, 3)->text(), QStringLiteral("4.0"));

    // The cancel message must name the second form's id, not that of the form already accepted.
    const int form2 = court->console->performance().idvist;
    QSignalSpy cancelled(court->core->performanceRun(), &ZAVO::PerformanceRun::cancelMessage);
    QTest::mouseClick(court->console->deleteButton(3), Qt::LeftButton);
    QVERIFY(court->settle());
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(cancelled.at(0).at(0).toJsonObject(),
             (QJsonObject{{"command", 5}, {"idvitup", form2}, {"delNomerSud", 3}}));
    // Rows 2 and 3 are accuracy and presentation of the second form. Judge 3's two fields go back
    // to 0.0, while the first form and the other judges keep their grades.
    QCOMPARE(court->console->gradeEdit(2, 3)->text(), QStringLiteral("0.0"));
    QCOMPARE(court->console->gradeEdit(3, 3)->text(), QStringLiteral("0.0"));
    QCOMPARE(court->console->gradeEdit(0, 3)->text(), QStringLiteral("4.0")); // form 1 untouched
    QCOMPARE(court->console->gradeEdit(1, 3)->text(), QStringLiteral("6.0"));
    QCOMPARE(court->console->gradeEdit(2, 2)->text(), QStringLiteral("4.0"));
    // Three judges had graded; one row is gone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(form2)), 2);
    QVERIFY(!court->button("prinat")->isEnabled()); // incomplete again
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(5).isEmpty());
}

void TestCutOfWindow::stopNeedsConfirmation()
{
    open(1);
    court->addAthletes("K", {"A"}, 1);
    answers->answers.enqueue(QMessageBox::Yes); // no judge seated: start all the same
    court->click("start");
    // Taken while the performance runs, to be compared with the id in the stop message.
    const int id = court->console->performance().idvist;
    QSignalSpy stopped(court->core->performanceRun(), &ZAVO::PerformanceRun::stopMessage);

    // Declined first: no message goes to the terminals and the row stays active. The same click
    // with «Yes» then sends command 4 and clears the active mark.
    answers->answers.enqueue(QMessageBox::No);
    court->click("stopBtn");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Вы уверены, что хотите остановить выступление?"));
    QCOMPARE(stopped.count(), 0);
    QVERIFY(!court->button("start")->isEnabled());
    QCOMPARE(count("SELECT vistuplenie_activno FROM vistuplenie"), 1);

    answers->answers.enqueue(QMessageBox::Yes);
    court->click("stopBtn");
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toJsonObject(), (QJsonObject{{"command", 4}, {"idvitup", id}}));
    QVERIFY(court->button("start")->isEnabled());
    QCOMPARE(count("SELECT vistuplenie_activno FROM vistuplenie"), 0);
}

void TestCutOfWindow::rankingDuringAPerformanceKeepsItRunning()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A", "B"}, 1);
    court->click("start");
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(2).isEmpty());
    const int id = court->console->performance().idvist;

    // «Ранг» is still enabled from the previous category's last athlete.
    court->button("range")->setEnabled(true);
    court->click("range");
    QVERIFY(!court->button("start")->isEnabled());
    QVERIFY(court->button("stopBtn")->isEnabled());

    // The terminals can still grade under the same id after the ranking was shown, and the single
    // row in rang proves that the acceptance went through.
    for (TerminalClient *t : court->terminals)
        t->sendGrade(id, 40, 60);
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    QCOMPARE(court->console->gradeEdit(0, 3)->text(), QStringLiteral("4.0"));
    court->click("prinat");
    QCOMPARE(count("SELECT COUNT(*) FROM rang"), 1);
    QVERIFY(court->button("start")->isEnabled());
}

void TestCutOfWindow::addingAListDuringAPerformanceKeepsItsRound()
{
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("K", {"A"}, 1);
    court->click("start");
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    court->click("prinat");
    // Round 2 of K starts; meanwhile the secretary types the next category's list.
    court->addAthletes("K", {"A"}, 1);
    court->click("start");
    QCOMPARE(court->console->performance().krugNomer, 2);
    // L starts at round 1 while K's second round is running. The row accepted afterwards must
    // carry K's round 2; if the console took the number from the newest list, it would be 1.
    court->addAthletes("L", {"X", "Y"}, 1);
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    court->click("prinat");
    QCOMPARE(count("SELECT COUNT(*) FROM rang WHERE rang_category = 'K' AND rang_tekKrug = 2"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_kategoria = 'L' AND "
                   "vistuplenie_krugNomer = 1"),
             2);
}

void TestCutOfWindow::pendingTerminalsAndAssignment()
{
    open(3);
    QComboBox *pending = court->console->pendingCombo();
    // The window is not on screen, so visibility is asked relative to the console: whether the
    // list would be seen if the console were.
    QVERIFY(!pending->isVisibleTo(court->console));
    TerminalClient *first = court->connectJudge("pult-a");
    TerminalClient *second = court->connectJudge("pult-b");
    QVERIFY(first && second);
    QCOMPARE(pending->count(), 2);
    QVERIFY(pending->isVisibleTo(court->console));
    QCOMPARE(court->console->judgeButton(3)->text(), QStringLiteral("Судья 3\nсвободно"));

    // The later arrival is seated first, which shows that the choice in the list counts and not
    // the order of connection.
    QVERIFY(court->assign(second, 3));
    QCOMPARE(pending->count(), 1);
    QCOMPARE(pending->itemText(0), QStringLiteral("pult-a"));
    QCOMPARE(court->console->judgeButton(3)->text(), QStringLiteral("Судья 3\npult-b"));
    // A taken seat is disabled and carries click = 1, so a stray click cannot replace its judge.
    QVERIFY(!court->console->judgeButton(3)->isEnabled());
    QCOMPARE(court->console->judgeButton(3)->property("click").toInt(), 1);
    // Two columns packed into one number: judge 3 on court 1 gives 3 * 10 + 1 = 31.
    QCOMPARE(count("SELECT device_sudNum * 10 + device_courtNum FROM device WHERE device_name = 'pult-b'"), 31);
    QVERIFY(first->received().isEmpty()); // the assignment goes to its terminal only

    // The same terminal announcing itself again is listed once.
    first->announceJudge();
    // There is no event to wait for when nothing should change, so the test allows a fixed moment
    // for the repeated announcement to arrive.
    QTest::qWait(100);
    QCOMPARE(pending->count(), 1);

    QVERIFY(court->assign(first, 1));
    QVERIFY(!pending->isVisibleTo(court->console)); // the last one hides the list

    // A click with nothing pending only resets the button.
    court->console->slotShortcutCtrlJ();
    QTest::mouseClick(court->console->judgeButton(2), Qt::LeftButton);
    court->settle();
    QCOMPARE(court->console->judgeButton(2)->text(), QStringLiteral("Судья 2\nсвободно"));
}

void TestCutOfWindow::terminalsThatLeaveOrAreGone()
{
    open(3);
    TerminalClient *a = court->connectJudge("pult-a");
    QVERIFY(court->connectJudge("pult-b"));
    QComboBox *pending = court->console->pendingCombo();
    QCOMPARE(pending->count(), 2);
    a->disconnectFromServer();
    // The departure reaches the console later than the call, hence the retrying comparison.
    QTRY_COMPARE(pending->count(), 1);
    QCOMPARE(pending->itemText(0), QStringLiteral("pult-b"));

    // Its registration no longer names its connection: nothing is bound to a stranger.
    QSqlQuery(QStringLiteral("UPDATE device SET device_socketConn = -1 WHERE device_name = 'pult-b'"));
    pending->setCurrentIndex(0);
    QTest::mouseClick(court->console->judgeButton(1), Qt::LeftButton);
    court->settle();
    QCOMPARE(answers->shown.last().text, QStringLiteral("Пульт «pult-b» больше не подключён: выберите другой пульт."));
    // The refused seat stays free, the entry leaves the list and no device row has a judge number:
    // nothing is half assigned.
    QCOMPARE(court->console->judgeButton(1)->property("click").toInt(), 0);
    QCOMPARE(pending->count(), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum <> 0"), 0);
}

void TestCutOfWindow::reseatingSendsTheOldTerminalBackToPending()
{
    open(3);
    TerminalClient *a = court->connectJudge("pult-a");
    QVERIFY(court->assign(a, 1));
    TerminalClient *spare = court->connectJudge("spare");
    // The operator frees button 1 (Ctrl+J, click) and gives judge 1 to the spare terminal.
    court->console->slotShortcutCtrlJ();
    QTest::mouseClick(court->console->judgeButton(1), Qt::LeftButton);
    court->settle();
    QVERIFY(court->assign(spare, 1));
    QComboBox *pending = court->console->pendingCombo();
    QCOMPARE(pending->count(), 1);
    QCOMPARE(pending->itemText(0), QStringLiteral("pult-a"));
    // One row for judge 1 in total and one under the name of the spare: the old terminal's number
    // was removed, not doubled.
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum = 1"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum = 1 AND device_name = 'spare'"), 1);
    // And pult-a can be seated again, on another number.
    QVERIFY(court->assign(a, 2));
}

void TestCutOfWindow::rejoiningJudgeReopensTheForm()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A"}, 1);
    court->click("start");
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(2).isEmpty());
    // The grades below are sent under this id, the one the terminals were told at the start.
    const int id = court->console->performance().idvist;
    for (TerminalClient *t : court->terminals)
        t->sendGrade(id, 40, 60);
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));

    court->terminals[1]->join(id); // judge 2 joins again: its grade goes
    QVERIFY(TestCourt::waitUntil([&] { return !court->button("prinat")->isEnabled(); }));
    QCOMPARE(count("SELECT COUNT(*) FROM ocenki"), 2);
    // A new grade completes the form again. It differs from the first, so the sum checked at the
    // end shows which of the two was stored.
    court->terminals[1]->sendGrade(id, 45, 65);
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    court->click("prinat");
    QCOMPARE(count("SELECT rang_sumobsh FROM rang"), 310); // 40+45+40 + 60+65+60
}

void TestCutOfWindow::reconfiguringTheCourt_data()
{
    QTest::addColumn<QString>("courtButton");
    QTest::addColumn<bool>("seatsKept");
    QTest::newRow("the same court") << "kort1" << true;
    QTest::newRow("another court") << "kort2" << false;
}

// Sets the court up again while its three terminals stay connected, and follows what becomes of
// their seats.
void TestCutOfWindow::reconfiguringTheCourt()
{
    QFETCH(QString, courtButton);
    QFETCH(bool, seatsKept);
    open(3);
    QVERIFY(court->seatJudges());
    answers->answers.enqueue(QMessageBox::Yes); // terminals are connected: Ctrl+S asks first
    court->window->slotShortcutCtrlS();
    court->settle();
    QVERIFY(answers->shown.last().text.startsWith(QStringLiteral("Остановить работу корта")));
    // The radio buttons repeat the whole set-up; apart from the court number it is the one the
    // court already had.
    for (const QString &radio :
         {QStringLiteral("rBtnTaekwondo"), courtButton, QStringLiteral("sys_of_cut"), QStringLiteral("sud3")})
        court->window->findChild<QRadioButton *>(radio)->setChecked(true);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^ServerTCP: terminals on port \\d+$"));
    QTest::mouseClick(court->window->findChild<QPushButton *>("send"), Qt::LeftButton);
    court->settle();
    // Sending the set-up gives the window a new console, so the pointer is fetched again before
    // anything on it is read.
    court->console = qobject_cast<CutOfWindow *>(court->window->console());
    QVERIFY(court->console);
    for (int n = 1; n <= 3; ++n)
        QTRY_COMPARE(court->console->judgeButton(n)->property("click").toInt(), seatsKept ? 1 : 0);
    // On the same court the three seats return. On another one the terminals all wait in the list,
    // and no device row has a judge number.
    QCOMPARE(court->console->pendingCombo()->count(), seatsKept ? 0 : 3);
    QCOMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum <> 0"), seatsKept ? 3 : 0);
}

void TestCutOfWindow::databaseOutageIsShownAndActionsRefused()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A"}, 1);
    // Losing the server produces warnings that are expected here; the default rules come back once
    // the connection does.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QVERIFY(TestSupport::runDbControl("stop"));
    // Starts the server again even when a check below returns early, since the tests that follow
    // need it.
    const QScopeGuard restart([] { TestSupport::runDbControl("start"); });
    court->click("start");
    QCOMPARE(answers->shown.last().text,
             QStringLiteral("Нет связи с базой данных: действие не выполнено. Проверьте сервер MySQL."));
    // A refused start must leave the button usable, so that the same click works after the server
    // returns.
    QVERIFY(court->button("start")->isEnabled());
    QPushButton *indicator = court->window->findChild<QPushButton *>("btnMySQL");
    // The indicator changes some time after the server stops, so the colour is polled for up to
    // ten seconds, and again after the restart.
    QTRY_VERIFY_WITH_TIMEOUT(indicator->styleSheet().contains("red"), 10000);
    QVERIFY(TestSupport::runDbControl("start"));
    QTRY_VERIFY_WITH_TIMEOUT(indicator->styleSheet().contains("green"), 10000);
    QLoggingCategory::setFilterRules(QString());
    court->click("start");
    QVERIFY(!court->button("start")->isEnabled());
}

void TestCutOfWindow::terminalAssignedDuringARunningPerformance_data()
{
    // Whether the judge table already counts everybody as ready decides which command the late
    // terminal gets: 1 while someone is missing, 7 when nobody is.
    QTest::addColumn<bool>("othersReady");
    QTest::addColumn<int>("command");
    QTest::newRow("judges still missing: a start") << false << 1;
    QTest::newRow("every judge ready: a join") << true << 7;
}

void TestCutOfWindow::terminalAssignedDuringARunningPerformance()
{
    QFETCH(bool, othersReady);
    QFETCH(int, command);
    open(2);
    TerminalClient *one = court->connectJudge("pult1", TestCourt::fixed(50, 50));
    QVERIFY(court->assign(one, 1));
    court->addAthletes("K", {"A"}, 1);
    answers->answers.enqueue(QMessageBox::Yes); // one of two judges: start all the same
    court->click("start");
    QCOMPARE(answers->shown.last().text,
             QStringLiteral("Назначено пультов: 1 из 2. Начать выступление без всех судей?"));
    const int id = court->console->performance().idvist;
    // Judge 1's readiness has to be stored before the case is set up; otherwise the second row
    // could come first.
    QTRY_COMPARE(count("SELECT COUNT(*) FROM sudgotov"), 1);
    if (othersReady)
        QSqlQuery(QStringLiteral("INSERT INTO sudgotov VALUES (%1, 2)").arg(id));

    TerminalClient *late = court->connectJudge("pult2", TestCourt::fixed(50, 50));
    // Counted before the seating, so that the wait looks at messages sent because of it.
    const int before = late->received().size();
    QVERIFY(court->assign(late, 2));
    const QJsonObject join = late->waitForCommand(command, 5000, before);
    QCOMPARE(join.value("idvist").toInt(), id);
    QCOMPARE(join.value("nomersud").toInt(), 2);
    QVERIFY(join.contains("socket"));
    if (command == 7) {
        QVERIFY(!court->console->judgeButton(1)->isEnabled());
        // A short wait is enough for a message that should not come; the terminal already seated
        // must not be asked to join again.
        QVERIFY(one->waitForCommand(7, 300).isEmpty()); // to that terminal alone
    }
    // Either way the late judge grades and the form completes.
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    QCOMPARE(court->console->gradeEdit(0, 2)->text(), QStringLiteral("5.0"));
}

void TestCutOfWindow::reconnection_data()
{
    QTest::addColumn<bool>("duringPerformance");
    QTest::newRow("idle") << false;
    QTest::newRow("while a performance runs") << true;
}

void TestCutOfWindow::reconnection()
{
    QFETCH(bool, duringPerformance);
    open(2);
    QVERIFY(court->seatJudges(TestCourt::fixed(45, 55)));
    TerminalClient *second = court->terminals[1];
    if (duringPerformance) {
        court->addAthletes("K", {"A"}, 1);
        court->click("start");
        // Command 2 means both judges have joined, so the connection is cut in the middle of a
        // performance and not during its start.
        QVERIFY(!court->terminals[0]->waitForCommand(2).isEmpty());
    }
    second->disconnectFromServer();
    QTRY_COMPARE(court->console->judgeButton(2)->text(), QStringLiteral("Судья 2\nсвободно"));
    QCOMPARE(court->console->judgeButton(2)->styleSheet(), QStringLiteral("background-color:red"));
    // The freed button can be clicked again, which lets the secretary seat another terminal if
    // this one stays away.
    QVERIFY(court->console->judgeButton(2)->isEnabled());

    // With the old messages gone, what is found below was sent after the reconnection.
    second->clearReceived();
    QVERIFY(second->connectToServer("127.0.0.1", court->server->serverPort()));
    second->announceReconnect(2);
    QTRY_COMPARE(court->console->judgeButton(2)->styleSheet(), QStringLiteral("background-color:green"));
    QCOMPARE(court->console->judgeButton(2)->text(), QStringLiteral("Судья 2\npult2"));
    QVERIFY(!court->console->pendingCombo()->isVisibleTo(court->console));
    // Idle, the terminal is told its number by command 0, and there is no performance to join, so
    // the test ends here.
    if (!duringPerformance) {
        QCOMPARE(second->waitForCommand(0).value("nomersud").toInt(), 2);
        return;
    }
    // While a performance runs only the join is sent, and the judge's grade still counts.
    const QJsonObject join = second->waitFor([](const QJsonObject &m) {
        // Both are invitations to the running performance, and the test accepts either.
        const int c = m.value("command").toInt();
        return c == 1 || c == 7;
    });
    QVERIFY(!join.isEmpty());
    QVERIFY(second->waitForCommand(0, 200).isEmpty());
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    // Row 1 is the first form's presentation: the plan's 55 shows as 5.5.
    QCOMPARE(court->console->gradeEdit(1, 2)->text(), QStringLiteral("5.5"));
}

void TestCutOfWindow::disconnectAllAndDisconnection()
{
    open(2);
    QVERIFY(court->seatJudges());
    // Declined first: the terminals must not receive command 900, and 200 ms are allowed to be
    // sure.
    answers->answers.enqueue(QMessageBox::No);
    court->click("exitBtn");
    QVERIFY(court->terminals[0]->waitForCommand(900, 200).isEmpty());

    answers->answers.enqueue(QMessageBox::Yes);
    court->click("exitBtn");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Вы уверены, что хотите отключить пульты?"));
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(900).isEmpty());
    QCOMPARE(court->console->judgeButton(1)->text(), QStringLiteral("Судья 1\nсвободно"));
    QTRY_VERIFY(court->server->connectionIds().isEmpty()); // they obeyed and left
    // The seats are cleared in the database after the connections close, so this is polled as
    // well.
    QTRY_COMPARE(count("SELECT COUNT(*) FROM device WHERE device_sudNum <> 0"), 0);
}

void TestCutOfWindow::tablesAreReusedNotPiledUp()
{
    open(1);
    court->addAthletes("K", {"A", "B", "C"}, 1);
    // Other parts of the window may hold this model, so the test keeps its address and expects the
    // same object after the updates.
    QAbstractItemModel *model = court->console->activeTable()->model();
    QCOMPARE(model->rowCount(), 3);
    // Counts the models below the console; a refresh that made a new one and kept the old would
    // raise the number even if the view looked right.
    const int before = court->console->findChildren<QAbstractItemModel *>().size();
    for (int i = 0; i < 5; ++i)
        court->click("upd");
    answers->answers.enqueue(QMessageBox::Yes); // no judge seated: start all the same
    court->click("start");
    QCOMPARE(court->console->activeTable()->model(), model);
    QCOMPARE(court->console->findChildren<QAbstractItemModel *>().size(), before);
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("1")); // running
}

void TestCutOfWindow::clearingAllPerformancesIsConfirmed()
{
    open(1);
    // Two athletes with two forms are four rows, the number the question must name.
    court->addAthletes("K", {"A", "B"}, 2);
    answers->answers.enqueue(QMessageBox::No);
    court->click("delPerfomance");
    QCOMPARE(answers->shown.last().kind, QStringLiteral("confirm"));
    QVERIFY(answers->shown.last().text.contains(QStringLiteral("(4)")));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 4);
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);
    QCOMPARE(court->console->allTable()->model()->rowCount(), 0);
}

void TestCutOfWindow::categoriesAndScoreAfterEveryAthlete()
{
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    // A second athlete keeps the round open after the first acceptance, which is the state the
    // category list is checked in.
    court->addAthletes("K", {"A", "B"}, 1);
    court->click("start");
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    // The form score is there before «Принять».
    QCOMPARE(text("total1"), QStringLiteral("10.000"));
    court->click("prinat");
    // Mid-round, the category can already be ranked and exported.
    auto *categories = court->console->findChild<QTableWidget *>("tableCategory");
    QCOMPARE(categories->rowCount(), 1);
    QCOMPARE(categories->item(0, 0)->text(), QStringLiteral("K"));
}

// The ranking row cannot be written (here a trigger refuses it, as a locked
// table would time out): nothing is marked, the secretary is told, and
// «Принято» works once the database takes it.
void TestCutOfWindow::acceptanceIsAllOrNothing()
{
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("K", {"A"}, 1);
    court->click("start");
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    const int id = court->console->performance().idvist;
    // A trigger makes this one write fail while the server works on, so the other writes of the
    // acceptance could succeed and would show up below.
    QVERIFY(QSqlQuery().exec("CREATE TRIGGER refuse_rang BEFORE INSERT ON rang FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rang is locked'"));
    // The trigger lives in the database and not in this test, so it is dropped even if a check
    // fails. IF EXISTS lets the guard run after the explicit drop further down.
    const auto dropTrigger = qScopeGuard([] { QSqlQuery().exec("DROP TRIGGER IF EXISTS refuse_rang"); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("insertRange failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("performance \\d+ not accepted"));
    court->click("prinat");
    QCOMPARE(answers->shown.last().kind, QStringLiteral("warning"));
    QVERIFY(answers->shown.last().text.contains(QStringLiteral("не принято")));
    // The performance is still active and unfinished, there is no ranking row and the button is
    // still enabled: the state from before the click, from which it can be repeated.
    QCOMPARE(count(QStringLiteral("SELECT vistuplenie_zaversheno FROM vistuplenie WHERE idvistuplenie = %1").arg(id)),
             0);
    QCOMPARE(count(QStringLiteral("SELECT vistuplenie_activno FROM vistuplenie WHERE idvistuplenie = %1").arg(id)), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM rang"), 0);
    QVERIFY(court->button("prinat")->isEnabled());

    QSqlQuery().exec("DROP TRIGGER refuse_rang");
    court->click("prinat");
    QCOMPARE(count(QStringLiteral("SELECT vistuplenie_zaversheno FROM vistuplenie WHERE idvistuplenie = %1").arg(id)),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM rang"), 1);
    QVERIFY(!court->button("prinat")->isEnabled());
}

// A category typed with a trailing or a double space is the same category
// (and the same address on the results page).
void TestCutOfWindow::categoryTypedWithStraySpaces()
{
    open(1);
    // Leading and trailing spaces are cut and the run inside shrinks to one, so both lists land in
    // «Кадеты 12-14» and in the same round.
    court->addAthletes("  Кадеты   12-14 ", {"A"}, 1);
    court->addAthletes("Кадеты 12-14", {"B"}, 1);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_kategoria = 'Кадеты 12-14'"), 2);
    QCOMPARE(count("SELECT COUNT(DISTINCT vistuplenie_krugNomer) FROM vistuplenie"), 1);
}

void TestCutOfWindow::tablesUpdatedInPlaceMatchAFullReload()
{
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("K", {"A", "B", "C"}, 2, 1, 4);
    // The columns in the order the console shows them; the fresh model has to use the same order
    // for the cells to line up.
    const QList<int> columns{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9};
    // Loads a second model from the database and compares it with the one on show, first by row
    // count and then cell by cell. The flag picks the waiting performances or the full list.
    auto same = [&](QAbstractItemModel *shown, bool active) {
        MyTableModel fresh;
        PerformanceQueue queue;
        fresh.load(active ? queue.waiting(0) : queue.everything(0), columns, active);
        if (shown->rowCount() != fresh.rowCount())
            return false;
        for (int r = 0; r < fresh.rowCount(); ++r) {
            for (int c = 0; c < fresh.columnCount(); ++c) {
                if (shown->index(r, c).data() != fresh.index(r, c).data())
                    return false;
            }
        }
        return true;
    };
    // Run after each kind of change: a start, an acceptance and a stop. These are the moments when
    // the console edits its tables in place.
    auto check = [&] {
        return same(court->console->activeTable()->model(), true) && same(court->console->allTable()->model(), false);
    };
    court->click("start");
    QVERIFY(check());
    QVERIFY(TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }));
    court->click("prinat");
    QVERIFY(check());
    court->click("start");
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("stopBtn");
    QVERIFY(check());
    // Three athletes with two forms made six rows. One was accepted; the stopped one goes back to
    // waiting, which leaves five.
    QCOMPARE(court->console->activeTable()->model()->rowCount(), 5);
}

// The database server paused 40 s mid-form, and the secretary working
// meanwhile: the window answers input and repaints within 100 ms throughout
// (the court waits for the server on its own thread), a command is refused
// once the court finds the server silent, and when it is back the judges'
// grades are stored and the form can be accepted.
void TestCutOfWindow::windowStaysThroughAnOutage()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A"}, 1);
    court->click("start");
    const int id = court->console->performance().idvist;
    QVERIFY(id > 0);
    // The start has to reach the judges before the database is paused, or there would be no
    // performance for their grades.
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(1).isEmpty());

    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const QScopeGuard loud([] { QLoggingCategory::setFilterRules(QString()); });
    QVERIFY(TestSupport::runDbControl("pause"));
    // Resumes the server if a check fails in between, as a paused one would hold up the tests
    // after this.
    auto resume = qScopeGuard([] { TestSupport::runDbControl("resume"); });

    // The event loop watched by a timer, a key typed into the list every
    // 200 ms and the page asked to repaint: how long each waited.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0, longestKey = 0, longestPaint = 0;
    QTimer watch;
    // The timer is due every 20 ms, so the time between two ticks shows how long the event loop
    // was held up; the longest is kept.
    connect(&watch, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    auto *list = court->console->findChild<QTextEdit *>("perfomanceText");
    // The time of the pending key or repaint; -1 means none is outstanding, so changes and paints
    // from other causes are not measured.
    qint64 typedAt = -1, paintAskedAt = -1;
    connect(list, &QTextEdit::textChanged, this, [&] {
        if (typedAt >= 0)
            longestKey = qMax(longestKey, clock.elapsed() - typedAt);
        typedAt = -1;
    });
    // A small event filter that reports paint events. It returns false so that the viewport still
    // receives them, and it needs no Q_OBJECT, having no signals or slots.
    struct Painted : QObject
    {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                seen();
            return false;
        }
    } painted;
    painted.seen = [&] {
        if (paintAskedAt >= 0)
            longestPaint = qMax(longestPaint, clock.elapsed() - paintAskedAt);
        paintAskedAt = -1;
    };
    // A hidden widget gets no paint events, so the window must be shown. The filter sits on the
    // viewport because that is where a QTextEdit paints its text.
    court->window->show();
    list->viewport()->installEventFilter(&painted);
    QTimer secretary;
    connect(&secretary, &QTimer::timeout, this, [&] {
        typedAt = clock.elapsed();
        // The key is posted, not sent, so it waits its turn in the event queue as real input
        // would. The queue takes ownership of the event. update() likewise only schedules the
        // repaint.
        QCoreApplication::postEvent(list->viewport(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, "a"));
        paintAskedAt = clock.elapsed();
        list->viewport()->update();
    });
    // Taken again just before the timers start, or the time spent on showing the window would
    // count as the first gap.
    last = clock.elapsed();
    watch.start(20);
    secretary.start(200);

    court->terminals[0]->sendGrade(id, 38, 55);
    court->terminals[1]->sendGrade(id, 37, 56);
    // «-0.3» meanwhile: asked why, then refused once the court finds the server silent.
    QVERIFY(court->deduct("btn03", "reasonBoundary"));
    QTRY_COMPARE_WITH_TIMEOUT(answers->shown.last().text,
                              QStringLiteral("Вычет не записан: база данных его не приняла. Нажмите «-0.3» ещё раз."),
                              10000);
    // Two of the three judges have sent grades by now, and the button shows 2.
    QTRY_COMPARE_WITH_TIMEOUT(court->window->findChild<QPushButton *>("btnMySQL")->text(),
                              QStringLiteral("База данных (2)"), 10000);
    court->terminals[2]->sendGrade(id, 36, 56);
    // The macro keeps the event loop running while it waits, so the timers go on measuring. Its
    // own limit of 45 s has to stay above the 40 s.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 40000, 45000);
    // Measuring stops before the database returns, so the limits below apply to the outage alone.
    watch.stop();
    secretary.stop();
    qInfo() << "with the database paused 40 s, the longest wait (ms): event loop" << longestGap << "typed key"
            << longestKey << "repaint" << longestPaint;
    QVERIFY2(longestGap <= 100, qPrintable(QString::number(longestGap)));
    QVERIFY2(longestKey <= 100, qPrintable(QString::number(longestKey)));
    QVERIFY2(longestPaint <= 100, qPrintable(QString::number(longestPaint)));

    // The guard is released because the resume is now called directly and its result checked.
    resume.dismiss();
    QVERIFY(TestSupport::runDbControl("resume"));
    QTRY_VERIFY_WITH_TIMEOUT(court->button("prinat")->isEnabled(), 15000);
    // The three grades were sent while the database was paused, so a full count means that none
    // was lost on the way.
    QTRY_COMPARE_WITH_TIMEOUT(
        count(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(id)), 3, 10000);
}

// «-0.3» asks why; the reason goes with the deduction to the console, the
// hall's screen, the results page and the signed protocol, and the last one
// can be taken back before «Принять».
void TestCutOfWindow::deductionsWithReasons()
{
    // Without the tool the PDF cannot be read, but the steps up to the protocol still run; the
    // test is skipped just before that part.
    const bool pdf = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    SettingsHelper().directory(files.path());
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 50)));
    court->addAthletes("K", {"A", "B"}, 1);
    court->click("start");
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    auto *label = court->console->findChild<QLabel *>("lMinus03");
    auto *screen = court->console->scoreScreen()->findChild<QLabel *>("lDeduction");

    QVERIFY(court->deduct("btn03", "reasonBoundary"));
    QVERIFY(!court->deduct("btn03", "reasonOther")); // no reason typed: «OK» stays disabled
    // The typed reason is tidied: outer spaces go and inner runs become one space, as the label
    // below shows.
    QVERIFY(court->deduct("btn03", "reasonOther", "  потеря   равновесия "));
    QCOMPARE(label->text(), QStringLiteral("Вычеты: 2 (выход за границу, потеря равновесия)"));
    // 4.0 + 5.0 is 9.0; two deductions of 0.3 leave 8.4. Taking back the latest gives 8.7 and
    // leaves the first reason in place.
    QCOMPARE(text("total1"), QStringLiteral("8.400"));
    court->click("btn03Back");
    QCOMPARE(label->text(), QStringLiteral("Вычеты: 1 (выход за границу)"));
    QCOMPARE(text("total1"), QStringLiteral("8.700"));
    QCOMPARE(screen->text(), QStringLiteral("Вычет −0.3: выход за границу"));
    QVERIFY(!screen->isHidden());

    QNetworkAccessManager network;
    // Fetches the live page's data once. deleteLater() takes effect when the event loop runs
    // again, so reading the reply after it still works.
    auto now = [&] {
        QNetworkReply *reply = network.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/now").arg(court->core->liveResults()->port()))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    // While the athlete is on, the deduction is found under "running"; after the acceptance it has
    // to appear under "last".
    QTRY_COMPARE(now().value("running").toObject().value("deduction").toString(),
                 QStringLiteral("Вычет −0.3: выход за границу"));

    court->click("prinat");
    // Totals are stored in thousandths, so 8.700 is 8700.
    QCOMPARE(count("SELECT ROUND(rang_tot) FROM rang"), 8700);
    QTRY_COMPARE(now().value("last").toObject().value("deduction").toString(),
                 QStringLiteral("Вычет −0.3: выход за границу"));
    court->click("start"); // the next athlete: nothing of the deduction stays on show
    QCOMPARE(label->text(), QStringLiteral("Вычеты: 0"));
    QVERIFY(screen->isHidden());
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    court->click("prinat");

    if (!pdf)
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    const QString path = ProtocolPdf::resultsPath(files.path(), QStringLiteral("K"), 1);
    QTRY_VERIFY(QFile::exists(path));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that wraps
    // in the PDF is still found.
    const QString protocol = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    QVERIFY2(protocol.contains(QStringLiteral("Вычет −0.3: выход за границу")), qPrintable(protocol));
    QVERIFY2(protocol.contains(QStringLiteral("8.700")), qPrintable(protocol));
}

// For terminals without a grade plan: waits until each has this performance's start and then sends
// its pair. A failed check returns from this helper but not from the calling test, which runs on
// and is reported as failed.
void TestCutOfWindow::perform(const QList<QPair<int, int>> &grades)
{
    // Noted before the click, so that a start message from an earlier performance is not taken for
    // this one.
    QList<int> before;
    for (TerminalClient *t : court->terminals)
        before << t->received().size();
    court->click("start");
    const int id = court->console->performance().idvist;
    QVERIFY(id > 0);
    // The index is used for terminals as well, so the list must not be longer than the number of
    // seated judges.
    for (int n = 0; n < grades.size(); ++n) {
        QVERIFY(!court->terminals[n]->waitForCommand(1, 5000, before[n]).isEmpty());
        court->terminals[n]->sendGrade(id, grades[n].first, grades[n].second);
    }
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    court->click("prinat");
}

void TestCutOfWindow::showCategory(const QString &category)
{
    auto *categories = court->console->findChild<QTableWidget *>("tableCategory");
    const QList<QTableWidgetItem *> items = categories->findItems(category, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    // The click goes to a point in the viewport, so the row has to be scrolled into view before
    // its rectangle is taken.
    categories->scrollToItem(items.first());
    QTest::mouseClick(categories->viewport(), Qt::LeftButton, {}, categories->visualItemRect(items.first()).center());
    court->settle();
    QVERIFY(court->console->rankingTabs()->count() > 0);
}

// Works on the ranking tab that is currently open, so showCategory() or a change of tab must come
// first. The name has to match exactly one cell of the table; athletes who share a name cannot be
// picked this way.
void TestCutOfWindow::correct(const QString &athlete, const std::function<int(QDialog &)> &fill)
{
    auto *table = qobject_cast<QTableWidget *>(court->console->rankingTabs()->currentWidget());
    QVERIFY(table);
    const QList<QTableWidgetItem *> rows = table->findItems(athlete, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    table->selectRow(rows.first()->row());
    // Queued before the click because the dialog runs inside it.
    answers->dialogRuns.enqueue(fill);
    court->click("btnCorrect");
}

// A judge pressed the wrong grade: after «Принять» the chief referee has it
// corrected. The ranking, the results page and the signed protocol follow,
// and the record of it stays through «Очистить». Without a reason nothing
// is stored.
void TestCutOfWindow::correctingAnAcceptedGrade()
{
    const bool pdf = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    SettingsHelper().directory(files.path());
    // Puts a referee into the register, so that the dialog's list has a name to choose.
    QSqlQuery().exec("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Ким Сергей', '04AA')");
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A", "B"}, 1);
    perform({{40, 60}, {40, 60}, {40, 60}}); // 10.000
    // (38 + 40 + 40) / 3 is 39.33 tenths; with 60 for presentation that gives 9.933, just behind
    // A.
    perform({{38, 60}, {40, 60}, {40, 60}}); // 9.933
    showCategory("K");
    // Reads name and total in ranking order, so one comparison covers both the places and the
    // scores. The next lambda does the same through the results page.
    auto ranking = [] {
        QStringList names;
        for (const QJsonValue &v : SqlRequest().selectRange("K", 1).value("rang").toArray())
            names << v.toObject().value("rang_athlethe").toString() + ' ' + v.toObject().value("rang_tot").toString();
        return names;
    };
    QCOMPARE(ranking(), QStringList({"A 10.000", "B 9.933"}));
    QNetworkAccessManager network;
    auto pageRanking = [&] {
        QNetworkReply *reply
            = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/ranking?category=K&round=1")
                                                   .arg(court->core->liveResults()->port()))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        reply->deleteLater();
        QStringList names;
        for (const QJsonValue &v : QJsonDocument::fromJson(reply->readAll()).object().value("rows").toArray())
            names << v.toObject().value("athlete").toString() + ' ' + v.toObject().value("total").toString();
        return names;
    };
    QTRY_COMPARE(pageRanking(), QStringList({"A 10.000", "B 9.933"}));
    // The hall is shown the round's ranking.
    court->click("range");
    auto *hall = court->console->scoreScreen()->findChild<QTableWidget *>("listWidget");
    QCOMPARE(hall->item(0, 1)->text(), QStringLiteral("A"));
    const QString grades
        = "SELECT GROUP_CONCAT(ocenki_t ORDER BY vistuplenie_idvistuplenie, ocenki_nomsud) FROM ocenki";
    // Joins the stored ocenki_t values into one string, ordered by performance and judge;
    // comparing it before and after shows whether any of them changed.
    auto stored = [&] {
        QSqlQuery q(grades);
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString before = stored();

    // The grade changed and the chief referee picked, but no reason: «Сохранить»
    // stays disabled, and a save forced all the same is refused.
    bool saveEnabled = true;
    correct("B", [&](QDialog &dialog) {
        // The name ends in form and judge: the first form, judge 1. If the field is missing the
        // dialog is rejected, so the test fails on its checks and does not crash.
        auto *box = dialog.findChild<QDoubleSpinBox *>("accuracy_1_1");
        if (!box)
            return int(QDialog::Rejected);
        box->setValue(4.2);
        auto *who = dialog.findChild<QComboBox *>("orderedByCombo");
        who->setCurrentIndex(who->findText("Ким Сергей"));
        dialog.findChild<QLineEdit *>("reasonEdit")->setText("   ");
        saveEnabled = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save)->isEnabled();
        // Accepted even though the button is disabled, to reach the check behind the dialog.
        return int(QDialog::Accepted);
    });
    QVERIFY(!saveEnabled);
    QCOMPARE(answers->shown.last().kind, QStringLiteral("warning"));
    QVERIFY(answers->shown.last().text.contains("причина"));
    QCOMPARE(stored(), before);
    QCOMPARE(ranking(), QStringList({"A 10.000", "B 9.933"}));
    QCOMPARE(count("SELECT COUNT(*) FROM correction"), 0);

    // Judge 1 meant 4.2 for B: B goes first.
    QString shownBefore;
    // Fills in the dialog correctly and accepts it only if «Сохранить» is enabled, as a person
    // would have to. It notes the old value first, to be checked after the correction.
    auto meant = [&](QDialog &dialog) {
        auto *box = dialog.findChild<QDoubleSpinBox *>("accuracy_1_1");
        shownBefore = QString::number(box->value(), 'f', 1);
        box->setValue(4.2);
        dialog.findChild<QLineEdit *>("reasonEdit")->setText("судья 1 нажал не ту оценку");
        auto *who = dialog.findChild<QComboBox *>("orderedByCombo");
        who->setCurrentIndex(who->findText("Ким Сергей"));
        QPushButton *save = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save);
        return save->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // All or nothing: the ranking row refused (as a locked table would time
    // out), the grade and the record stay as they were.
    QVERIFY(QSqlQuery().exec("CREATE TRIGGER refuse_rang BEFORE UPDATE ON rang FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rang is locked'"));
    auto dropTrigger = qScopeGuard([] { QSqlQuery().exec("DROP TRIGGER IF EXISTS refuse_rang"); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("corrected ranking row was not changed"));
    correct("B", meant);
    QVERIFY(answers->shown.last().text.contains("ничего не изменено"));
    QCOMPARE(stored(), before);
    QCOMPARE(ranking(), QStringList({"A 10.000", "B 9.933"}));
    QCOMPARE(count("SELECT COUNT(*) FROM correction"), 0);
    QSqlQuery().exec("DROP TRIGGER refuse_rang");
    // The trigger is gone already, so the guard has nothing left to do.
    dropTrigger.dismiss();

    correct("B", meant);
    QCOMPARE(shownBefore, QStringLiteral("3.8"));
    // (42 + 40 + 40) / 3 is 40.67 tenths; with 60 that makes 10.067, and B overtakes A.
    QCOMPARE(ranking(), QStringList({"B 10.067", "A 10.000"}));
    // The tab on show follows.
    auto *table = qobject_cast<QTableWidget *>(court->console->rankingTabs()->currentWidget());
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("B"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("|4.2|4.0|4.0|\n|6.0|6.0|6.0|"));
    QSqlQuery row("SELECT correction_judge, correction_field, correction_old, correction_new, correction_reason, "
                  "correction_orderedBy, correction_category, correction_round, correction_athlete FROM correction");
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), 1);
    QCOMPARE(row.value(1).toString(), QStringLiteral("accuracy"));
    QCOMPARE(row.value(2).toInt(), 38);
    QCOMPARE(row.value(3).toInt(), 42);
    QCOMPARE(row.value(4).toString(), QStringLiteral("судья 1 нажал не ту оценку"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("Ким Сергей"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("K"));
    QCOMPARE(row.value(7).toInt(), 1);
    QCOMPARE(row.value(8).toString(), QStringLiteral("B"));
    // One changed grade leaves one record. The two attempts that failed have left none.
    QVERIFY(!row.next());

    // The results page has the new order.
    QTRY_COMPARE(pageRanking(), QStringList({"B 10.067", "A 10.000"}));
    // The hall's table follows without another click on «Ранг».
    QCOMPARE(hall->item(0, 1)->text(), QStringLiteral("B"));
    QCOMPARE(hall->item(0, 4)->text(), QStringLiteral("10.067"));

    // The finished round's protocol is written again with the correction under its table.
    if (pdf) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {ProtocolPdf::resultsPath(files.path(), "K", 1), "-"});
        QVERIFY(process.waitForFinished(30000));
        const QString protocol = QString::fromUtf8(process.readAllStandardOutput()).simplified();
        for (const QString &expected :
             {QStringLiteral("Исправления после принятия"), QStringLiteral("3.8 → 4.2"),
              QStringLiteral("судья 1 нажал не ту оценку"), QStringLiteral("Ким Сергей"), QStringLiteral("10.067")})
            QVERIFY2(protocol.contains(expected), qPrintable(expected + " in: " + protocol));
    }

    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomance");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM correction"), 1);
    // The repository still finds the record by category and round, though the performance it
    // belonged to has been deleted.
    QCOMPARE(CorrectionRepository().of("K", 1).value.size(), 1);
}

// The next round built from the ranking follows a correction while none of
// its performances has started; once one has, it is left and the secretary
// is told. Deductions are corrected too, each with a row of its own.
void TestCutOfWindow::correctionAndTheNextRound()
{
    open(3);
    QVERIFY(court->seatJudges());
    court->addAthletes("K", {"A", "B", "C"}, 1);
    perform({{40, 60}, {40, 60}, {40, 60}}); // A 10.000
    perform({{39, 60}, {39, 60}, {39, 60}}); // B 9.900
    perform({{38, 60}, {38, 60}, {38, 60}}); // C 9.800
    showCategory("K");
    // «Следующий круг» with two: the second placed performs first.
    answers->dialogRuns.enqueue([](QDialog &dialog) {
        dialog.findChild<QSpinBox *>("spinBox")->setValue(2);
        return int(QDialog::Accepted);
    });
    court->console->showDialog();
    court->settle();
    QCOMPARE(text("perfomanceText"), QStringLiteral("B\nA"));
    court->click("OK");
    SqlRequest sql;
    // Stored in the order of the page: the second placed starts before the first.
    QCOMPARE(sql.roundList("K", 2), QStringList({"B", "A"}));

    // Two deductions for A, given to the wrong athlete: A drops to 9.400.
    auto deductions = [&](int from, int to) {
        return [=](QDialog &dialog) {
            auto *box = dialog.findChild<QSpinBox *>("deductions_1");
            if (!box || box->value() != from)
                return int(QDialog::Rejected);
            box->setValue(to);
            dialog.findChild<QLineEdit *>("reasonEdit")->setText("вычет дан не тому спортсмену");
            dialog.findChild<QComboBox *>("orderedByCombo")->setEditText("Пак Ён Хо"); // typed, not in the register
            QPushButton *save = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save);
            return save->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    };
    correct("A", deductions(0, 2));
    // After the deduction B has 9.900, C 9.800 and A 9.400. The best two are B and C, and the
    // lower one performs first.
    QCOMPARE(sql.roundList("K", 2), QStringList({"C", "B"}));
    QCOMPARE(answers->shown.last().kind, QStringLiteral("information"));
    QVERIFY(answers->shown.last().text.contains("составлен заново"));
    QCOMPARE(count("SELECT COUNT(*) FROM deduction"), 2);
    QCOMPARE(count("SELECT MAX(vistuplenie_deduction) FROM vistuplenie"), 2);
    // Deductions belong to no single judge, so the record has judge 0 and the new number of
    // deductions, not the points.
    QCOMPARE(count("SELECT correction_new FROM correction WHERE correction_judge = 0 AND correction_field = "
                   "'deduction'"),
             2);

    // The next round begins; taking the deductions back puts A (10.000)
    // first again, and the round is left as it is.
    court->click("start");
    QVERIFY(court->console->performance().idvist > 0);
    showCategory("K");
    // The first tab is round 1. With a second round the category has more tabs, and correct() uses
    // the one in front.
    court->console->rankingTabs()->setCurrentIndex(0);
    correct("A", deductions(2, 0));
    QCOMPARE(count("SELECT COUNT(*) FROM deduction"), 0);
    QCOMPARE(sql.roundList("K", 2), QStringList({"C", "B"}));
    QCOMPARE(answers->shown.last().kind, QStringLiteral("warning"));
    QVERIFY2(answers->shown.last().text.contains("больше не соответствует ранжированию"),
             qPrintable(answers->shown.last().text));
    // The message names the list the new ranking would give, B before A, while the stored round
    // keeps C and B.
    QVERIFY(answers->shown.last().text.contains("По новому ранжированию: B, A"));
    QCOMPARE(count("SELECT COUNT(*) FROM correction"), 2);
}

// Two forms and five judges (extremes dropped): after a correction the
// athlete's ranking row is the very row «Принять» stores for the right grades.
void TestCutOfWindow::correctedTwoFormsRankLikeAnAcceptance()
{
    open(5);
    QVERIFY(court->seatJudges());
    const QList<QPair<int, int>> first{{38, 55}, {37, 56}, {36, 56}, {40, 58}, {35, 54}};
    const QList<QPair<int, int>> second{{39, 55}, {38, 54}, {37, 55}, {41, 59}, {36, 55}};
    QList<QPair<int, int>> wrong = first;
    // Judge 3's 62 becomes the dropped maximum, so 58 counts instead: the mean of 55, 56 and 58 is
    // 56.33, not 55.67, and the form scores 9.333 instead of 9.267.
    wrong[2].second = 62; // judge 3's presentation of form 1: 6.2 for 5.6, now the highest
    court->addAthletes("K", {"A"}, 2);
    perform(wrong);
    perform(second);
    // The same athlete in another category gets the right grades from the start. That row is the
    // model for the corrected one.
    court->addAthletes("L", {"A"}, 2);
    perform(first);
    perform(second);
    // Joined into one text, with the exact values beside the rounded ones, so a difference hidden
    // by rounding shows too.
    const QString columns = "SELECT CONCAT_WS(' ', rang_tot1, rang_tot2, rang_tot, rang_totExact, rang_sumteh, "
                            "rang_sumpres, rang_sumpresExact, rang_sumobsh) FROM rang WHERE rang_category = '%1'";
    auto row = [&](const char *category) {
        QSqlQuery q(columns.arg(QLatin1String(category)));
        return q.next() ? q.value(0).toString() : QString();
    };
    // The rows must differ first, or their equality after the correction would prove nothing.
    QVERIFY(row("K") != row("L"));
    // What else the row holds is not the correction's to change.
    QVERIFY(QSqlQuery().exec("UPDATE rang SET rang_decision = 1 WHERE rang_category = 'K'"));

    showCategory("K");
    correct("A", [](QDialog &dialog) {
        auto *box = dialog.findChild<QDoubleSpinBox *>("presentation_1_3");
        if (!box)
            return int(QDialog::Rejected);
        box->setValue(5.6);
        dialog.findChild<QLineEdit *>("reasonEdit")->setText("судья 3 нажал 6.2 вместо 5.6");
        dialog.findChild<QComboBox *>("orderedByCombo")->setEditText("Главный судья");
        return int(QDialog::Accepted);
    });
    QCOMPARE(row("K"), row("L"));
    QCOMPARE(count("SELECT rang_decision FROM rang WHERE rang_category = 'K'"), 1);
    QCOMPARE(count("SELECT correction_form FROM correction"), 1);
}

// Sets the plan for the performances started after it. A fixed plan stays until the next call, so
// it has to be changed before the start it is meant for.
void TestCutOfWindow::grade(int accuracy, int presentation)
{
    for (TerminalClient *terminal : qAsConst(court->terminals))
        terminal->setGradePlan(TestCourt::fixed(accuracy, presentation));
}

// Needs terminals with a grade plan, since it sends nothing itself. It gives false when the grades
// don't complete the form or the acceptance doesn't take, so callers wrap it in QVERIFY.
bool TestCutOfWindow::perform()
{
    court->click("start");
    if (!TestCourt::waitUntil([this] { return court->button("prinat")->isEnabled(); }))
        return false;
    court->click("prinat");
    return !court->button("prinat")->isEnabled();
}

// Waits for the round's PDF to appear and gives its text on one line. If it does not appear the
// result is empty, and the caller's search for a phrase then fails.
QString TestCutOfWindow::protocolText(const QString &category, int round)
{
    const QString path = ProtocolPdf::resultsPath(files.path(), category, round);
    if (!TestCourt::waitUntil([&] { return QFile::exists(path); }))
        return {};
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// Gets a path of the results server, query included, and gives the JSON object. A timeout or a
// reply that is no object gives an empty one, so callers can ask again until the data is there.
QJsonObject TestCutOfWindow::api(const QString &path)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(court->core->liveResults()->port()).arg(path))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Two athletes of one name, one who does not come and one withdrawn while on
// the mat: the round completes with the two who performed, ranked apart, and
// the others listed after them with their status, never in the next round.
void TestCutOfWindow::athletesLeaveTheRound()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    SettingsHelper().directory(files.path());
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 50)));
    court->addAthletes("K", {"Ким Ли", "Пак", "Ким Ли", "Ю"}, 1);
    // Finds a performance by its start number. Names would not do, as two athletes are called «Ким
    // Ли».
    auto idOf = [](int nomer) {
        return count(QStringLiteral("SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_nomer = %1").arg(nomer));
    };
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 4); // the second «Ким Ли» is an athlete of their own

    QVERIFY(!court->markAthlete(idOf(4), "statusWithdrawn")); // withdrawn needs a reason
    QVERIFY(court->markAthlete(idOf(4), "statusAbsent"));
    grade(40, 50);
    QVERIFY(perform()); // Ким Ли (1): 9.000
    court->click("start");
    // The withdrawal has to meet a running performance, so the test makes sure that «Пак» is on
    // before it marks him.
    QTRY_COMPARE(court->console->performanceRun()->data().sportsmen, QStringLiteral("Пак"));
    QVERIFY(court->markAthlete(idOf(2), "statusWithdrawn", QStringLiteral("травма колена")));
    QCOMPARE(court->console->performanceRun()->state(), ZAVO::PerformanceRun::Idle); // the judges were told to stop
    // 4.2 + 5.2 is 9.4 against 9.0 for the first «Ким Ли», so the two of one name are told apart
    // by their results.
    grade(42, 52);
    QVERIFY(perform()); // Ким Ли (3): 9.400, and nothing of the round waits any more

    SqlRequest sql;
    QVERIFY(sql.roundComplete("K", 1));
    const QJsonArray ranking = sql.selectRange("K", 1).value("rang").toArray();
    QCOMPARE(ranking.size(), 4);
    QStringList rows;
    for (const QJsonValue &v : ranking) {
        const QJsonObject r = v.toObject();
        // A ranked athlete has a place; one who left has a status and perhaps a reason instead.
        // trimmed() removes the space left by an empty reason.
        rows << QStringLiteral("%1 %2 %3")
                    .arg(r.contains("place") ? QString::number(r.value("place").toInt()) : r.value("status").toString(),
                         r.value("rang_athlethe").toString(), r.value("statusReason").toString())
                    .trimmed();
    }
    QCOMPARE(rows, (QStringList{"1 Ким Ли", "2 Ким Ли", "withdrawn Пак травма колена", "absent Ю"}));
    // Eight are asked for and two come back: athletes who left do not fill the free places.
    QCOMPARE(AthleteDetails::names(sql.nextRoundAthletes(8, "K", 1)), (QStringList{"Ким Ли", "Ким Ли"}));
    QCOMPARE(sql.countRang("K", 1), 2);

    QJsonArray page;
    // The assignment stands inside the macro, so each retry fetches the page anew and the last
    // reply is kept for the checks below.
    QTRY_COMPARE((page = api("/api/ranking?category=K&round=1").value("rows").toArray()).size(), 4);
    QCOMPARE(page.at(2).toObject().value("place").toString(), QStringLiteral("Снят"));
    QCOMPARE(page.at(2).toObject().value("reason").toString(), QStringLiteral("травма колена"));
    QCOMPARE(page.at(3).toObject().value("place").toString(), QStringLiteral("Не явился"));
    const QString protocol = protocolText("K", 1);
    QVERIFY2(protocol.contains(QStringLiteral("Снят")) && protocol.contains(QStringLiteral("травма колена"))
                 && protocol.contains(QStringLiteral("Не явился")),
             qPrintable(protocol));

    // A mistake is undone: the athlete is back in the queue, the round open again.
    QVERIFY(court->markAthlete(idOf(4), "statusNone"));
    QVERIFY(!sql.roundComplete("K", 1));
    QCOMPARE(court->console->activeTable()->model()->rowCount(), 1);
    // «Ю» has neither a result nor a status now and leaves the ranking, so three rows remain.
    QCOMPARE(sql.selectRange("K", 1).value("rang").toArray().size(), 3);
}

// Ten athletes propose eight for the next round: a full tie across that line
// is settled by a rematch that orders only the two; a full tie above it
// shares its place.
void TestCutOfWindow::fullTieOnTheCutIsRematched()
{
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 50)));
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("А%1").arg(i);
    court->addAthletes("K", names, 1);
    // Places: А1; А2 = А3 (shared 2nd); А4..А7; А8 = А9 on the line; А10.
    const QList<QPair<int, int>> grades{{48, 58}, {46, 56}, {46, 56}, {45, 55}, {44, 54},
                                        {43, 53}, {42, 52}, {40, 50}, {40, 50}, {30, 40}};
    bool offered = false;
    // Queued before the performances, because the question about the tie comes up during an
    // acceptance. The answer picks position 4, the form the rematch rows must then carry.
    answers->dialogRuns.enqueue([&offered](QDialog &dialog) {
        offered = dialog.findChild<QLabel *>("tieLabel")->text().contains(QStringLiteral("А8\nА9"));
        dialog.findChild<QComboBox *>("rematchForm")->setCurrentIndex(4);
        return int(QDialog::Accepted);
    });
    for (const auto &g : grades) {
        grade(g.first, g.second);
        QVERIFY(perform());
    }
    QVERIFY(offered);
    SqlRequest sql;
    QVERIFY(!sql.roundComplete("K", 1)); // the rematch waits, at the head of the queue
    // Two unfinished rows that refer to an earlier performance: one for each of the tied athletes.
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_rematchOf <> 0 AND phumse_idphumse = 4 "
                   "AND vistuplenie_zaversheno = 0"),
             2);
    // A8 gets 8.6 and A9 gets 9.2, so the rematch turns round the order in which they performed.
    grade(38, 48);
    QVERIFY(perform()); // А8 in the rematch
    grade(41, 51);
    QVERIFY(perform()); // А9 in the rematch: better
    QVERIFY(sql.roundComplete("K", 1));
    // The one queued answer was used.
    QVERIFY(answers->dialogRuns.isEmpty());

    QStringList places;
    for (const QJsonValue &v : sql.selectRange("K", 1).value("rang").toArray())
        places << QStringLiteral("%1:%2")
                      .arg(v.toObject().value("place").toInt())
                      .arg(v.toObject().value("rang_athlethe").toString());
    // The shared second place is followed by fourth. A8 drops to ninth but stays ahead of A10,
    // whose 7.0 the rematch does not touch.
    QCOMPARE(places, (QStringList{"1:А1", "2:А2", "2:А3", "4:А4", "5:А5", "6:А6", "7:А7", "8:А9", "9:А8", "10:А10"}));
    const QStringList next = AthleteDetails::names(sql.nextRoundAthletes(8, "K", 1));
    QVERIFY(next.contains(QStringLiteral("А9")) && !next.contains(QStringLiteral("А8")));
    // The rematch is nobody's result of its own.
    QCOMPARE(sql.countAthlethe("K", 1), 10);
    QCOMPARE(sql.countRang("K", 1), 10);
}

// A hapkido court with its devices: judges seated and sent each performance,
// grades shown, a deduction taken back, the participants display told the
// start number (not a count: a gap is skipped), the main judge's timer, the
// round ranked by the cut-off rule; no device of another role is offered as a
// judge.
void TestCutOfWindow::hapkidoDay()
{
    // Built without open() because the court needs a third argument, which here selects the
    // hapkido window; cleanup() deletes it all the same.
    court = new TestCourt(3, 1, 2);
    QVERIFY(qobject_cast<HapkidoWindow *>(court->console));
    const quint16 port = court->server->serverPort();
    // Local owners: these device clients go at the end of the test, before cleanup() deletes the
    // court they are connected to.
    QScopedPointer<TerminalClient> timer(new TerminalClient("timer1"));
    QScopedPointer<TerminalClient> display(new TerminalClient("tablo"));
    QScopedPointer<TerminalClient> main(new TerminalClient("glavny"));
    for (TerminalClient *device : {timer.data(), display.data(), main.data()})
        QVERIFY(device->connectToServer("127.0.0.1", port));
    timer->announceDevice(20);
    display->announceDevice(30);
    main->announceDevice(40);
    // The devices must be known to the court before the first start, or that start would have no
    // display to tell.
    QTRY_VERIFY(court->core->participantsTerminal() > 0 && court->core->mainJudgeTerminal() > 0);
    QVERIFY(court->seatJudges(TestCourt::fixed(38, 55)));
    // Set up again as the secretary does: the devices are still not offered as judges.
    court->core->request([](Court &c) { c.terminalServer()->reannounceTerminals(); });
    court->settle();
    QCOMPARE(court->panel()->pendingCombo()->count(), 0);

    court->addAthletes("Хапкидо 10", {"Ким", "Ли", "Пак"}, 1);
    court->click("start");
    QCOMPARE(display->waitForCommand(30).value("categoria").toString(), QStringLiteral("Хапкидо 10"));
    QCOMPARE(display->waitForCommand(31).value("nomer").toInt(), 1);
    court->click("btnStartTimer");
    QVERIFY(!main->waitForCommand(8).isEmpty());
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    QCOMPARE(court->console->gradeEdit(0, 2)->text(), QStringLiteral("3.8"));
    QVERIFY(court->deduct("btn03", "reasonTime"));
    // 3.8 + 5.5 is 9.3, and a deduction takes it to 9.0. Taking that back restores 9.3, and the
    // one given afterwards makes 9.0 the accepted score.
    QCOMPARE(text("total1"), QStringLiteral("9.000"));
    court->click("btn03Back");
    QCOMPARE(text("total1"), QStringLiteral("9.300"));
    QVERIFY(court->deduct("btn03", "reasonBoundary"));
    court->click("prinat");

    // Ли does not come: the display goes from 1 to 3.
    QVERIFY(
        court->markAthlete(count("SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_nomer = 2"), "statusAbsent"));
    // The display has already received command 31 for the first athlete, so the next one is
    // searched for from here.
    const int before = display->received().size();
    court->click("start");
    QCOMPARE(display->waitForCommand(31, 5000, before).value("nomer").toInt(), 3);
    // The deduction of the previous athlete must not carry over to the next.
    QCOMPARE(court->console->findChild<QLabel *>("lMinus03")->text(), QStringLiteral("Вычеты: 0"));
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    court->click("prinat");

    // Ranked as in the cut-off system: Пак 9.300 before Ким 9.000.
    SqlRequest sql;
    QVERIFY(sql.roundComplete("Хапкидо 10", 1));
    QStringList ranking;
    for (const QJsonValue &v : sql.selectRange("Хапкидо 10", 1).value("rang").toArray())
        ranking << v.toObject().value("rang_athlethe").toString() + ' ' + v.toObject().value("rang_tot").toString();
    // The absent athlete is listed last with 0.000 but is left out of the next round below.
    QCOMPARE(ranking, (QStringList{"Пак 9.300", "Ким 9.000", "Ли 0.000"}));
    QCOMPARE(AthleteDetails::names(sql.nextRoundAthletes(2, "Хапкидо 10", 1)), (QStringList{"Пак", "Ким"}));
}

// Seating a judge changes its button's words, never where the buttons are.
void TestCutOfWindow::seatingMovesNothing()
{
    open(3);
    court->window->resize(1366, 740);
    court->window->show();
    // Positions mean something once the window is on screen and its layout has run, so the test
    // waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(court->window));
    // Positions are taken relative to the window, so a window manager that moves it does not
    // disturb the comparison.
    auto where = [this] {
        QList<QPoint> places;
        for (const char *name : {"start", "prinat", "ekran", "btn03"})
            places << court->button(name)->mapTo(court->window, QPoint());
        places << court->console->judgeButton(1)->mapTo(court->window, QPoint());
        return places;
    };
    const QList<QPoint> before = where();
    QVERIFY(court->seatJudges());
    QTRY_VERIFY(court->console->judgeButton(3)->text().contains(QStringLiteral("pult3")));
    // Changed button texts cause layout work that is done in the event loop; it must be finished
    // before the positions are compared.
    QApplication::processEvents();
    QCOMPARE(where(), before);
}

// A championship's list names its columns in its own order: the details go
// with each athlete to the queue, the ranking and its file, the protocol and
// the page; two athletes of one name stay two; once the category is over its
// medals and the clubs' standings are on the page and, on a click, in a PDF
// and a CSV file.
void TestCutOfWindow::athleteDetailsAndMedals()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    SettingsHelper().directory(files.path());
    open(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 50)));
    const QString path = files.filePath("championship.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The columns are in an order of their own and found by their headings. The rows also mix a
    // full birth date with plain years and a small «ж» with capital ones, which come out uniform
    // below.
    file.write("Девочки 12-13;;\nРег. номер;ФИО;Год рождения;Пол;Регион;Клуб;Пхумсэ\n"
               "R-1;Ким Анна;2013;ж;Москва;Сокол;3\nR-2;Ким Анна;12.05.2012;Ж;Казань;Тигр;\n"
               "R-3;Ли Мин;2013;Ж;Москва;Сокол;\nR-4;Пак Юна;2012;Ж;Тула;Барс;\n");
    file.close();
    court->console->processCSVFile(path);
    court->settle();
    QCOMPARE(answers->shown.last().text, QStringLiteral("Прочитано спортсменов: 4."));
    QCOMPARE(text("perfomanceText"), QStringLiteral("Ким Анна\nКим Анна\nЛи Мин\nПак Юна"));
    court->click("OK");
    // Four different registration numbers: the two athletes of one name were not merged.
    QCOMPARE(count("SELECT COUNT(DISTINCT vistuplenie_reg) FROM vistuplenie WHERE vistuplenie_reg <> ''"), 4);
    QTableView *queue = court->console->activeTable();
    const int last = queue->model()->columnCount() - 1;
    QCOMPARE(queue->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Клуб, регион, год"));
    // The second athlete's date of birth is reduced to the year, and the parts follow the order
    // club, region, year, sex, number.
    QCOMPARE(queue->model()->index(1, last).data().toString(),
             QStringLiteral("Тигр, Казань, 2012 г. р., Ж, рег. № R-2"));

    // R-2 9.4, R-4 9.2, R-1 9.0, R-3 8.6: the round of four is the category's last.
    for (const QPair<int, int> &g : QList<QPair<int, int>>{{40, 50}, {42, 52}, {38, 48}, {41, 51}}) {
        grade(g.first, g.second);
        QVERIFY(perform());
    }
    SqlRequest sql;
    QStringList ranked;
    for (const QJsonValue &v : sql.selectRange("Девочки 12-13", 1).value("rang").toArray())
        ranked << QStringLiteral("%1 %2 %3")
                      .arg(v.toObject().value("place").toInt())
                      .arg(v.toObject().value("rang_athlethe").toString(), v.toObject().value("reg").toString());
    QCOMPARE(ranked, (QStringList{"1 Ким Анна R-2", "2 Пак Юна R-4", "3 Ким Анна R-1", "4 Ли Мин R-3"}));
    // The winner shares her name with the third placed, so the club shows that the right one goes
    // on.
    QCOMPARE(sql.nextRoundAthletes(1, "Девочки 12-13", 1).value(0).club, QStringLiteral("Тигр"));

    // The ranking on the category tab, and its file, with the details after the scores.
    showCategory("Девочки 12-13");
    auto *table = qobject_cast<QTableWidget *>(court->console->rankingTabs()->currentWidget());
    QVERIFY(table);
    QCOMPARE(table->horizontalHeaderItem(7)->text(), QStringLiteral("Клуб"));
    QCOMPARE(table->item(0, 7)->text(), QStringLiteral("Тигр"));
    QFile csv(rankingCsvPath(files.path(), "Девочки 12-13", 1));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString csvText = QString::fromUtf8(csv.readAll());
    QVERIFY2(csvText.contains(QStringLiteral("\"R-2\";\"Тигр\";\"Казань\";\"2012\";\"Ж\"")), qPrintable(csvText));
    const QString protocol = protocolText("Девочки 12-13", 1);
    QVERIFY2(protocol.contains(QStringLiteral("Тигр, Казань, 2012 г. р., Ж, рег. № R-2")), qPrintable(protocol));

    QJsonArray page;
    // The category holds Cyrillic letters and a space, so it is percent-encoded for the query.
    QTRY_COMPARE((page = api("/api/ranking?category=" + QUrl::toPercentEncoding("Девочки 12-13") + "&round=1")
                             .value("rows")
                             .toArray())
                     .size(),
                 4);
    QCOMPARE(page.at(2).toObject().value("details").toString(),
             QStringLiteral("Сокол, Москва, 2013 г. р., Ж, рег. № R-1"));
    QJsonObject medals;
    QTRY_COMPARE((medals = api("/api/medals")).value("categories").toArray().size(), 1);
    QStringList awarded;
    for (const QJsonValue &v : medals.value("categories").toArray().at(0).toObject().value("medals").toArray())
        awarded << v.toObject().value("medal").toString() + " " + v.toObject().value("reg").toString();
    // Third and fourth place both get bronze, so a category of four hands out four medals.
    QCOMPARE(awarded, (QStringList{"gold R-2", "silver R-4", "bronze R-1", "bronze R-3"}));
    QStringList clubs;
    for (const QJsonValue &v : medals.value("clubs").toArray())
        clubs << v.toObject().value("club").toString();
    // «Сокол» has two medals, the most of the three clubs, but both are bronze; one gold and one
    // silver stand above them.
    QCOMPARE(clubs, (QStringList{"Тигр", "Барс", "Сокол"}));

    // The medal list to sign and its file, from the settings page.
    court->window->findChild<QPushButton *>("btnMedals")->click();
    court->settle();
    QCOMPARE(answers->shown.last().kind, QStringLiteral("information"));
    // The file name contains the day, so it is worked out the same way as on the page and not
    // written down here.
    const QString pdf = ProtocolPdf::medalsPath(files.path(), QDate::currentDate(), ".pdf");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    const QString medalText = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    QVERIFY2(medalText.contains(QStringLiteral("Золото 1 Ким Анна"))
                 && medalText.contains(QStringLiteral("Сокол 0 0 2")),
             qPrintable(medalText));
    QFile medalCsv(ProtocolPdf::medalsPath(files.path(), QDate::currentDate(), ".csv"));
    QVERIFY(medalCsv.open(QIODevice::ReadOnly));
    // The medal file keeps the place beside the medal, so the second bronze is still marked as
    // fourth.
    QVERIFY(QString::fromUtf8(medalCsv.readAll())
                .contains(QStringLiteral("\"Девочки 12-13\";\"Бронза\";\"4\";\"Ли Мин\";")));
}

// The tests use real widgets and mouse clicks, so they need the QApplication this macro creates
// when built with Qt Widgets.
QTEST_MAIN(TestCutOfWindow)
#include "tst_cutofwindow.moc"
