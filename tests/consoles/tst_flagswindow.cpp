#include "base/settingshelper.h"
#include "competition/court.h"
#include "competition/performancerun.h"
#include "consoles/cutofwindow.h"
#include "consoles/flagswindow.h"
#include "consoles/judgepanel.h"
#include "consoles/mainwindow.h"
#include "consoles/sbsolimpicwindow.h"
#include "screens/ekran_flag.h"
#include "server/liveresults.h"
#include "server/servertcp.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

// The flags console through the real program objects and simulated judge
// terminals that raise flags.
class TestFlagsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entry();
    void bout_data();
    void bout();
    void judgeBackMidBout();
    void eachConsoleItsOwnQueue();

private:
    QJsonObject liveNow(const QString &path = QStringLiteral("/api/now"));
    int tableRows(QTableView *view) const { return view->model()->rowCount(); }
    void open(int judges);
    void addBouts(const QString &category, const QString &lines);
    QString text(const char *name) const;

    TestSupport::Fixture fixture;
    ScriptedDialogs *answers = nullptr;
    TestCourt *court = nullptr;
};

void TestFlagsWindow::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestFlagsWindow::init()
{
    answers = fixture.reset();
}

void TestFlagsWindow::cleanup()
{
    delete court;
    court = nullptr;
    fixture.close();
}

void TestFlagsWindow::open(int judges)
{
    court = new TestCourt(judges, 3);
    QVERIFY(court->flags);
}

void TestFlagsWindow::addBouts(const QString &category, const QString &lines)
{
    court->flags->findChild<QLineEdit *>("catEditFlags")->setText(category);
    court->flags->findChild<QTextEdit *>("textEditFlags")->setPlainText(lines);
    court->click("OKFlags");
}

QString TestFlagsWindow::text(const char *name) const
{
    if (auto *label = court->flags->findChild<QLabel *>(name))
        return label->text();
    return court->flags->findChild<QTextEdit *>(name)->toPlainText();
}

void TestFlagsWindow::entry()
{
    open(3);
    FlagsWindow *page = court->flags;
    page->findChild<QTextEdit *>("textEditFlags")->setPlainText("Ким|Ли");
    court->click("OKFlags");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Категория пустая!"));
    page->findChild<QLineEdit *>("catEditFlags")->setText("K");
    page->findChild<QTextEdit *>("textEditFlags")->setPlainText("Ким|Ли\n\nПак Чен");
    court->click("OKFlags");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Строка 3 («Пак Чен»): нужна пара «синий|красный»."));
    QCOMPARE(page->activeTable()->model()->rowCount(), 0);

    addBouts("K", "Ким|Ли\nПак|Чен");
    QCOMPARE(answers->shown.last().text, QStringLiteral("Выступление(я) добавлены!"));
    QSqlQuery rows(QStringLiteral("SELECT vistuplenie_sportsmen, vistuplenie_pokaz FROM vistuplenie ORDER BY 1"));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QStringLiteral("Ким|Ли|Тхэгук Иль Джан"));
    QCOMPARE(rows.value(1).toInt(), 1);
    QCOMPARE(page->activeTable()->model()->rowCount(), 2);
    // The queue reads as the hall does: blue — red, the form.
    QAbstractItemModel *queue = page->activeTable()->model();
    QStringList pairs;
    for (int c = 0; c < queue->columnCount(); ++c)
        if (queue->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Спортсмен"))
            pairs << queue->index(0, c).data().toString() << queue->index(1, c).data().toString();
    QCOMPARE(pairs, (QStringList{"Ким — Ли, Тхэгук Иль Джан", "Пак — Чен, Тхэгук Иль Джан"}));

    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomanceFlags");
    QCOMPARE(page->allTable()->model()->rowCount(), 0);
}

void TestFlagsWindow::bout_data()
{
    QTest::addColumn<int>("judges");
    QTest::addColumn<QString>("flags"); // b/r per judge, as first raised
    QTest::addColumn<QString>("result");
    // Judge 2 (and with three judges judge 3 too) changes to blue.
    QTest::newRow("3 judges") << 3 << "brr"
                              << "3:0";
    QTest::newRow("5 judges") << 5 << "brrbr"
                              << "3:2";
}

namespace {
// Counts the layout requests that reach a widget.
struct LayoutRequests : QObject
{
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
    int count = 0;
};
} // namespace

void TestFlagsWindow::bout()
{
    QFETCH(int, judges);
    QFETCH(QString, flags);
    QFETCH(QString, result);
    open(judges);
    FlagsWindow *page = court->flags;
    QVERIFY(court->seatJudges());
    for (int i = 0; i < judges; ++i)
        court->terminals[i]->setVote(flags[i] == 'b' ? TerminalClient::Vote::Blue : TerminalClient::Vote::Red);
    // The judge-number reply tells the terminals they judge flag bouts.
    for (TerminalClient *t : court->terminals) {
        t->askJudgeNumber();
        QTRY_VERIFY(t->flagBouts());
    }
    addBouts("Юниоры", "Ким|Ли\nПак|Чен");
    court->click("startFlags");
    ZAVO::PerformanceRun *run = page->performanceRun();
    QVERIFY(run->isRunning());
    const int id = run->data().idvist;
    ekran_flag *screen = page->flagScreen();
    QCOMPARE(screen->findChild<QLabel *>("sportBlue")->text(), QStringLiteral("Ким"));

    // Every judge raises the flag it was given; the counts and tiles follow.
    const int firstBlue = flags.count('b');
    // Each vote comes on its own from the court's thread: all of them are waited for.
    QTRY_COMPARE(text("lFlagsBlue"), QString::number(firstBlue));
    QTRY_COMPARE(text("lFlagsRed"), QString::number(judges - firstBlue));
    QTRY_VERIFY(court->button("prinatFlags")->isEnabled());
    QCOMPARE(page->voteTile(2)->styleSheet(), QStringLiteral("background-color: red; color: white;"));
    QCOMPARE(screen->tile(2)->styleSheet(), QStringLiteral("background-color: red;"));

    // A judge changes its mind: the later flag replaces the earlier one. Its
    // tile and the counts change alone: nothing in the console is laid out
    // again, which would repaint the whole window at every flag.
    court->window->show(); // laid out as the secretary sees it
    QVERIFY(QTest::qWaitForWindowExposed(court->window));
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::sendPostedEvents();
    LayoutRequests relayouts(page);
    court->terminals[1]->sendVote(id, true);
    QTRY_COMPARE(text("lFlagsBlue"), QString::number(firstBlue + 1));
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::sendPostedEvents();
    QCOMPARE(page->voteTile(2)->styleSheet(), QStringLiteral("background-color: blue; color: white;"));
    QCOMPARE(relayouts.count, 0);
    if (judges == 3) {
        court->terminals[2]->sendVote(id, true);
        QTRY_COMPARE(text("lFlagsBlue"), QStringLiteral("3"));
    }
    // Both flags at once is no vote: refused, logged, nothing counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("flag vote of judge 1 refused"));
    court->terminals[0]->sendGrade(id, 1, 1);
    QTest::qWait(100);
    QCOMPARE(screen->findChild<QLineEdit *>("totalRed")->text(), text("lFlagsRed"));

    court->click("prinatFlags");
    QCOMPARE(run->state(), ZAVO::PerformanceRun::Accepted);
    QCOMPARE(text("lFlagsResult"), QStringLiteral("Ким — Ли — Победа синего: Ким (%1).").arg(result));
    QCOMPARE(screen->findChild<QLabel *>("lFlagDecision")->text(), QStringLiteral("Победа: Ким"));
    QCOMPARE(page->activeTable()->model()->rowCount(), 1);
    QSqlQuery rang(QStringLiteral("SELECT COUNT(*) FROM rang"));
    QVERIFY(rang.next());
    QCOMPARE(rang.value(0).toInt(), 0); // a decision, not a score
    const QString decided = QStringLiteral("Юниоры: Ким — Ли, %1, победа синего, Ким").arg(result);
    QCOMPARE(page->findChild<QTextEdit *>("textEdit_2")->toPlainText(), decided);

    // The decision is kept: after a restart the list still has it.
    QVERIFY(court->restart());
    QCOMPARE(court->flags->findChild<QTextEdit *>("textEdit_2")->toPlainText(), decided);
}

QJsonObject TestFlagsWindow::liveNow(const QString &path)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(court->core->liveResults()->port()).arg(path))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    const QJsonObject now = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return now;
}

// A judge terminal that drops during a flag bout and comes back (command 60,
// a terminal that was restarted and knows nothing) must judge flags again,
// and a flag it raised before the drop still counts.
void TestFlagsWindow::judgeBackMidBout()
{
    open(3);
    FlagsWindow *page = court->flags;
    QVERIFY(court->seatJudges());
    court->terminals[0]->setVote(TerminalClient::Vote::Blue);
    court->terminals[1]->setVote(TerminalClient::Vote::Red);
    for (TerminalClient *t : court->terminals) {
        t->askJudgeNumber();
        QTRY_VERIFY(t->flagBouts());
    }
    addBouts("Юниоры", "Ким|Ли\nПак|Чен");
    court->click("startFlags");
    const int id = page->performanceRun()->data().idvist;
    // The hall reads the pairs, not the stored rows.
    QTRY_COMPARE(liveNow().value("running").toObject().value("athlete").toString(), QStringLiteral("Ким — Ли"));
    QTRY_COMPARE(liveNow("/api/queue").value("next").toArray().first().toObject().value("athlete").toString(),
                 QStringLiteral("Пак — Чен"));
    QTRY_COMPARE(text("lFlagsRed"), QStringLiteral("1"));
    QTRY_COMPARE(text("lFlagsBlue"), QStringLiteral("1"));
    QVERIFY(!court->button("prinatFlags")->isEnabled());

    // A terminal comes back as new: seated again, told it judges flags, brought into the bout.
    auto comeBack = [&](int judge, TerminalClient::Vote vote) {
        TerminalClient *old = court->terminals[judge - 1];
        old->disconnectFromServer();
        if (!TestCourt::waitUntil([&] { return court->panel()->judgeButton(judge)->property("click").toInt() == 0; }))
            return false;
        auto *fresh = new TerminalClient(old->name());
        court->terminals[judge - 1] = fresh;
        delete old;
        fresh->setVote(vote);
        if (!fresh->connectToServer("127.0.0.1", court->server->serverPort()))
            return false;
        fresh->announceReconnect(judge);
        return TestCourt::waitUntil([&] { return court->panel()->judgeButton(judge)->property("click").toInt() == 1; })
               && TestCourt::waitUntil([&] { return fresh->flagBouts(); })
               && !fresh->waitFor([id](const QJsonObject &m) { return m.value("idvist").toInt() == id; }).isEmpty();
    };
    // Judge 2 raised red before it dropped: back without a flag, it still counts.
    QVERIFY(comeBack(2, TerminalClient::Vote::None));
    // Judge 3 had not voted yet: back, it votes in the running bout.
    QVERIFY(comeBack(3, TerminalClient::Vote::Blue));
    QTRY_COMPARE(text("lFlagsBlue"), QStringLiteral("2"));
    QCOMPARE(text("lFlagsRed"), QStringLiteral("1"));
    QTRY_VERIFY(court->button("prinatFlags")->isEnabled());
    court->click("prinatFlags");
    QCOMPARE(text("lFlagsResult"), QStringLiteral("Ким — Ли — Победа синего: Ким (2:1)."));

    // The results page learns of the decision and that the queue moved on.
    QJsonObject last;
    QTRY_VERIFY((last = liveNow().value("last").toObject()).value("id").toInt() == id);
    QCOMPARE(last.value("decision").toString(), QStringLiteral("Победа синего: Ким"));
    QCOMPARE(last.value("flags").toObject(), (QJsonObject{{"blue", 2}, {"red", 1}}));
    QVERIFY(liveNow().value("running").isNull());
    QCOMPARE(last.value("athlete").toString(), QStringLiteral("Ким — Ли"));
}

// Every console shows, starts and decides only the performances of its own
// system, whatever the others left in the database.
void TestFlagsWindow::eachConsoleItsOwnQueue()
{
    SqlRequest sql;
    // A side-by-side bout and a cut-off list go first in the queue.
    QVERIFY(sql.olimpicServer(
        {{"cat", "Пары"}, {"sport1", "Синий"}, {"sport2", "Красный"}, {"kolPhumse", 1}, {"phum1", 0}}));
    QVERIFY(sql.phumseServer(
        {{"cat", "Отрезание"}, {"str", "А\nБ\nВ"}, {"krugNomerSetting", 1}, {"kolPhumse", 1}, {"phum1", 0}}));
    open(3);
    QVERIFY(court->seatJudges());
    FlagsWindow *page = court->flags;
    QCOMPARE(tableRows(page->activeTable()), 0);
    addBouts("Флажки", "Ким|Ли");
    QCOMPARE(tableRows(page->activeTable()), 1);
    QCOMPARE(tableRows(page->allTable()), 1);
    court->click("startFlags");
    QVERIFY(page->performanceRun()->isRunning());
    QCOMPARE(page->performanceRun()->data().sportsmen.section('|', 0, 1), QStringLiteral("Ким|Ли"));
    QCOMPARE(page->flagScreen()->findChild<QLabel *>("sportRed")->text(), QStringLiteral("Ли"));
    // A bout stopped is fought again from the start: the flags raised go down.
    const int id = page->performanceRun()->data().idvist;
    court->terminals[0]->sendVote(id, true);
    QTRY_COMPARE(text("lFlagsBlue"), QStringLiteral("1"));
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("stopBtnFlags");
    QSqlQuery votes(QStringLiteral("SELECT COUNT(*) FROM ocenki WHERE vistuplenie_idvistuplenie = %1").arg(id));
    QVERIFY(votes.next());
    QCOMPARE(votes.value(0).toInt(), 0);
    // Deleting all on the flags console leaves the other systems' lists.
    answers->answers.enqueue(QMessageBox::Yes);
    court->click("delPerfomanceFlags");
    QSqlQuery left(QStringLiteral("SELECT COUNT(*) FROM vistuplenie"));
    QVERIFY(left.next());
    QCOMPARE(left.value(0).toInt(), 5);
    addBouts("Флажки", "Ким|Ли");
    delete court;
    court = nullptr;

    // The side-by-side console: its bout only, and «Пары» offers its category only.
    court = new TestCourt(3, 2);
    QCOMPARE(tableRows(court->sbs->activeTable()), 2);
    QCOMPARE(tableRows(court->sbs->allTable()), 2);
    auto *rounds = court->sbs->findChild<QComboBox *>("boutRound");
    QCOMPARE(rounds->count(), 1);
    QCOMPARE(rounds->itemText(0), QStringLiteral("Пары — круг 1"));
    QVERIFY(court->seatJudges());
    court->click("start");
    QCOMPARE(court->sbs->performanceRun()->data().sportsmen, QStringLiteral("Синий"));
    delete court;
    court = nullptr;

    // The cut-off console: its list only.
    court = new TestCourt(3, 1);
    QCOMPARE(tableRows(court->console->activeTable()), 3);
    QCOMPARE(tableRows(court->console->allTable()), 3);
}

QTEST_MAIN(TestFlagsWindow)
#include "tst_flagswindow.moc"
