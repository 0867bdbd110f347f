/*
 * Plays whole olympic-system sessions through the user interface: pairs are typed or imported,
 * performances are started and graded by simulated terminals, and the outcome is read back from
 * the page, the hall screen and the database. init() resets the fixture and takes its scripted
 * dialog answers; open() then builds the court that the helper methods reach through the shared
 * pointer. runPerformance() carries one athlete from start to acceptance, so the longer tests are
 * sequences of it in queue order. An answer to a dialog has to be queued before the click that
 * raises the dialog. cleanup() takes the court down before the database is closed.
 */
#include "base/settingshelper.h"
#include "competition/court.h"
#include "competition/performancerun.h"
#include "competition/standings.h"
#include "consoles/gradegrid.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "screens/ekran_olimpic.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include "consoles/cutofwindow.h"

// The side-by-side console through the real program objects: the main window
// in the olympic system, the terminal server on a free port, the database and
// simulated judge terminals over TCP.
class TestSbsOlimpicWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedPairs();
    void csvImportChecks_data();
    void csvImportChecks();
    void queueButtons();
    void competition();
    void roundProtocolAndLateDecision();
    void formChoiceOutlivesTheConsole();
    void correctionTurnsABout();
    void walkover();

private:
    // Builds the court for the given number of judges with the side-by-side console mounted. The
    // helpers below dereference `court`, so this call comes before them.
    void open(int judges);
    QString writeCsv(const QByteArray &text);
    // Grades are in tenths, so 38 and 55 make 9.3. Returns false at the first step that does not
    // happen, which lets the caller name the bout and form that stuck.
    bool runPerformance(const QString &athlete, int accuracy, int presentation, int deductions = 0,
                        bool dropJudge = false);
    // `name` is the object name of a line edit on the hall screen and has to exist there, since
    // the result of the lookup is dereferenced directly.
    QString screenText(const char *name) const;
    QStringList boutRow(int row) const;
    int count(const QString &sql) const;

    TestSupport::Fixture fixture;
    // Borrowed from the fixture: taken afresh in init() and not deleted here.
    ScriptedDialogs *answers = nullptr;
    // Owned by the test object. Null outside a test and until open() has run.
    TestCourt *court = nullptr;
    // Shared by all the tests of the run and removed with the test object, so file names have to
    // differ between tests.
    QTemporaryDir folder;
};

void TestSbsOlimpicWindow::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the test functions, so none of them runs
    // against a missing database.
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestSbsOlimpicWindow::init()
{
    answers = fixture.reset();
}

void TestSbsOlimpicWindow::cleanup()
{
    // The court goes first because its console and server work on the database that
    // fixture.close() shuts. Resetting the pointer matters for a test that is skipped before
    // open(): its cleanup then deletes null instead of the previous test's court.
    delete court;
    court = nullptr;
    fixture.close();
}

void TestSbsOlimpicWindow::open(int judges)
{
    court = new TestCourt(judges, 2);
    QVERIFY(court->sbs);
}

int TestSbsOlimpicWindow::count(const QString &sql) const
{
    QSqlQuery q(sql);
    // Without a row the result is -1, so a failed statement cannot pass for a count of 0. The
    // first column may be any integer: walkover() uses this to look up an id.
    return q.next() ? q.value(0).toInt() : -1;
}

QString TestSbsOlimpicWindow::writeCsv(const QByteArray &text)
{
    // The counter outlives a single test, so a later import gets a new file name in the shared
    // folder.
    static int n = 0;
    const QString path = folder.filePath(QStringLiteral("pairs%1.csv").arg(++n));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    // The QFile is destroyed on return, which flushes and closes it before the caller hands the
    // path to the importer.
    return path;
}

QString TestSbsOlimpicWindow::screenText(const char *name) const
{
    return court->sbs->olympicScreen()->findChild<QLineEdit *>(name)->text();
}

QStringList TestSbsOlimpicWindow::boutRow(int row) const
{
    auto *table = court->sbs->findChild<QTableWidget *>("boutTable");
    QStringList cells;
    // A missing item becomes an empty string, so the list has one entry per column and can be
    // compared with a whole expected row.
    for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return cells;
}

// Submits the form three times: without a category, with an opponent missing, and with a
// deliberate bye. The row count after both refusals shows that nothing was stored on the way to
// the message.
void TestSbsOlimpicWindow::typedPairs()
{
    open(3);
    SBSOlimpicWindow *page = court->sbs;
    QCOMPARE(page->formsPerPerformance(), 1); // «1 пхумсэ» is shown selected
    court->click("OK");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Категория пустая!"));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);

    page->findChild<QLineEdit *>("catEdit")->setText("Юниоры");
    // Three blue names face one red name. Ким and Ли are a complete pair, yet the gap beside Пак
    // refuses the whole batch, so the count below is still 0.
    page->findChild<QTextEdit *>("sport1")->setPlainText("Ким\nПак\nСоло");
    page->findChild<QTextEdit *>("sport2")->setPlainText("Ли");
    court->click("OK");
    QVERIFY(answers->shown.last().text.contains("«Пак» нет соперника"));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);

    // An empty opponent line is a bye, added once the operator agrees.
    page->findChild<QTextEdit *>("sport2")->setPlainText("Ли\nЧен\n");
    // Соло stands opposite the empty third line, which asks a question instead of refusing. The
    // answer is queued first because the click does not get past the question without it.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("OK");
    QVERIFY(answers->texts().contains("Без соперника (выступят одни и пройдут дальше): Соло. Добавить?"));
    QCOMPARE(answers->shown.last().text, QStringLiteral("Выступление(я) добавлены!"));
    // Rows are stored by athlete, not by pair: Ким, Пак and Соло plus Ли and Чен give 5, and the
    // empty corner of the bye gets no row.
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_count = 1"), 5);
    QCOMPARE(page->activeTable()->model()->rowCount(), 5);
    QCOMPARE(page->activeTable()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Спортсмен"));
    // The entry field is emptied after a successful add, so another click on OK would not submit
    // the same names again.
    QCOMPARE(page->findChild<QTextEdit *>("sport1")->toPlainText(), QString());
}

// `message` is the full text of the last box, with an empty string meaning that no box appeared;
// `rows` counts stored performances, two for a full pair and one for a bye.
void TestSbsOlimpicWindow::csvImportChecks_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("header only: nothing, no box") << QByteArray("№;Синий;Красный\n") << "K"
                                                  << "" << 0;
    QTest::newRow("empty category") << QByteArray("h\n1;A;B\n") << ""
                                    << "Категория пустая!" << 0;
    QTest::newRow("lines skipped and reported")
        << QByteArray("h\n1;A;B\n2; ;C\n3;D\n4;E;F\n") << "K"
        << "Добавлено пар: 2.\n\nСтрока 3 пропущена: нужны два спортсмена (поля 2 и 3).\n"
           "Строка 4 пропущена: нужны два спортсмена (поля 2 и 3)."
        << 4;
    // These name bytes are not valid UTF-8, so the importer has to fall back to the Windows code
    // page to read them.
    QTest::newRow("Windows-1251") << QByteArray("h\n1;\xca\xe8\xec;\xcb\xe8\n") << "K"
                                  << "Добавлено пар: 1." << 2;
    // Here the third field is present but empty, unlike the line with no third field above. It is
    // taken as a bye and counted as a pair: 2 pairs, but 2 + 1 = 3 rows.
    QTest::newRow("a bye: the opponent's field empty")
        << QByteArray("h\n1;A;B\n2;C;\n") << "K"
        << "Добавлено пар: 2.\n\nСтрока 3: «C» без соперника — выступает один и проходит дальше." << 3;
}

void TestSbsOlimpicWindow::csvImportChecks()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, category);
    QFETCH(QString, message);
    QFETCH(int, rows);
    open(3);
    court->sbs->findChild<QLineEdit *>("catEdit")->setText(category);
    // An announced warning that does not arrive fails the test, so this also checks that the
    // import logs its start. For the file with a header alone the second warning is required in
    // place of a message box.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Начало обработки файла"));
    if (message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("В файле нет пар"));
    answers->answers.enqueue(QMessageBox::Yes); // a bye is confirmed as when typed
    court->sbs->processCSVFile(writeCsv(content));
    QVERIFY(court->settle());
    QCOMPARE(answers->shown.isEmpty() ? QString() : answers->shown.last().text, message);
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), rows);
    // Applies to the Windows-1251 row alone. The number of rows would be right even with garbled
    // names, so the decoded name itself is looked up.
    if (content.contains('\xca'))
        QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_sportsmen = 'Ким'"), 1);
}

// Works on two bouts, A–B and C–D, so the queue starts as the four rows A, B, C, D. Row numbers
// below depend on that order and on the reordering that follows.
void TestSbsOlimpicWindow::queueButtons()
{
    open(3);
    SBSOlimpicWindow *page = court->sbs;
    page->findChild<QLineEdit *>("catEdit")->setText("K");
    page->findChild<QTextEdit *>("sport1")->setPlainText("A\nC");
    page->findChild<QTextEdit *>("sport2")->setPlainText("B\nD");
    court->click("OK");
    QTableView *active = page->activeTable();
    QCOMPARE(active->model()->rowCount(), 4);

    // The second bout moves ahead as a whole when one of its places is edited.
    active->model()->setData(active->model()->index(2, 4), -5);
    QVERIFY(court->settle());
    QCOMPARE(active->model()->index(0, 6).data().toString(), QStringLiteral("C"));
    QCOMPARE(active->model()->index(1, 6).data().toString(), QStringLiteral("D"));

    // «Удалить» withdraws the selected athlete after a «Да».
    active->setCurrentIndex(active->model()->index(1, 6));
    // The refusal is tried before the consent, so the unchanged 4 rows prove that the deletion
    // waits for the answer.
    answers->answers.enqueue(QMessageBox::No);
    court->click("del1");
    QCOMPARE(active->model()->rowCount(), 4);
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("del1");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Снять спортсмена «D» с пары (все его ожидающие пхумсэ)?"));
    QCOMPARE(active->model()->rowCount(), 3);

    answers->answers.enqueue(QMessageBox::No);
    court->click("delAll");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 3);
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delAll");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie"), 0);
    QCOMPARE(page->allTable()->model()->rowCount(), 0);
}

// Starts the next performance, has every judge grade it, gives the
// deductions, and accepts it. With `dropJudge` judge 3 loses its connection
// before grading and comes back.
bool TestSbsOlimpicWindow::runPerformance(const QString &athlete, int accuracy, int presentation, int deductions,
                                          bool dropJudge)
{
    // The plans are set before the start because the terminals grade from them without further
    // calls from here.
    for (TerminalClient *t : court->terminals)
        t->setGradePlan(TestCourt::fixed(accuracy, presentation));
    TerminalClient *late = court->terminals.last();
    // An empty plan keeps judge 3 from grading, so the form stays open while its connection is
    // dropped. The tests seat three judges, which makes the last terminal judge 3.
    if (dropJudge)
        late->setGradePlan({});
    if (!court->button("start")->isEnabled())
        return false;
    court->click("start");
    ZAVO::PerformanceRun *run = court->sbs->performanceRun();
    // Comparing the name makes each call a check of the queue order too: a different athlete at
    // the head of the queue returns false.
    if (!run->isRunning() || run->data().sportsmen != athlete)
        return false;
    // Kept so that the terminal's return can be matched to this very performance and its grade
    // sent for it.
    const int id = run->data().idvist;
    // Each press takes 0.3 and is made while the performance is still running, before the wait for
    // acceptance.
    for (int i = 0; i < deductions; ++i)
        if (!court->deduct("btnOlimpic03"))
            return false;
    if (dropJudge) {
        // Command 2 is sent once all judges are ready. Waiting for it places the disconnection in
        // the middle of the form and not in the gathering of the judges.
        if (late->waitForCommand(2).isEmpty())
            return false;
        late->disconnectFromServer();
        // The panel has to notice the loss first. Without this wait the later wait for 1 could be
        // met by the value left from before the disconnection.
        if (!TestCourt::waitUntil([&] { return court->panel()->judgeButton(3)->property("click").toInt() == 0; }))
            return false;
        if (!late->connectToServer("127.0.0.1", court->server->serverPort()))
            return false;
        // The terminal already holds the original start of this form, with the same id. Counting
        // the messages now lets the search below look only at what arrives after the reconnection.
        const int before = late->received().size();
        late->announceReconnect(3);
        if (!TestCourt::waitUntil([&] { return court->panel()->judgeButton(3)->property("click").toInt() == 1; }))
            return false;
        // Brought into the running form (it joins at once): only then does its grade stay.
        const QJsonObject brought = late->waitFor(
            [id](const QJsonObject &m) {
                const int command = m.value("command").toInt(-1);
                // A returning terminal gets command 1 while judges are still missing and command 7
                // when all are ready, so both are accepted as long as the id matches.
                return (command == 1 || command == 7) && m.value("idvist").toInt() == id;
            },
            5000, before);
        if (brought.isEmpty())
            return false;
        // Sent by hand since the plan of this terminal is empty. It is the grade the form still
        // lacks.
        late->sendGrade(id, accuracy, presentation);
    }
    // Grades travel over TCP, so acceptance becomes possible some time after the start. A grade
    // that is lost ends here as a timeout and false.
    if (!TestCourt::waitUntil([&] { return court->button("prinat_2")->isEnabled(); }))
        return false;
    court->click("prinat_2");
    return run->state() == ZAVO::PerformanceRun::Accepted;
}

// Runs a category of eight from import to medals: four bouts of two forms, two bouts of one form,
// then the final. The program is restarted after the first round, so the later rounds rest on what
// was stored.
void TestSbsOlimpicWindow::competition()
{
    open(3);
    QVERIFY(court->seatJudges());
    SBSOlimpicWindow *page = court->sbs;
    Ekran_olimpic *screen = page->olympicScreen();

    // Four bouts of two forms from a file.
    page->findChild<QLineEdit *>("catEdit")->setText("Юниоры");
    // The number of forms is chosen before the import because the imported rows are built from it:
    // 4 pairs × 2 athletes × 2 forms = 16 rows.
    QTest::mouseClick(page->findChild<QRadioButton *>("phum2"), Qt::LeftButton);
    court->settle();
    page->findChild<QComboBox *>("comboBoxFirstOlimpic")->setCurrentIndex(0);
    page->findChild<QComboBox *>("comboBoxSecondOlimpic")->setCurrentIndex(8);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Начало обработки файла"));
    page->processCSVFile(writeCsv("№;Синий;Красный\n1;Ким;Ли\n2;Пак;Чен\n3;Соколова;Морозова\n4;Ахмедова;Смирнова\n"));
    court->settle();
    QCOMPARE(answers->shown.last().text, QStringLiteral("Добавлено пар: 4."));
    QCOMPARE(page->activeTable()->model()->rowCount(), 16);

    struct Form
    {
        QString athlete;
        // The grades are in tenths and are given alike by the three judges, so their average is
        // the same figure. `deductions` counts presses of 0.3 and is applied to the first form
        // alone.
        int accuracy, presentation, deductions;
    };
    // Bout 1 on score, bout 2 on presentation (9.200 each), bout 3 tied for the
    // referee, bout 4 turned by a deduction of the blue corner's first form.
    const QList<QList<Form>> bouts{
        {{"Ким", 38, 55, 0}, {"Ли", 37, 55, 0}},
        {{"Пак", 36, 56, 0}, {"Чен", 37, 55, 0}},
        {{"Соколова", 35, 55, 0}, {"Морозова", 35, 55, 0}},
        {{"Ахмедова", 36, 55, 1}, {"Смирнова", 35, 55, 0}},
    };
    for (int b = 0; b < bouts.size(); ++b) {
        // The nesting mirrors the queue: blue form 1, red form 1, blue form 2, red form 2, then
        // the next bout. Swapping the two inner loops would make runPerformance() fail on the
        // name.
        for (int form = 1; form <= 2; ++form) {
            for (int side = 0; side < 2; ++side) {
                const Form &f = bouts[b][side];
                const bool drop = b == 0 && form == 1 && side == 1; // mid-form, red corner
                QVERIFY2(runPerformance(f.athlete, f.accuracy, f.presentation, form == 1 ? f.deductions : 0, drop),
                         qPrintable(QStringLiteral("bout %1 form %2 %3").arg(b + 1).arg(form).arg(f.athlete)));
                // For Ахмедова the first form gives (36 + 55) / 10 - 0.3 = 8.80 and the second
                // 9.10.
                const QString score = QString::number(
                    (f.accuracy + f.presentation) / 10.0 - (form == 1 ? f.deductions * 0.3 : 0), 'f', 2);
                // The first digit of the field name is the corner and the second the form, so
                // total_21 is the red corner's first form.
                QCOMPARE(
                    screenText(side ? (form == 1 ? "total_21" : "total_22") : (form == 1 ? "total_11" : "total_12")),
                    score);
                QCOMPARE(screen->findChild<QLabel *>(side ? "sport2" : "sport1")->text(), f.athlete);
            }
        }
    }
    // The last bout on the screen: Ахмедова (8.800 + 9.100) / 2 against Смирнова 9.000.
    QCOMPARE(screenText("total1"), QStringLiteral("8.950"));
    QCOMPARE(screenText("total2"), QStringLiteral("9.000"));
    QVERIFY(!screen->findChild<QLabel *>("winRed")->isHidden());
    QCOMPARE(page->findChild<QLabel *>("lWinner")->text(), QStringLiteral("Пара 4: победа красного угла — Смирнова."));
    QCOMPARE(page->gradeEdit(true, 3, 1)->text(), QStringLiteral("5.5"));

    // Winners stored; the tie waits for the referee.
    QCOMPARE(boutRow(0), (QStringList{"1", "Ким", "9.300", "Ли", "9.200", "Ким"}));
    QCOMPARE(boutRow(1).last(), QStringLiteral("Пак"));
    QCOMPARE(boutRow(2).last(), QStringLiteral("Равный счёт: решение рефери"));
    QCOMPARE(boutRow(3).last(), QStringLiteral("Смирнова"));
    // Three bouts have a winner, but the tied one does not, and a round cannot be paired from an
    // incomplete set of winners.
    QVERIFY(!court->button("btnNextRoundOlimp")->isEnabled());
    // One result per athlete although two forms were performed; losers and the tied pair are
    // included.
    QCOMPARE(count("SELECT COUNT(*) FROM rang WHERE rang_category = 'Юниоры'"), 8);

    // The decisions survive a restart; the referee gives bout 3 to the red corner.
    QVERIFY(court->restart());
    // The restart replaces the console, so the page, its table and later the screen are fetched
    // again instead of being used through the old pointers.
    page = court->sbs;
    auto *table = page->findChild<QTableWidget *>("boutTable");
    QCOMPARE(boutRow(0).last(), QStringLiteral("Ким"));
    // Bout 1 was settled on score, so the referee has nothing to decide there; the tied bout in
    // row 2 opens the buttons.
    table->setCurrentCell(0, 0);
    QVERIFY(!court->button("btnRefereeRed")->isEnabled());
    table->setCurrentCell(2, 0);
    QVERIFY(court->button("btnRefereeRed")->isEnabled());
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("btnRefereeRed");
    QCOMPARE(boutRow(2).last(), QStringLiteral("Морозова (решение рефери)"));

    // The next round from the winners, one form, seen before it is stored.
    QTest::mouseClick(page->findChild<QRadioButton *>("phum1"), Qt::LeftButton);
    court->settle();
    QVERIFY(court->button("btnNextRoundOlimp")->isEnabled());
    // Refusing first shows that the pairing is a preview: the text is complete, yet no row of
    // round 2 exists afterwards.
    answers->answers.enqueue(QMessageBox::No);
    court->click("btnNextRoundOlimp");
    // Neighbouring winners meet, bout 1 with bout 2 and bout 3 with bout 4. Морозова is here
    // through the referee's decision alone.
    QVERIFY(answers->shown.last().text.contains("1. Ким — Пак\n2. Морозова — Смирнова"));
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2"), 0);
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("btnNextRoundOlimp");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2"), 4);
    // Storing the round also switches the list to it, so boutRow() below reads round 2.
    QCOMPARE(page->findChild<QComboBox *>("boutRound")->currentText(), QStringLiteral("Юниоры — круг 2"));

    screen = page->olympicScreen();
    // Пак wins by 8.6 to 8.5 and Морозова by 9.7 to 8.0. One form each means one call per athlete,
    // blue before red.
    for (const Form &f :
         QList<Form>{{"Ким", 35, 50, 0}, {"Пак", 36, 50, 0}, {"Морозова", 39, 58, 0}, {"Смирнова", 30, 50, 0}})
        QVERIFY(runPerformance(f.athlete, f.accuracy, f.presentation));
    QCOMPARE(screenText("total1"), QStringLiteral("9.700")); // one form: the form is the result
    QCOMPARE(boutRow(0).last(), QStringLiteral("Пак"));
    QCOMPARE(boutRow(1).last(), QStringLiteral("Морозова"));

    // The final: two winners, one bout.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("btnNextRoundOlimp");
    QCOMPARE(count("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 3"), 2);
    // The bout has not been performed, so a dash stands for the score. The remaining two columns
    // are left out of the comparison.
    QCOMPARE(boutRow(0).mid(0, 4), (QStringList{"1", "Пак", "—", "Морозова"}));

    // The final decides the medals: its winner and its loser, then the
    // semi-finals' losers share the bronze; the first round's losers have none.
    QVERIFY(runPerformance("Пак", 38, 55));
    QVERIFY(runPerformance("Морозова", 37, 55));
    SqlRequest sql;
    const QList<Medals::Category> medals = Standings::finishedCategories(sql, Medals::Rule());
    QCOMPARE(medals.size(), 1);
    QStringList awarded;
    for (const Medals::Winner &w : medals.first().winners)
        awarded << QStringLiteral("%1 %2 %3").arg(Medals::medalName(w.medal)).arg(w.place).arg(w.athlete.name);
    // Ким lost to Пак and Смирнова to Морозова in round 2, so both get place 3 and no fourth place
    // is listed.
    QCOMPARE(awarded, (QStringList{"Золото 1 Пак", "Серебро 2 Морозова", "Бронза 3 Ким", "Бронза 3 Смирнова"}));
}

// The round's protocol is written when its last bout ends and again when the
// referee settles a tie later; the decision of that tie shows only for its
// own bout, never under the athletes of the bout on the screen.
void TestSbsOlimpicWindow::roundProtocolAndLateDecision()
{
    // This comes before open(), so a skipped run leaves `court` null for cleanup().
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    // Directory and competition name are set before the console opens. The protocol is then
    // written into the temporary folder, where its path is built below.
    SettingsHelper().directory(folder.path());
    SettingsHelper().competition("Кубок города");
    open(3);
    QVERIFY(court->seatJudges());
    SBSOlimpicWindow *page = court->sbs;
    Ekran_olimpic *screen = page->olympicScreen();
    page->findChild<QLineEdit *>("catEdit")->setText("Дети");
    page->findChild<QTextEdit *>("sport1")->setPlainText("Ким\nПак");
    page->findChild<QTextEdit *>("sport2")->setPlainText("Ли\nЧен");
    court->click("OK");

    // Starting and stopping read only the rows that changed, not the whole day.
    QSignalSpy activeReset(page->activeTable()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy allReset(page->allTable()->model(), &QAbstractItemModel::modelReset);
    court->click("start");
    // Stopping asks for confirmation. Ким returns to the head of the queue, which is why the first
    // runPerformance() below names him again.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("stopBtn_2");
    QVERIFY(!page->performanceRun()->isRunning());

    // Bout 1 tied for the referee; bout 2 lost by Пак's deduction (9.300 - 0.300 against 9.100).
    QVERIFY(runPerformance("Ким", 36, 55));
    QVERIFY(runPerformance("Ли", 36, 55));
    QVERIFY(runPerformance("Пак", 38, 55, 1));
    QVERIFY(runPerformance("Чен", 36, 55));
    QCOMPARE(activeReset.count(), 0);
    QCOMPARE(allReset.count(), 0);
    QCOMPARE(page->activeTable()->model()->rowCount(), 0);

    const QString pdf = folder.filePath(QStringLiteral("Дети_krug_1.pdf"));
    // The file is converted anew at each call, so the second call sees the rewritten protocol.
    // simplified() turns line breaks and runs of spaces into single spaces; otherwise a phrase
    // wrapped on the page would not be found.
    auto text = [&] {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    };
    QVERIFY(QFile::exists(pdf));
    QString protocol = text();
    for (const char *part : {"Кубок города", "Протокол пар (олимпийская система)", "Категория: Дети. Круг 1",
                             "Судей: 3", "Равный счёт: решение рефери не принято", "Победа красного угла: Чен",
                             "по оценке", "оценка 9.300, вычет −0.300 (1 × 0.3: время)", "9.000", "Главный судья"})
        QVERIFY2(protocol.contains(QString::fromUtf8(part)), part);

    // Bout 2 is on the screen; the referee gives bout 1 to its blue corner.
    QVERIFY(!screen->findChild<QLabel *>("winRed")->isHidden());
    // Saved to be compared after the referee's decision, which concerns the other bout and has to
    // leave this line as it is.
    const QString corners = page->findChild<QLabel *>("lWinner")->text();
    QCOMPARE(corners, QStringLiteral("Пара 2: победа красного угла — Чен."));
    page->findChild<QTableWidget *>("boutTable")->setCurrentCell(0, 0);
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("btnRefereeBlue");
    QCOMPARE(boutRow(0).last(), QStringLiteral("Ким (решение рефери)"));
    // The blue corner won bout 1, but the screen shows bout 2, won by red. A blue sign here would
    // credit Пак with Ким's decision.
    QVERIFY(screen->findChild<QLabel *>("winBlue")->isHidden());
    QVERIFY(!screen->findChild<QLabel *>("winRed")->isHidden());
    QCOMPARE(screen->findChild<QLabel *>("sport1")->text(), QStringLiteral("Пак"));
    QCOMPARE(page->findChild<QLabel *>("lWinner")->text(), corners);
    protocol = text();
    QVERIFY(protocol.contains(QStringLiteral("Победа синего угла: Ким")));
    QVERIFY(protocol.contains(QStringLiteral("при полном равенстве — решение рефери")));

    // On demand, for the round on show, after the file went.
    QVERIFY(QFile::remove(pdf));
    court->click("btnProtocolOlimp");
    QVERIFY(QFile::exists(pdf));

    // The cut-off console neither lists the olympic category nor writes its protocol.
    delete court;
    court = new TestCourt(3, 1);
    QCOMPARE(court->console->findChild<QTableWidget *>("tableCategory")->rowCount(), 0);
}

// Ctrl+S mounts a new console: the poomsae chosen stay, so the next round is
// built with them.
void TestSbsOlimpicWindow::formChoiceOutlivesTheConsole()
{
    open(3);
    // Two forms differ from the initial choice of one, so finding them after the restart proves
    // that they were saved and not just defaulted.
    QTest::mouseClick(court->sbs->findChild<QRadioButton *>("phum2"), Qt::LeftButton);
    court->settle();
    court->sbs->findChild<QComboBox *>("comboBoxFirstOlimpic")->setCurrentIndex(3);
    court->sbs->findChild<QComboBox *>("comboBoxSecondOlimpic")->setCurrentIndex(8);
    QVERIFY(court->restart());
    SBSOlimpicWindow *page = court->sbs;
    QCOMPARE(page->formsPerPerformance(), 2);
    QVERIFY(page->findChild<QRadioButton *>("phum2")->isChecked());
    QVERIFY(!page->findChild<QComboBox *>("comboBoxSecondOlimpic")->isHidden());
    QCOMPARE(page->findChild<QComboBox *>("comboBoxFirstOlimpic")->currentIndex(), 3);
    QCOMPARE(page->findChild<QComboBox *>("comboBoxSecondOlimpic")->currentIndex(), 8);
    // The way back is checked too: one form has to replace the saved two, and the second list has
    // to be hidden again.
    QTest::mouseClick(page->findChild<QRadioButton *>("phum1"), Qt::LeftButton);
    court->settle();
    QVERIFY(court->restart());
    QCOMPARE(court->sbs->formsPerPerformance(), 1);
    QVERIFY(court->sbs->findChild<QComboBox *>("comboBoxSecondOlimpic")->isHidden());
}

// A judge's wrong grade turned a bout: corrected on «Пары», the bout goes to
// the other corner and the next round, not begun, pairs the new winner.
void TestSbsOlimpicWindow::correctionTurnsABout()
{
    open(3);
    QVERIFY(court->seatJudges());
    SBSOlimpicWindow *page = court->sbs;
    page->findChild<QLineEdit *>("catEdit")->setText("Дети");
    page->findChild<QTextEdit *>("sport1")->setPlainText("Ким\nПак");
    page->findChild<QTextEdit *>("sport2")->setPlainText("Ли\nЧен");
    court->click("OK");
    QVERIFY(runPerformance("Ким", 38, 55)); // 9.300
    QVERIFY(runPerformance("Ли", 37, 55));  // 9.200
    QVERIFY(runPerformance("Пак", 38, 55));
    QVERIFY(runPerformance("Чен", 36, 55));
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("btnNextRoundOlimp");
    SqlRequest sql;
    QCOMPARE(sql.roundList("Дети", 2), QStringList({"Ким", "Пак"}));

    auto *table = page->findChild<QTableWidget *>("boutTable");
    // Making round 2 switched the list to it. The correction concerns round 1, so the list is
    // turned back and reloaded before cells are selected.
    page->findChild<QComboBox *>("boutRound")->setCurrentIndex(0);
    page->loadBouts();
    // Column 0 holds the bout number. With no athlete chosen the click ends in an information box,
    // and the dialog script has not been queued yet.
    table->setCurrentCell(0, 0); // the bout, not an athlete: nothing opens
    court->click("btnCorrectOlimp");
    QCOMPARE(answers->shown.last().kind, QStringLiteral("information"));

    table->setCurrentCell(0, 3); // Ли, the red corner
    answers->dialogRuns.enqueue([](QDialog &dialog) {
        // The old value of 3.7 confirms that the dialog opened on Ли's grades. On another value
        // the script rejects it, and the unchanged bout fails the comparisons below.
        auto *box = dialog.findChild<QDoubleSpinBox *>("accuracy_1_1");
        if (!box || box->value() != 3.7)
            return int(QDialog::Rejected);
        // One judge changes from 9.2 to 9.7, the other two stay: (9.7 + 9.2 + 9.2) / 3 = 9.3667,
        // shown as 9.367 and now above Ким's 9.300.
        box->setValue(4.2); // 9.367
        dialog.findChild<QLineEdit *>("reasonEdit")->setText("судья 1 нажал 3.7 вместо 4.2");
        dialog.findChild<QComboBox *>("orderedByCombo")->setEditText("Главный судья");
        return int(QDialog::Accepted);
    });
    court->click("btnCorrectOlimp");
    QCOMPARE(boutRow(0), (QStringList{"1", "Ким", "9.300", "Ли", "9.367", "Ли"}));
    // Ли takes Ким's position in the pairing and Пак keeps his. Rebuilding is possible because no
    // performance of round 2 has begun.
    QCOMPARE(sql.roundList("Дети", 2), QStringList({"Ли", "Пак"}));
    QVERIFY(answers->shown.last().text.contains("составлен заново"));
    QCOMPARE(count("SELECT COUNT(*) FROM correction WHERE correction_athlete = 'Ли'"), 1);
}

// An athlete who does not come loses the bout by walkover: the opponent goes
// on without performing, the hall and the page are told, the round completes.
void TestSbsOlimpicWindow::walkover()
{
    open(3);
    QVERIFY(court->seatJudges());
    SBSOlimpicWindow *page = court->sbs;
    page->findChild<QLineEdit *>("catEdit")->setText("Юниоры");
    page->findChild<QTextEdit *>("sport1")->setPlainText("Ким\nПак");
    page->findChild<QTextEdit *>("sport2")->setPlainText("Ли\nЧен");
    court->click("OK");
    QCOMPARE(page->activeTable()->model()->rowCount(), 4);

    // count() serves here as a lookup: it returns the first column of the first row, in this case
    // the performance id of Ли.
    QVERIFY(court->markAthlete(count("SELECT idvistuplenie FROM vistuplenie WHERE vistuplenie_sportsmen = 'Ли'"),
                               "statusDisqualified", QStringLiteral("поведение")));
    // Ким wins without performing, so his row leaves the queue with Ли's and only bout 2 remains.
    QCOMPARE(page->activeTable()->model()->rowCount(), 2); // neither corner of bout 1 performs
    QCOMPARE(boutRow(0),
             (QStringList{"1", "Ким", "—", "Ли — Дисквалифицирован", "—", "Ким (без выступления соперника)"}));
    const QString said
        = QStringLiteral("Пара 1: победа синего угла — Ким. Без выступления соперника (Дисквалифицирован).");
    QCOMPARE(page->findChild<QLabel *>("lWinner")->text(), said);
    Ekran_olimpic *screen = page->olympicScreen();
    QCOMPARE(screen->findChild<QLabel *>("lDecision")->text(),
             QStringLiteral("Победа без выступления соперника (Дисквалифицирован)"));
    QVERIFY(!screen->findChild<QLabel *>("winBlue")->isHidden());
    // The absent athlete is still named on the screen, so the hall can see whom the decision
    // concerns.
    QCOMPARE(screen->findChild<QLabel *>("sport2")->text(), QStringLiteral("Ли"));

    QNetworkAccessManager network;
    auto now = [&] {
        QNetworkReply *reply = network.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/now").arg(court->core->liveResults()->port()))));
        // The spy can be attached after get() because `finished` is emitted later, from the event
        // loop that wait() runs.
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        // deleteLater() acts when control returns to the event loop, so the reply can still be
        // read on the next line. After a timeout the result is an empty object, which does not
        // match the expected decision.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value("last").toObject();
    };
    // The page is updated separately from the console, so the request is repeated until the text
    // appears or the time runs out.
    QTRY_COMPARE(now().value("decision").toString(),
                 QStringLiteral("Дисквалифицирован: поведение — победа соперника без выступления"));

    QVERIFY(runPerformance("Пак", 38, 55));
    QVERIFY(runPerformance("Чен", 37, 55));
    QCOMPARE(boutRow(1).last(), QStringLiteral("Пак"));
    // The walkover counts as a finished bout: one bout was performed, yet both have a winner.
    QVERIFY(court->button("btnNextRoundOlimp")->isEnabled()); // Ким and Пак go on
}

QTEST_MAIN(TestSbsOlimpicWindow)
#include "tst_sbsolimpicwindow.moc"
