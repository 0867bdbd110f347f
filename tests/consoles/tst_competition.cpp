/*
 * Plays a ten-athlete competition from the seating of the judges to the end of a second round, and
 * compares the screen, the database and the exported files with fixed tables. A second test counts
 * the database statements between a judge's grade and its echo. The athletes from field() go one
 * performance at a time through runForm(), which works on the court and judge count that
 * competition() leaves in the members. The steps build on one another: seating precedes the
 * performances, the ranking needs accepted grades, and round 2 is made from that ranking.
 */
#include "base/settingshelper.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/mainwindow.h"
#include "screens/ekran_ocen.h"
#include "server/servertcp.h"
#include "store/database.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

// A whole cut-off competition through the real program objects: the main
// window, the terminal server on a free port, the database and simulated
// judge terminals over TCP. The expected rankings were worked out by hand.
class TestCompetition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void competition_data();
    void competition();
    void gradeReachesItsEchoInTwoStatements_data();
    void gradeReachesItsEchoInTwoStatements();

private:
    // Grades are whole tenths, so 38 stands for 3.8. Index j in a list belongs to judge j + 1, and
    // each list must hold at least as many grades as there are judges, because runForm() indexes
    // them by judge.
    struct Athlete
    {
        QString name;
        QList<int> accuracy1, presentation1, accuracy2, presentation2;
    };
    // The scores are kept as the texts the ranking table shows, so the test also pins the rounding
    // and the number of decimals.
    struct Expected
    {
        QString name, presentation, overall, total;
    };

    QList<Athlete> field(int judges) const;
    bool runForm(const Athlete &athlete, int form, const char *how);
    static QString gradesCell(const Athlete &a);

    TestSupport::Fixture fixture;
    // Set from fixture.reset() at the start of each test. File names and dialog answers are queued
    // here before the click that needs them, and the messages shown are read back from it.
    ScriptedDialogs *answers = nullptr;
    // Holds the list file and one export directory per judge count; QTemporaryDir removes it all
    // when the test object goes.
    QTemporaryDir folder;
    // Points at the court of the running test. The owner is a QScopedPointer local to that test,
    // so a QVERIFY that returns early still closes the court.
    TestCourt *court = nullptr;
    int judges = 0;
};

void TestCompetition::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

// Builds ten athletes for a panel of n judges. The first has differing grades, so that averaging
// and, with five judges, the dropped extremes matter; the other nine get one accuracy and one
// presentation grade from the whole panel in both forms, which makes their totals easy to check:
// 35 and 55 give 9.000.
QList<TestCompetition::Athlete> TestCompetition::field(int n) const
{
    auto same = [n](int grade) {
        QList<int> grades;
        for (int j = 0; j < n; ++j)
            grades << grade;
        return grades;
    };
    auto uniform = [&](const QString &name, int a, int p) { return Athlete{name, same(a), same(p), same(a), same(p)}; };
    QList<Athlete> list;
    if (n == 3) // 38/37/36 + 55/56/56 gives 9.266; 39/38/37 + 55/56/57 gives 9.400
        list << Athlete{"Иванова Анна", {38, 37, 36}, {55, 56, 56}, {39, 38, 37}, {55, 56, 57}};
    else // 30 and 39, 50 and 58 dropped: 8.800; then 10.000
        list << Athlete{"Иванова Анна", {30, 32, 34, 36, 39}, {50, 52, 54, 56, 58}, same(40), same(60)};
    // Three of these tie at 9.100: 36 + 55, 37 + 54 and 34 + 57. The expected table places them by
    // presentation, 5.7 before 5.5 before 5.4, so changing one of these numbers changes what the
    // test proves.
    list << uniform("Пак Мин Джи", 40, 60) << uniform("Соколова Дарья", 35, 55) << uniform("О'Нил Кейт", 36, 55)
         << uniform("Ким Юна", 37, 54) << uniform("Ли Со Ён", 30, 50) << uniform("Смирнова Ева", 33, 52)
         << uniform("Морозова Ольга", 34, 57) << uniform("Ахмедова Лейла", 31, 51) << uniform("Чен Мэй", 38, 58);
    return list;
}

// Rebuilds the «Оценки» cell: accuracy above presentation, and an empty line between the forms.
// Accuracy 38, 37, 36 becomes "|3.8|3.7|3.6|".
QString TestCompetition::gradesCell(const Athlete &a)
{
    auto line = [](const QList<int> &grades) {
        QString text = "|";
        for (int g : grades)
            text += QString::number(g / 10.0, 'f', 1) + "|";
        return text;
    };
    return line(a.accuracy1) + "\n" + line(a.presentation1) + "\n\n" + line(a.accuracy2) + "\n" + line(a.presentation2);
}

// Starts the next form (unless it started by itself), has every judge grade
// it, and accepts it by button or by the auto-start countdown.
bool TestCompetition::runForm(const Athlete &athlete, int form, const char *how)
{
    // A byte array lets the mode be compared by content; two const char pointers would be compared
    // by address.
    const QByteArray mode(how);
    if (court->button("start")->isEnabled())
        court->click("start");
    else if (!TestCourt::waitUntil([&] { return court->console->performance().pokaz == form; }))
        return false;
    // Read after the start, since grades and messages are tied to this performance id. The name
    // check that follows also proves that the queue runs in the expected order.
    const int id = court->console->performance().idvist;
    if (court->console->performance().sportsmen != athlete.name)
        return false;
    // Every judge is ready once "all ready" follows this performance's start
    // (the countdown may have started it before we got here).
    auto isStart
        = [id](const QJsonObject &m) { return m.value("command").toInt() == 1 && m.value("idvist").toInt() == id; };
    for (TerminalClient *t : court->terminals) {
        if (t->waitFor(isStart).isEmpty())
            return false;
        // The terminal keeps messages from earlier forms, so the search walks back from the newest
        // one to this performance's start. It ends within the list because waitFor() has just
        // found such a message. Command 2 is then looked for from that index, or the one of an
        // earlier form would satisfy the wait.
        int started = t->received().size() - 1;
        while (!isStart(t->received().at(started)))
            --started;
        if (t->waitForCommand(2, 5000, started).isEmpty())
            return false;
    }

    if (mode == "drop") {
        // Judge 2's terminal drops and comes back with the number it had.
        TerminalClient *second = court->terminals[1];
        second->disconnectFromServer();
        if (!TestCourt::waitUntil(
                [&] { return court->console->judgeButton(2)->styleSheet() == "background-color:red"; }))
            return false;
        // Marks where the old messages end, so that the command 7 awaited below is an answer to
        // the reconnection.
        const int before = second->received().size();
        if (!second->connectToServer("127.0.0.1", court->server->serverPort()))
            return false;
        second->announceReconnect(2);
        if (second->waitForCommand(7, 5000, before).isEmpty())
            return false;
        if (court->console->judgeButton(2)->styleSheet() != "background-color:green")
            return false;
    }

    const QList<int> &accuracy = form == 1 ? athlete.accuracy1 : athlete.accuracy2;
    const QList<int> &presentation = form == 1 ? athlete.presentation1 : athlete.presentation2;
    for (int j = 0; j < judges; ++j)
        court->terminals[j]->sendGrade(id, accuracy[j], presentation[j]);
    if (!TestCourt::waitUntil([&] { return court->button("prinat")->isEnabled(); }))
        return false;
    // Every terminal saw the echo of the stored grades.
    if (court->terminals[0]
            ->waitFor([&](const QJsonObject &m) {
                return m.value("command").toInt() == 3 && m.value("ocenkiCount").toInt() == judges;
            })
            .isEmpty())
        return false;

    // With the countdown at 0 the console accepts the form and starts the next performance. The
    // proof is a new non-zero idvist; 0 is excluded because it would mean that nothing runs. The
    // box is cleared again so that later forms wait for their buttons, and the next runForm() call
    // finds «start» disabled and takes up the performance already running.
    if (mode == "auto") {
        auto *autoStart = court->console->findChild<QCheckBox *>("checkBox");
        court->console->findChild<QSpinBox *>("spinBoxStart")->setValue(0);
        autoStart->setChecked(true);
        court->console->startAutoTimer();
        // The countdown accepts, then starts the next performance by itself.
        const bool done = TestCourt::waitUntil(
            [&] { return court->console->performance().idvist != id && court->console->performance().idvist != 0; },
            10000);
        autoStart->setChecked(false);
        return done;
    }
    court->click("prinat");
    // Acceptance disables the button, so one that is still enabled means the form was not taken.
    return !court->button("prinat")->isEnabled();
}

// Eight is the number the console itself proposes for ten athletes; nine overrides that proposal
// and gives a different running order in round 2.
void TestCompetition::competition_data()
{
    QTest::addColumn<int>("judgeCount");
    QTest::addColumn<int>("qualifiers");
    QTest::newRow("3 judges, 8 go on") << 3 << 8;
    QTest::newRow("5 judges, 9 go on") << 5 << 9;
}

void TestCompetition::competition()
{
    QFETCH(int, judgeCount);
    QFETCH(int, qualifiers);
    judges = judgeCount;
    answers = fixture.reset();
    // Each judge count exports to its own directory, because the listing is later compared as a
    // whole and files of the other data row would break it.
    const QString exportDir = folder.path() + "/" + QString::number(judges);
    QDir().mkpath(exportDir);
    SettingsHelper().directory(exportDir);
    court = new TestCourt(judges);
    const QScopedPointer<TestCourt> owner(court);

    // 1. The judges connect and are given their numbers by the judge buttons.
    QVERIFY(court->seatJudges());
    for (int n = 1; n <= judges; ++n)
        QCOMPARE(court->terminals[n - 1]->judgeNumber(), n);

    // 2. Ten athletes with two forms from a CSV file.
    const QList<Athlete> athletes = field(judges);
    const QString category = "Дети 8-9 \"А\"";
    // The first line carries the category, the second the headings, and athletes follow from the
    // third. The forms "9,10" count from one, while the database ids checked below are 8 and 9.
    QString csv = category + ";;\nномер;фио;клуб;пхумсе\n";
    for (int i = 0; i < athletes.size(); ++i)
        csv += QString::number(i + 1) + ";" + athletes[i].name + ";Сокол;9,10\n";
    const QString csvPath = folder.filePath("list.csv");
    QFile file(csvPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(csv.toUtf8());
    file.close();
    answers->files.enqueue(csvPath);
    // The expected warning has to be announced before the click that causes it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Выбран файл: "));
    court->click("btnLoadCSV");
    court->click("OK");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Выступление(я) добавлены!"));
    QSqlQuery rows(QStringLiteral("SELECT COUNT(*), MIN(phumse_idphumse), MAX(phumse_idphumse) FROM vistuplenie"));
    QVERIFY(rows.next());
    // Ten athletes with two forms each make 20 rows.
    QCOMPARE(rows.value(0).toInt(), 20);
    QCOMPARE(rows.value(1).toInt(), 8); // Корё
    QCOMPARE(rows.value(2).toInt(), 9); // Кымган

    // 3. Every performance: start, joins, grades, acceptance.
    for (int i = 0; i < athletes.size(); ++i) {
        const Athlete &a = athletes[i];
        // The second athlete's first form is accepted by the countdown and the third's is graded
        // after a dropped connection; the rest go by button.
        QVERIFY2(runForm(a, 1, i == 1 ? "auto" : i == 2 ? "drop" : "button"), qPrintable(a.name));
        if (i == 3) {
            // 6. The program restarts between the two forms; the first comes back.
            QVERIFY(court->restart());
            QVERIFY2(runForm(a, 2, "button"), qPrintable(a.name + " after the restart"));
            // Row 0 is the accuracy of the first form: 36 shows as 3.6, and 3.6 + 5.5 gives the
            // 9.100 checked in total1.
            QCOMPARE(court->console->gradeEdit(0, 1)->text(), QStringLiteral("3.6"));
            QVERIFY(court->console->gradeEdit(0, 1)->isEnabled()); // shown, not greyed out
            QCOMPARE(court->console->findChild<QLineEdit *>("total1")->text(), QStringLiteral("9.100"));
            continue;
        }
        QVERIFY2(runForm(a, 2, "button"), qPrintable(a.name));
        if (i == 0) {
            // With three judges the mean of 9.2667 and 9.4 is 9.333; with five, the mean of 8.8
            // and 10.0 is 9.400. The first athlete to finish stands in first place.
            const QString total = judges == 3 ? "9.333" : "9.400";
            QCOMPARE(court->console->findChild<QLineEdit *>("total")->text(), total);
            QCOMPARE(court->console->scoreScreen()->findChild<QLabel *>("totalek")->text(), total + "\nМесто \n 1");
        }
    }
    QVERIFY(court->button("start")->isEnabled());
    QVERIFY(court->button("range")->isEnabled());

    // 4. The ranking tab, the places and the file, against the hand-made table
    // («Сумма общая»: every grade added, in points).
    const QList<Expected> expected
        = judges == 3 ? QList<Expected>{{"Пак Мин Джи", "6.000", "60.0", "10.000"},
                                        {"Чен Мэй", "5.800", "57.6", "9.600"},
                                        {"Иванова Анна", "5.583", "56.0", "9.333"},
                                        {"Морозова Ольга", "5.700", "54.6", "9.100"},
                                        {"О'Нил Кейт", "5.500", "54.6", "9.100"},
                                        {"Ким Юна", "5.400", "54.6", "9.100"},
                                        {"Соколова Дарья", "5.500", "54.0", "9.000"},
                                        {"Смирнова Ева", "5.200", "51.0", "8.500"},
                                        {"Ахмедова Лейла", "5.100", "49.2", "8.200"},
                                        {"Ли Со Ён", "5.000", "48.0", "8.000"}}
                      : QList<Expected>{
                          {"Пак Мин Джи", "6.000", "100.0", "10.000"},  {"Чен Мэй", "5.800", "96.0", "9.600"},
                          {"Иванова Анна", "5.700", "94.1", "9.400"},   {"Морозова Ольга", "5.700", "91.0", "9.100"},
                          {"О'Нил Кейт", "5.500", "91.0", "9.100"},     {"Ким Юна", "5.400", "91.0", "9.100"},
                          {"Соколова Дарья", "5.500", "90.0", "9.000"}, {"Смирнова Ева", "5.200", "85.0", "8.500"},
                          {"Ахмедова Лейла", "5.100", "82.0", "8.200"}, {"Ли Со Ён", "5.000", "80.0", "8.000"}};
    // These widgets are looked up after the restart in step 3 and used again after round 2, so the
    // lookup must not move before that restart.
    auto *categories = court->console->findChild<QTableWidget *>("tableCategory");
    QCOMPARE(categories->rowCount(), 1);
    QCOMPARE(categories->item(0, 0)->text(), category);
    court->console->on_tableCategory_itemClicked(categories->item(0, 0));
    court->settle();
    QTabWidget *tabs = court->console->rankingTabs();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Круг 1"));
    auto *table = qobject_cast<QTableWidget *>(tabs->widget(0));
    QCOMPARE(table->rowCount(), 10);
    // The expected file is put together from the very texts compared with the table cells below,
    // which holds the screen and the file to the same content: quoted fields, semicolons and CRLF
    // line ends.
    QString fileText = "\"Место\";\"Спортсмен\";\"Оценки\";\"Презентация\";\"Сумма общая\";\"Оценка\";\"Клуб\"\r\n";
    for (int r = 0; r < 10; ++r) {
        const Expected &e = expected[r];
        QString cell;
        // The grades are found by name, which works because the ten names differ.
        for (const Athlete &a : athletes) {
            if (a.name == e.name)
                cell = gradesCell(a);
        }
        // The club the list gave follows the scores.
        const QStringList row{QString::number(r + 1), e.name, cell, e.presentation, e.overall, e.total, "Сокол"};
        for (int c = 0; c < row.size(); ++c)
            QCOMPARE(table->item(r, c)->text(), row[c]);
        QStringList quoted;
        for (const QString &text : row)
            quoted << "\"" + text + "\"";
        fileText += quoted.join(';') + "\r\n";
    }
    SqlRequest sql;
    const QJsonObject places = sql.selectMesto(category, 1);
    QCOMPARE(places.size(), 10);
    // The quotation marks of the category appear as underscores in the file name, and the round
    // number ends it.
    QFile exported(exportDir + "/Дети 8-9 _А__krug_1.csv");
    QVERIFY2(exported.open(QIODevice::ReadOnly), qPrintable(exported.fileName()));
    QCOMPARE(QString::fromUtf8(exported.readAll()), fileText);
    // The ranking and the protocol to sign, no temporary file left behind.
    QCOMPARE(QDir(exportDir).entryList(QDir::Files),
             (QStringList{"Дети 8-9 _А__krug_1.csv", "Дети 8-9 _А__krug_1.pdf"}));

    // 5. The next round from the ranking.
    QCOMPARE(court->console->proposedAdvance(), 8);
    QVERIFY(court->button("btnNextKrug")->isEnabled());
    // The dialog runs inside the click below, so its answer has to be queued first.
    answers->dialogRuns.enqueue([qualifiers](QDialog &dialog) {
        dialog.findChild<QSpinBox *>("spinBox")->setValue(qualifiers);
        return int(QDialog::Accepted);
    });
    court->click("btnNextKrug");
    const QStringList next = court->console->findChild<QTextEdit *>("perfomanceText")->toPlainText().split('\n');
    if (qualifiers == 8) // eighth place first, the winner last
        QCOMPARE(next, (QStringList{"Смирнова Ева", "Соколова Дарья", "Ким Юна", "О'Нил Кейт", "Морозова Ольга",
                                    "Иванова Анна", "Чен Мэй", "Пак Мин Джи"}));
    else // in the order they performed; the tenth stays out
        QCOMPARE(next, (QStringList{"Иванова Анна", "Пак Мин Джи", "Соколова Дарья", "О'Нил Кейт", "Ким Юна",
                                    "Смирнова Ева", "Морозова Ольга", "Ахмедова Лейла", "Чен Мэй"}));
    QCOMPARE(court->console->findChild<QLineEdit *>("catEdit")->text(), category);
    // One form per athlete in round 2, so the row count equals the number of qualifiers and not
    // twice that.
    QTest::mouseClick(court->console->findChild<QRadioButton *>("phum1"), Qt::LeftButton);
    court->settle();
    court->click("OK");
    QSqlQuery round2(QStringLiteral("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2"));
    QVERIFY(round2.next());
    QCOMPARE(round2.value(0).toInt(), qualifiers);

    // Round 2 runs like the first.
    for (const QString &name : next) {
        Athlete a;
        for (const Athlete &candidate : athletes) {
            if (candidate.name == name)
                a = candidate;
        }
        QVERIFY2(runForm(a, 1, "button"), qPrintable(name));
    }
    QCOMPARE(sql.countRang(category, 2), qualifiers);
    court->console->on_tableCategory_itemClicked(categories->item(0, 0));
    court->settle();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("Круг 2"));
    QVERIFY(QFile::exists(exportDir + "/Дети 8-9 _А__krug_2.csv"));
}

// The number selects the scoring system for the court and for the SQL request; the second column
// names the start button of the matching page.
void TestCompetition::gradeReachesItsEchoInTwoStatements_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("cut-off grades") << 1 << QByteArray("start");
    QTest::newRow("flag votes") << 3 << QByteArray("startFlags");
}

// From a grade's arrival to its echo the database is asked twice: the grade
// stored where the seat and the running performance match, and the form's
// grades read back. A grade sent again unchanged costs no more.
void TestCompetition::gradeReachesItsEchoInTwoStatements()
{
    QFETCH(int, system);
    QFETCH(QByteArray, start);
    answers = fixture.reset();
    const int judges = 3;
    court = new TestCourt(judges, system);
    const QScopedPointer<TestCourt> owner(court);
    QVERIFY(court->seatJudges());
    if (system == 1)
        court->addAthletes("Юниоры", {"Ким"}, 1);
    else {
        court->flags->findChild<QLineEdit *>("catEditFlags")->setText("Юниоры");
        // A flag match takes a pair, written on one line with a bar between the two names.
        court->flags->findChild<QTextEdit *>("textEditFlags")->setPlainText("Ким|Ли");
        court->click("OKFlags");
    }
    court->click(start.constData());
    // Waiting for command 2 keeps the judges' joining out of the statement count.
    for (TerminalClient *t : court->terminals)
        QVERIFY(!t->waitForCommand(2).isEmpty()); // all ready
    // Called before any grade goes out; the test takes just the performance id from its result.
    const int id = SqlRequest().deleteGradesPerfomance(system).value("idvist").toInt();
    QVERIFY(id > 0);
    for (int n = 1; n <= judges + 1; ++n) {
        const int judge = n <= judges ? n : 1; // the last: judge 1's grade again, unchanged
        TerminalClient *t = court->terminals[judge - 1];
        // Judge 1 is in the earlier echoes too, so on the repeated pass the wait must start after
        // the messages already received.
        const int from = t->received().size();
        const quint64 before = statementsSent();
        if (system == 1)
            t->sendGrade(id, 37, 55);
        else
            t->sendVote(id, judge != 2);
        // The echo counts once it lists a grade with this judge's number. The statements are
        // compared after that, so storing and reading back both fall inside the limit of two.
        const QJsonObject echo = t->waitFor(
            [judge](const QJsonObject &m) {
                for (const QJsonValue &g : m.value("ocenki").toArray())
                    if (g.toObject().value("ocenki_nomsud").toInt() == judge)
                        return true;
                return false;
            },
            5000, from);
        QVERIFY2(!echo.isEmpty(), qPrintable(QStringLiteral("judge %1").arg(judge)));
        QVERIFY2(statementsSent() - before <= 2,
                 qPrintable(QStringLiteral("judge %1: %2 statements").arg(judge).arg(statementsSent() - before)));
    }
    QSqlQuery stored(QStringLiteral("SELECT COUNT(*) FROM ocenki"));
    QVERIFY(stored.next());
    // Four grades were sent and three rows remain: the repeated one replaced its row or left it
    // alone.
    QCOMPARE(stored.value(0).toInt(), judges);
}

// Built with Qt Widgets, this macro creates the QApplication the windows need. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCompetition)
#include "tst_competition.moc"
