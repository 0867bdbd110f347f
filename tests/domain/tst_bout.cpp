/*
 * Checks the rules of side-by-side bouts: who wins and by what, how winners are paired for the
 * next round, how a pairs file is read, and how judges' flags are counted. A bout is two Corner
 * values, and decide and decidedBy answer separately from the same pair, so the table holds both
 * expected answers. Flag votes take another path, from a grades object through countFlags to
 * decideFlags, with flagsPayload building the screen's data from the same object.
 */
#include "domain/bout.h"

#include <QJsonArray>
#include <QtTest>

// Who wins a side-by-side bout, who meets whom next, and what a pairs file holds.
class TestBout : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void nextPairs();
    void parsePairs();
    void flags_data();
    void flags();
};

// Needed for the test tables: a column can hold a type of our own only once it is known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Bout::Result)
Q_DECLARE_METATYPE(Bout::Corner)
Q_DECLARE_METATYPE(Bout::Way)

namespace {
// A corner that has performed. The referee flag marks this corner as the referee's choice.
Bout::Corner done(int total, int presentation, int raw, bool referee = false)
{
    Bout::Corner c;
    c.present = c.done = true;
    c.total = total;
    c.presentation = presentation;
    c.rawSum = raw;
    c.referee = referee;
    return c;
}
} // namespace

void TestBout::decide_data()
{
    QTest::addColumn<Bout::Corner>("blue");
    QTest::addColumn<Bout::Corner>("red");
    QTest::addColumn<Bout::Result>("result");
    QTest::addColumn<Bout::Way>("way");
    using R = Bout::Result;
    // Both corners rely on the defaults of Corner being false: absent has no athlete at all,
    // waiting has one who has yet to perform.
    Bout::Corner absent;
    Bout::Corner waiting;
    waiting.present = true;
    using W = Bout::Way;
    // Blue leads by only 10 in total and trails in presentation and raw sum, so the row fails if
    // the total is not compared first.
    QTest::newRow("score") << done(7400, 4200, 300) << done(7390, 4500, 400) << R::Blue << W::Score;
    QTest::newRow("score red") << done(7100, 4200, 300) << done(7390, 4000, 200) << R::Red << W::Score;
    // Level totals go to presentation: 4250 beats 4200 even though red's raw sum is much lower.
    QTest::newRow("presentation") << done(7400, 4200, 300) << done(7400, 4250, 100) << R::Red << W::Presentation;
    QTest::newRow("raw sum") << done(7400, 4200, 301) << done(7400, 4200, 300) << R::Blue << W::Sum;
    // The way is None for a tie and also for an undecided bout, so callers need the result to tell
    // the two apart.
    QTest::newRow("full tie") << done(7400, 4200, 300) << done(7400, 4200, 300) << R::Tie << W::None;
    QTest::newRow("tie, referee red") << done(7400, 4200, 300) << done(7400, 4200, 300, true) << R::Red << W::Referee;
    // A deduction is already in the stored score: 7.700 - 0.300 loses to 7.500.
    QTest::newRow("deduction") << done(7400, 4400, 500) << done(7500, 4200, 300) << R::Red << W::Score;
    // A finished score wins nothing while the opponent is present and still to perform.
    QTest::newRow("red still to perform") << done(7400, 4200, 300) << waiting << R::Undecided << W::None;
    QTest::newRow("blue still to perform") << waiting << done(7400, 4200, 300) << R::Undecided << W::None;
    // An empty red corner is a bye, an empty blue one a walkover. In both cases the athlete left
    // must perform first; until then the bout stays undecided.
    QTest::newRow("bye, performed") << done(7000, 4000, 200) << absent << R::Blue << W::Bye;
    QTest::newRow("bye, not yet") << waiting << absent << R::Undecided << W::None;
    // The blue athlete was withdrawn: red goes on once it has performed.
    QTest::newRow("walkover") << absent << done(7000, 4000, 200) << R::Red << W::Walkover;
    QTest::newRow("walkover, not yet") << absent << waiting << R::Undecided << W::None;
}

void TestBout::decide()
{
    QFETCH(Bout::Corner, blue);
    QFETCH(Bout::Corner, red);
    QFETCH(Bout::Result, result);
    QFETCH(Bout::Way, way);
    QCOMPARE(Bout::decide(blue, red), result);
    QCOMPARE(Bout::decidedBy(blue, red), way);
}

void TestBout::nextPairs()
{
    using P = QList<QPair<QString, QString>>;
    QCOMPARE(Bout::nextPairs({"A", "B", "C", "D"}), (P{{"A", "B"}, {"C", "D"}}));
    // Neighbours in the list meet. With an odd number the last athlete gets an empty opponent, the
    // same form in which parsePairs returns a bye.
    QCOMPARE(Bout::nextPairs({"A", "B", "C"}), (P{{"A", "B"}, {"C", ""}}));
    QCOMPARE(Bout::nextPairs({}), P{});
}

void TestBout::parsePairs()
{
    const QStringList lines{"№;Синий;Красный",
                            "1;Ким;Ли",
                            "2;  ;Пак",   // no blue athlete
                            "3;Соколова", // two fields only
                            "",           // empty lines are not reported
                            "4; О'Нил ; Чен ",
                            "5;Ким;Морозова", // Ким's earlier pair is replaced
                            "6;Ахмедова;Смирнова;клуб",
                            "7;Фомина;"}; // an empty opponent: a bye
    // Both result lists run in parallel, so the same index in blue and red makes one pair.
    const Bout::PairList list = Bout::parsePairs(lines);
    // The later pair for Ким takes over the place of the earlier one, so he stays first and Ли
    // disappears from the list. Spaces around names are trimmed.
    QCOMPARE(list.blue, (QStringList{"Ким", "О'Нил", "Ахмедова", "Фомина"}));
    QCOMPARE(list.red, (QStringList{"Морозова", "Чен", "Смирнова", ""}));
    // Two notes for rejected lines, one for the replaced pair and one for the bye, which is kept
    // in the list all the same. The empty line and the extra field on the line of Ахмедова go
    // unreported.
    QCOMPARE(list.notes.size(), 4);
    QVERIFY(list.notes.at(0).startsWith("Строка 3 "));
    QVERIFY(list.notes.at(1).startsWith("Строка 4 "));
    QVERIFY(list.notes.at(2).contains("Ким"));
    QVERIFY(list.notes.at(3).contains("«Фомина» без соперника"));
    QVERIFY(Bout::parsePairs({"header only"}).blue.isEmpty());
}

void TestBout::flags_data()
{
    QTest::addColumn<QList<int>>("votes"); // 1 blue, 2 red, per judge
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("red");
    QTest::addColumn<Bout::Result>("result");
    QTest::addColumn<Bout::Way>("way");
    using R = Bout::Result;
    QTest::newRow("3: 2 blue") << QList<int>{1, 2, 1} << 2 << 1 << R::Blue;
    QTest::newRow("5: 3 red") << QList<int>{1, 2, 2, 1, 2} << 2 << 3 << R::Red;
    // A panel of even size can split, and the flags then give a tie just as they do with no votes
    // at all.
    QTest::newRow("4: even") << QList<int>{1, 2, 2, 1} << 2 << 2 << R::Tie;
    QTest::newRow("no votes") << QList<int>{} << 0 << 0 << R::Tie;
}

void TestBout::flags()
{
    QFETCH(QList<int>, votes);
    QFETCH(int, blue);
    QFETCH(int, red);
    QFETCH(Bout::Result, result);
    QJsonArray list;
    // A vote travels in the ordinary grade fields: blue sets ocenki_t to 1 and red sets ocenki_p
    // to 1, the other staying 0.
    for (int i = 0; i < votes.size(); ++i)
        list.append(QJsonObject{
            {"ocenki_nomsud", i + 1}, {"ocenki_t", votes[i] == 1 ? 1 : 0}, {"ocenki_p", votes[i] == 2 ? 1 : 0}});
    const QJsonObject grades{{"ocenki", list}, {"ocenkiCount", votes.size()}};
    const Bout::FlagCount count = Bout::countFlags(grades);
    QCOMPARE(count.blue, blue);
    QCOMPARE(count.red, red);
    QCOMPARE(Bout::decideFlags(count), result);
    // The screen's payload: one key per vote, the counts beside.
    const QJsonObject payload = Bout::flagsPayload(grades);
    // Three votes therefore make 5 keys, and an empty panel still has the 2 counts.
    QCOMPARE(payload.size(), votes.size() + 2);
    QCOMPARE(payload.value("totalRed").toInt(), red);
    // Vote keys count from 0, so with five votes the last is "ocenki4", an array whose first
    // element is that judge's object. Without votes there is no last entry to compare, hence the
    // condition.
    if (!votes.isEmpty())
        QCOMPARE(payload.value("ocenki" + QString::number(votes.size() - 1)).toArray().first().toObject(),
                 list.last().toObject());
}

QTEST_GUILESS_MAIN(TestBout)
#include "tst_bout.moc"
