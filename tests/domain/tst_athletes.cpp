/*
 * Checks how an entry list in CSV form becomes athletes, how typed names find their details again,
 * and how places turn into medals and medals into a club table. AthleteCsv::parse yields the
 * athletes, the forms specification and notes on doubtful lines; matchLines then ties plain names
 * to those details. On the medal side Medals::award applies a rule to a standing, and
 * Medals::standings adds up the winners of several categories by club. Input is built in memory,
 * and no case depends on another.
 */
#include "domain/athlete.h"
#include "domain/athletecsv.h"
#include "domain/medals.h"

#include <QtTest>

// Who an athlete is, as an entry list says it, and the medals that follow
// from a finished category's standing.
class TestAthletes : public QObject
{
    Q_OBJECT

private slots:
    void csvColumns_data();
    void csvColumns();
    void csvNotes();
    void matchingLinesKeepsTwoOfOneName();
    void award_data();
    void award();
    void clubsStandings();
};

namespace {
// Flattens an athlete to name|reg|region|year|sex|club, so that a whole list compares as strings
// and a mismatch is easy to read. Missing texts leave nothing between the bars and an unknown year
// shows as 0, as in "Ким|||0||Сокол".
QString row(const AthleteDetails &a)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(a.name, a.reg, a.region).arg(a.birthYear).arg(a.sex, a.club);
}
} // namespace

void TestAthletes::csvColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("athletes");
    QTest::addColumn<QString>("specification");

    QTest::newRow("today's file: name, club, forms by position")
        << "Дети;;\nномер;фио;клуб;пхумсе\n1;Ким;Сокол;3\n2;Ли;Тигр;\n"
        << QStringList{"Ким|||0||Сокол", "Ли|||0||Тигр"} << "3";
    // No header word is recognised, so the fixed order number, name, club, forms applies. Fields
    // are split at semicolons only, which keeps "2,5" in one piece.
    QTest::newRow("a header without names read by position") << "Дети;;\nx;y;z;w\n1;Ким;Сокол;2,5\n"
                                                             << QStringList{"Ким|||0||Сокол"} << "2,5";
    // Columns are found by their heading, whatever their order. Values are normalised on the way:
    // "ж" becomes "Ж" and the full date 12.05.2013 is cut down to 2013.
    QTest::newRow("named columns in their own order")
        << "Дети;;\nРег. номер;Пол;ФИО;Год рождения;Регион;Клуб;Пхумсэ\n"
           "R-1;ж;Ким Анна;12.05.2013;Москва;Сокол;4\nR-2;М;Ли Мин;2012;Тула;Тигр;\n"
        << QStringList{"Ким Анна|R-1|Москва|2013|Ж|Сокол", "Ли Мин|R-2|Тула|2012|М|Тигр"} << "4";
    // The fourth heading is blank, yet its "3" is still read as the forms, while the region is
    // found by name in the fifth column.
    QTest::newRow("some columns named, the forms where they always were")
        << "Дети;;\n№;ФИО;Клуб;;Регион\n1;Ким;Сокол;3;Казань\n"
        << QStringList{"Ким||Казань|0||Сокол"} << "3";
}

void TestAthletes::csvColumns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, athletes);
    QFETCH(QString, specification);
    // The texts end with a newline, so the split leaves an empty last line; the count check below
    // also proves that it does not become an athlete.
    const AthleteCsv csv = AthleteCsv::parse(text.split('\n'));
    QStringList rows;
    for (const AthleteDetails &a : csv.athletes)
        rows << row(a);
    QCOMPARE(rows, athletes);
    QCOMPARE(csv.specification, specification);
    QCOMPARE(csv.count, athletes.size());
}

// Separates what is merely noted from what costs an athlete the entry. An unreadable year, an
// unreadable sex or a missing club keeps the athlete, but a registration number already used drops
// the line, so Пак is absent from the names.
void TestAthletes::csvNotes()
{
    const AthleteCsv csv = AthleteCsv::parse(
        QStringLiteral(
            "Дети;;\nРег;ФИО;Год;Пол;Клуб\nR-1;Ким;в прошлом году;?;Сокол\nR-1;Пак;2012;Ж;Тигр\n;Ли;2012;;\n")
            .split('\n'));
    QCOMPARE(csv.names, QStringLiteral("Ким\nЛи"));
    QCOMPARE(csv.notes, (QStringList{"строка 3: год рождения «в прошлом году» не прочитан (Ким)",
                                     "строка 3: пол «?» не прочитан (Ким)",
                                     "строка 4: рег. № R-1 уже у спортсмена «Ким»: строка пропущена",
                                     "строка 5: клуб не указан (Ли добавлен)"}));
    QCOMPARE(csv.athletes.first().birthYear, 0);
    // A year too early to be believed gives 0, the same value as an unreadable one.
    QCOMPARE(AthleteDetails::yearOf(QStringLiteral("1899")), 0);
    QCOMPARE(AthleteDetails::yearOf(QStringLiteral("2013-04-01")), 2013);
}

void TestAthletes::matchingLinesKeepsTwoOfOneName()
{
    // Same name, but different registration numbers and clubs: exactly the case where looking up
    // by name alone would return one athlete twice.
    AthleteDetails first{"Ким", "R-1", "", 0, "", "Сокол"}, second{"Ким", "R-2", "", 0, "", "Тигр"};
    // A line the secretary typed in between has no details; a removed one leaves its entry unused.
    const QList<AthleteDetails> lines
        = matchLines({"Ким", "Новый", "Ким", "Ким"}, {first, second, AthleteDetails{"Пак", "R-3", "", 0, "", ""}});
    QCOMPARE(lines.at(0), first);
    QCOMPARE(lines.at(1).hasDetails(), false);
    QCOMPARE(lines.at(2), second);
    // Each entry is handed out once and in order: the first two lines named Ким take R-1 and R-2,
    // so the third finds none left.
    QCOMPARE(lines.at(3).hasDetails(), false);
    QCOMPARE(first.key() == second.key(), false);
    // Region, year and sex are empty here and leave no stray commas in the text.
    QCOMPARE(first.detailsText(), QStringLiteral("Сокол, рег. № R-1"));
}

void TestAthletes::award_data()
{
    QTest::addColumn<QList<int>>("places");
    // Numbers of gold, silver and bronze, in that order, parted by slashes.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("medals");

    QTest::newRow("default: one, one, two") << QList<int>{1, 2, 3, 4, 5} << "1/1/2"
                                            << "GSBB";
    QTest::newRow("side by side: two share third") << QList<int>{1, 2, 3, 3, 5, 5} << "1/1/2"
                                                   << "GSBB";
    // The second gold uses up the silver, so places 3 and 4 both get bronze.
    QTest::newRow("a tie for gold shares it") << QList<int>{1, 1, 3, 4} << "1/1/2"
                                              << "GGBB";
    // The rule has one bronze, but a tie is never split: all three athletes on place 3 receive it.
    QTest::newRow("a shared last bronze is bronze for both") << QList<int>{1, 2, 3, 3, 3} << "1/1/1"
                                                             << "GSBBB";
    QTest::newRow("one bronze") << QList<int>{1, 2, 3, 4} << "1/1/1"
                                << "GSB";
    QTest::newRow("fewer athletes than medals") << QList<int>{1, 2} << "1/1/2"
                                                << "GS";
    QTest::newRow("an unreadable rule is the default") << QList<int>{1, 2, 3, 4, 5} << "1/x/2"
                                                       << "GSBB";
}

void TestAthletes::award()
{
    QFETCH(QList<int>, places);
    QFETCH(QString, rule);
    QFETCH(QString, medals);
    QList<Medals::Placed> standing;
    for (int i = 0; i < places.size(); ++i)
        standing << Medals::Placed{places.at(i), AthleteDetails{QString::number(i), {}, {}, 0, {}, {}}};
    QString got;
    // The medal value indexes the letters, which relies on Gold, Silver and Bronze being 0, 1 and
    // 2 in the enumeration.
    for (const Medals::Winner &w : Medals::award(standing, Medals::Rule::fromText(rule, {}, false)))
        got += "GSB"[w.medal];
    QCOMPARE(got, medals);
}

void TestAthletes::clubsStandings()
{
    // The place is fixed at 1 for every winner, so only medal and club can influence the table.
    auto winner = [](Medals::Medal medal, const QString &club) {
        return Medals::Winner{medal, 1, AthleteDetails{"x", {}, {}, 0, {}, club}};
    };
    // Сокол: 1 gold 0 silver 3 bronze (6 points); Тигр: 0/3/0 (6); Барс: 1/0/0 (3); an athlete without a club.
    const QList<Medals::Category> categories{
        {"A", {winner(Medals::Gold, "Сокол"), winner(Medals::Silver, "Тигр"), winner(Medals::Bronze, "Сокол")}},
        {"B",
         {winner(Medals::Gold, "Барс"), winner(Medals::Silver, "Тигр"), winner(Medals::Bronze, "Сокол"),
          winner(Medals::Bronze, "")}},
        {"C", {winner(Medals::Silver, "Тигр"), winner(Medals::Bronze, "Сокол")}}};
    // Gives one "place club points" line per club, in table order, so place, order and points are
    // checked together.
    auto order = [&](const Medals::Rule &rule) {
        QStringList list;
        for (const Medals::Club &c : Medals::standings(categories, rule))
            list << QStringLiteral("%1 %2 %3").arg(c.place).arg(c.club).arg(c.points);
        return list;
    };
    // By medals: gold, then silver, then bronze (Сокол's bronze parts it from Барс; Тигр's silver counts after gold).
    QCOMPARE(order(Medals::Rule::fromText("1/1/2", "3/2/1", false)),
             (QStringList{"1 Сокол 6", "2 Барс 3", "3 Тигр 6", "4 без клуба 1"}));
    // By points: Сокол and Тигр are level on 6 and the gold decides.
    QCOMPARE(order(Medals::Rule::fromText("1/1/2", "3/2/1", true)),
             (QStringList{"1 Сокол 6", "2 Тигр 6", "3 Барс 3", "4 без клуба 1"}));
    // Clubs equal on every count share a place.
    const QList<Medals::Category> level{{"D", {winner(Medals::Gold, "Б"), winner(Medals::Gold, "А")}},
                                        {"E", {winner(Medals::Bronze, "В")}}};
    // А and Б have one gold each and share place 1, listed by name although Б was entered first.
    // The next club is then 3, not 2.
    QStringList shared;
    for (const Medals::Club &c : Medals::standings(level, Medals::Rule()))
        shared << QStringLiteral("%1 %2").arg(c.place).arg(c.club);
    QCOMPARE(shared, (QStringList{"1 А", "1 Б", "3 В"}));
    // One category is enough here: the text must hold both a medal heading and the header of the
    // club table.
    const QString csv = Medals::csvText(categories.mid(0, 1), Medals::Rule());
    QVERIFY(csv.contains(QStringLiteral("\"Золото\";")));
    QVERIFY(csv.contains(QStringLiteral("\"Место\";\"Клуб\";")));
}

QTEST_GUILESS_MAIN(TestAthletes)
#include "tst_athletes.moc"
