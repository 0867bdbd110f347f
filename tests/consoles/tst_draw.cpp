#include "base/settingshelper.h"
#include "competition/draws.h"
#include "competition/protocolsource.h"
#include "dialogs/drawdialog.h"
#include "domain/draw.h"
#include "reports/protocolpdf.h"
#include "store/sqlrequest.h"
#include "tests/support/fixture.h"
#include "tests/support/testcourt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// «Жеребьёвка»: the running order of a category round and its designated
// poomsae drawn by lot from a seed, reproduced by the same seed, stored with
// the round and printed on its protocol, and refused once the round started.
class TestDraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lotIsFixedBySeed();
    void sameSeedSameDraw_data();
    void sameSeedSameDraw();
    void refusedOnceStarted();

private:
    // The round's athletes (side by side "blue|red" per bout) in running order, and its forms.
    QStringList runningOrder(const QString &category, int system);
    QList<int> formsOf(const QString &category);
    void addRound(int system, const QString &category, const QStringList &athletes);
    // Opens «Жеребьёвка» on the console and, in it, draws each round with `seed`.
    QList<QPair<QString, QString>> drawThrough(const QStringList &categories, quint32 seed, bool withForms);

    TestSupport::Fixture fixture;
    ScriptedDialogs *answers = nullptr;
    TestCourt *court = nullptr;
    QTemporaryDir folder;
};

void TestDraw::initTestCase()
{
    if (!fixture.open())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestDraw::init()
{
    answers = fixture.reset();
}

void TestDraw::cleanup()
{
    delete court;
    court = nullptr;
    fixture.close();
}

QStringList TestDraw::runningOrder(const QString &category, int system)
{
    QSqlQuery q;
    q.prepare("SELECT vistuplenie_nomer, vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_kategoria = ? "
              "AND vistuplenie_pokaz = 1 ORDER BY vistuplenie_sort, idvistuplenie");
    q.addBindValue(category);
    q.exec();
    QStringList order;
    while (q.next()) {
        const QString athlete = q.value(1).toString();
        if (system == 2 && q.value(0).toInt() % 2 == 0 && !order.isEmpty())
            order.last() += "|" + athlete; // the red corner joins its bout
        else
            order << athlete;
    }
    return order;
}

QList<int> TestDraw::formsOf(const QString &category)
{
    QSqlQuery q;
    q.prepare("SELECT DISTINCT vistuplenie_pokaz, phumse_idphumse FROM vistuplenie WHERE vistuplenie_kategoria = ? "
              "ORDER BY vistuplenie_pokaz");
    q.addBindValue(category);
    q.exec();
    QList<int> forms;
    while (q.next())
        forms << q.value(1).toInt();
    return forms;
}

void TestDraw::addRound(int system, const QString &category, const QStringList &athletes)
{
    if (system == 1) {
        court->addAthletes(category, athletes, 2, 0, 1);
        return;
    }
    QStringList blue, red;
    for (int i = 0; i < athletes.size(); ++i)
        (i % 2 ? red : blue) << athletes.at(i);
    QMainWindow *page = court->page();
    page->findChild<QLineEdit *>("catEdit")->setText(category);
    page->findChild<QTextEdit *>("sport1")->setPlainText(blue.join('\n'));
    page->findChild<QTextEdit *>("sport2")->setPlainText(red.join('\n'));
    court->click("OK");
}

QList<QPair<QString, QString>> TestDraw::drawThrough(const QStringList &categories, quint32 seed, bool withForms)
{
    QList<QPair<QString, QString>> shown; // category, the line the dialog shows
    answers->dialogRuns.enqueue([&](QDialog &dialog) {
        auto *rounds = dialog.findChild<QComboBox *>("comboDrawRound");
        for (const QString &category : categories) {
            rounds->setCurrentIndex(rounds->findText(category + " — круг 1"));
            court->settle();
            dialog.findChild<QLineEdit *>("editSeed")->setText(QString::number(seed));
            if (withForms) {
                dialog.findChild<QGroupBox *>("groupDrawForms")->setChecked(true);
                dialog.findChild<QComboBox *>("comboDivision")->setEditText("Юниоры");
                court->settle();
                auto *forms = dialog.findChild<QListWidget *>("listDrawForms");
                for (int i = 3; i <= 10; ++i) // Тхэгук Са Джан .. Тхэбэк
                    forms->item(i)->setCheckState(Qt::Checked);
            }
            dialog.findChild<QPushButton *>("btnDrawNow")->click();
            court->settle();
            shown << qMakePair(category, dialog.findChild<QPlainTextEdit *>("textDrawResult")->toPlainText());
        }
        return int(QDialog::Accepted);
    });
    court->click("btnDraw");
    return shown;
}

void TestDraw::lotIsFixedBySeed()
{
    // The engine's output is fixed by the standard and the rest is ours: this
    // order is the same on every computer and every build.
    Draw::Lot lot(424242);
    const QVector<int> order = Draw::order(8, lot);
    Draw::Lot again(424242);
    QCOMPARE(Draw::order(8, again), order);
    QVector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, (QVector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    Draw::Lot other(424243);
    QVERIFY(Draw::order(8, other) != order);
    Draw::Lot few(1);
    QVERIFY(Draw::pick({1, 2}, 3, few).isEmpty());
}

void TestDraw::sameSeedSameDraw_data()
{
    QTest::addColumn<int>("system");
    QTest::newRow("cut-off") << 1;
    QTest::newRow("side by side") << 2;
}

void TestDraw::sameSeedSameDraw()
{
    QFETCH(int, system);
    SettingsHelper().directory(folder.path());
    court = new TestCourt(3, system);
    const QStringList athletes{"Ан Ли", "Бэ Су", "Вон Ми", "Ким Ан", "Ли Со", "Мун Ха", "Пак Ю", "Сон Ё"};
    addRound(system, "Юниоры А", athletes);
    addRound(system, "Юниоры Б", athletes);
    const QStringList before = runningOrder("Юниоры А", system);

    const auto shown = drawThrough({"Юниоры А", "Юниоры Б"}, 424242, true);
    QCOMPARE(shown.size(), 2);
    // The same seed on the same list: the same order and the same poomsae.
    const QStringList drawn = runningOrder("Юниоры А", system);
    QCOMPARE(runningOrder("Юниоры Б", system), drawn);
    QVERIFY(drawn != before);
    QCOMPARE(formsOf("Юниоры Б"), formsOf("Юниоры А"));
    for (int form : formsOf("Юниоры А"))
        QVERIFY2(form >= 3 && form <= 10, qPrintable(QString::number(form))); // from the division's list
    // Whole bouts stay together with their corners.
    QStringList sortedBefore = before, sortedAfter = drawn;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    QCOMPARE(sortedAfter, sortedBefore);
    // Start numbers follow the drawn order, and the queue runs it.
    QSqlQuery first("SELECT vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_kategoria = 'Юниоры А' AND "
                    "vistuplenie_nomer = 1 AND vistuplenie_pokaz = 1");
    QVERIFY(first.next());
    QCOMPARE(first.value(0).toString(), drawn.first().section('|', 0, 0));
    // What the secretary is shown names the seed, the order and the poomsae; it is kept with the round.
    const QString line = Draws().line("Юниоры А", 1);
    QCOMPARE(shown.first().second, line);
    QVERIFY2(line.contains("ключ 424242, дивизион «Юниоры»"), qPrintable(line));
    QVERIFY2(line.contains(drawn.first().section('|', 0, 0)), qPrintable(line));
    QCOMPARE(Draws().divisionForms("Юниоры"), (QList<int>{3, 4, 5, 6, 7, 8, 9, 10}));

    // The round runs in the drawn order and its protocol prints the draw.
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    const char *accept = system == 1 ? "prinat" : "prinat_2";
    court->click("start");
    QTRY_VERIFY(court->button(accept)->isEnabled());
    QSqlQuery running("SELECT vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_activno = 1");
    QVERIFY(running.next());
    QCOMPARE(running.value(0).toString(), drawn.first().section('|', 0, 0));
    if (system != 1 || QStandardPaths::findExecutable("pdftotext").isEmpty())
        return;
    SqlRequest sql;
    const ProtocolPdf::Round round = ProtocolSource::cutOffRound(sql, "Юниоры А", 1, 3);
    const QString path = folder.filePath("draw.pdf");
    QVERIFY(ProtocolPdf::writeResults(path, round));
    QProcess process;
    process.start("pdftotext", {path, "-"});
    QVERIFY(process.waitForFinished(30000));
    const QString protocol = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    QVERIFY2(protocol.contains("Жеребьёвка") && protocol.contains("ключ 424242"), qPrintable(protocol));
}

void TestDraw::refusedOnceStarted()
{
    court = new TestCourt(3);
    QVERIFY(court->seatJudges(TestCourt::fixed(40, 60)));
    court->addAthletes("Юниоры", {"Ан Ли", "Бэ Су", "Вон Ми"}, 1);
    court->click("start");
    QTRY_VERIFY(court->button("prinat")->isEnabled());
    const QStringList before = runningOrder("Юниоры", 1);

    // The dialog offers no round that has begun…
    bool offered = true;
    answers->dialogRuns.enqueue([&](QDialog &dialog) {
        offered = dialog.findChild<QComboBox *>("comboDrawRound")->findText("Юниоры — круг 1") >= 0;
        return int(QDialog::Accepted);
    });
    court->click("btnDraw");
    QVERIFY(answers->dialogRuns.isEmpty());
    QVERIFY(!offered);
    // …and the store refuses it whatever asks.
    const Draws::Outcome outcome = Draws().draw("Юниоры", 1, 1, 424242, QString(), {});
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.refusal, QStringLiteral("Круг уже начался: жеребьёвку проводят до первого выступления."));
    QCOMPARE(runningOrder("Юниоры", 1), before);
    QVERIFY(!Draws().drawn("Юниоры", 1));
}

QTEST_MAIN(TestDraw)
#include "tst_draw.moc"
