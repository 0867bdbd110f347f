/*
 * Checks scores kept as whole units, 1200 to the point, so that the means tested here stay exact
 * until they are written out as text. Grades come in as tenths of a point; totalsOf() builds the
 * totals that Scoring::form() reads, and formScore() compares that way with the one through a
 * judges' grades object. Further tests cover the mean of two forms, rounding, how many athletes
 * advance, which judges' grades are struck, and the quoting of cells in the ranking file.
 */
#include "domain/rankingexport.h"
#include "domain/scoring.h"

#include <QtTest>

// The scoring arithmetic and the round rules, without any window.
class TestScoring : public QObject
{
    Q_OBJECT

private slots:
    void formScore_data();
    void formScore();
    void twoForms();
    void roundingHalfUp_data();
    void roundingHalfUp();
    void advancement_data();
    void advancement();
    void rankingFileText_data();
    void rankingFileText();
    void struckExtremes_data();
    void struckExtremes();
};

// Gives the sum of the grades and the lowest plus the highest grade, for accuracy and presentation
// apart. Accuracy 30, 32, 34, 36, 39 gives a sum of 171 and a min-max of 69. The min-max is filled
// in for three judges too, though their score drops nothing. The lists must not be empty, because
// the results of min_element and max_element are dereferenced at once.
static QJsonObject totalsOf(const QList<int> &accuracy, const QList<int> &presentation)
{
    auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
    const int aMin = *std::min_element(accuracy.begin(), accuracy.end());
    const int aMax = *std::max_element(accuracy.begin(), accuracy.end());
    const int pMin = *std::min_element(presentation.begin(), presentation.end());
    const int pMax = *std::max_element(presentation.begin(), presentation.end());
    return {{"sumAccuracy", sum(accuracy)},
            {"sumPresentation", sum(presentation)},
            {"accuracyMinMax", aMin + aMax},
            {"presentationMinMax", pMin + pMax}};
}

void TestScoring::formScore_data()
{
    QTest::addColumn<QList<int>>("accuracy");
    QTest::addColumn<QList<int>>("presentation");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("accuracyMean");
    QTest::addColumn<QString>("presentationMean");
    QTest::addColumn<int>("raw");

    // 278 / 3 = 92.666... tenths: 9.267, where cutting gave 9.266; nothing dropped with three judges.
    QTest::newRow("3 judges, a third") << QList<int>{38, 37, 36} << QList<int>{55, 56, 56} << "9.267"
                                       << "3.700"
                                       << "5.567" << 278;
    // 30 and 39 dropped from accuracy, 50 and 58 from presentation; divisor 3.
    QTest::newRow("5 judges drop the extremes")
        << QList<int>{30, 32, 34, 36, 39} << QList<int>{50, 52, 54, 56, 58} << "8.800"
        << "3.400"
        << "5.400" << 441;
    QTest::newRow("1 judge") << QList<int>{41} << QList<int>{62} << "10.300"
                             << "4.100"
                             << "6.200" << 103;
    // 7 judges, divisor 5: (184 + 265) / 5 = 89.8 tenths.
    QTest::newRow("7 judges") << QList<int>{35, 36, 36, 37, 37, 38, 40} << QList<int>{50, 51, 52, 53, 54, 55, 60}
                              << "8.980"
                              << "3.680"
                              << "5.300" << 634;
    // 245 / 3 = 81.666... tenths: two thirds round up (cut: 8.166).
    QTest::newRow("3 judges, two thirds") << QList<int>{40, 40, 40} << QList<int>{41, 42, 42} << "8.167"
                                          << "4.000"
                                          << "4.167" << 245;
}

void TestScoring::formScore()
{
    QFETCH(QList<int>, accuracy);
    QFETCH(QList<int>, presentation);
    QFETCH(QString, score);
    QFETCH(QString, accuracyMean);
    QFETCH(QString, presentationMean);
    QFETCH(int, raw);
    const Scoring::Form form = Scoring::form(totalsOf(accuracy, presentation), accuracy.size());
    QCOMPARE(Scoring::text(form.score), score);
    // The same form from a judges-grades object, through the totals the program computes.
    QJsonArray grades;
    for (int i = 0; i < accuracy.size(); ++i)
        grades.append(
            QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", accuracy.at(i)}, {"ocenki_p", presentation.at(i)}});
    const Scoring::Form fromGrades = Scoring::form(Scoring::totals({{"ocenki", grades}}), accuracy.size());
    QCOMPARE(fromGrades.score, form.score);
    // rawSum keeps the dropped grades: 441 for the five judges, although only 264 tenths count
    // towards their score.
    QCOMPARE(fromGrades.rawSum, raw);
    QCOMPARE(Scoring::text(form.accuracy), accuracyMean);
    QCOMPARE(Scoring::text(form.presentation), presentationMean);
    QCOMPARE(form.rawSum, raw);
    // Exact: the mean times the divisor gives the counted grades back, in units.
    const int counted = accuracy.size() > 3 ? accuracy.size() - 2 : accuracy.size();
    // With five judges 441 - 69 - 108 leaves 264 tenths over three counted grades. The score is
    // 10560 units, and 10560 * 3 equals 264 * 120. With three judges nothing is taken off: 11120 *
    // 3 equals 278 * 120.
    const int kept = accuracy.size() > 3 ? raw - totalsOf(accuracy, presentation).value("accuracyMinMax").toInt()
                                               - totalsOf(accuracy, presentation).value("presentationMinMax").toInt()
                                         : raw;
    QCOMPARE(form.score * counted, kept * Scoring::unitsPerPoint / 10);
}

void TestScoring::twoForms()
{
    // Forms of 245 and 250 tenths over three judges: 8.1666... and 8.3333...;
    // their mean is 8.25 exactly (cut form scores gave (8166 + 8333) / 2 = 8.249).
    const int first = Scoring::form(totalsOf({40, 40, 40}, {41, 42, 42}), 3).score;
    // One tenth over three judges is 120 / 3 = 40 units, so the forms are 245 * 40 = 9800 and 250
    // * 40 = 10000 units. Their mean is 9900, with no remainder at either step. The tied athlete
    // below has 9840 and 9960 units, which also makes 9900.
    const int second = Scoring::form(totalsOf({40, 40, 40}, {43, 43, 44}), 3).score;
    const int total = Scoring::twoFormTotal(first, second);
    QCOMPARE(total, 99 * Scoring::unitsPerPoint / 12); // 8.25
    QCOMPARE(Scoring::text(first), QStringLiteral("8.167"));
    QCOMPARE(Scoring::text(second), QStringLiteral("8.333"));
    QCOMPARE(Scoring::text(total), QStringLiteral("8.250"));
    QCOMPARE(Scoring::text(total, 2), QStringLiteral("8.25"));
    // Another athlete with 8.2 and 8.3 is tied with it exactly, not ahead.
    QCOMPARE(Scoring::twoFormTotal(Scoring::form(totalsOf({41, 41, 41}, {41, 41, 41}), 3).score,
                                   Scoring::form(totalsOf({41, 41, 41}, {42, 42, 42}), 3).score),
             total);
    // Grades are tenths here as well, each shown with one place and followed by a bar; the opening
    // bar stays when there are no grades.
    QCOMPARE(Scoring::gradeLine({38, 37, 36}), QStringLiteral("|3.8|3.7|3.6|"));
    QCOMPARE(Scoring::gradeLine({}), QStringLiteral("|"));
}

void TestScoring::roundingHalfUp_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("steps");
    // 1200 units are one point.
    QTest::newRow("8.25 exactly, three places") << 9900 << 3 << "8.250" << 8250;
    // 9894 * 100 / 1200 is 824.5 exactly, the half that goes up to 825; one unit less gives
    // 824.41..., which goes down.
    QTest::newRow("x.xx5 rounds up to two places") << 9894 << 2 << "8.25" << 825; // 8.245
    QTest::newRow("just under x.xx5") << 9893 << 2 << "8.24" << 824;              // 8.24416...
    QTest::newRow("a third: 9.2666...") << 11120 << 3 << "9.267" << 9267;
    QTest::newRow("a third to two places") << 11120 << 2 << "9.27" << 927;
    QTest::newRow("x.x5 to one place") << 9900 << 1 << "8.3" << 83;
    QTest::newRow("whole points") << 12000 << 0 << "10" << 10;
    QTest::newRow("zero") << 0 << 3 << "0.000" << 0;
    QTest::newRow("below one") << 1 << 3 << "0.001" << 1; // 0.000833...
}

void TestScoring::roundingHalfUp()
{
    QFETCH(int, units);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QFETCH(int, steps);
    QCOMPARE(Scoring::text(units, decimals), shown);
    // The same value as a whole number of steps of the last place: 825 for 8.25 with two places.
    QCOMPARE(Scoring::rounded(units, decimals), steps);
}

void TestScoring::advancement_data()
{
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("ranked");
    QTest::addColumn<int>("proposed");
    // From 20 ranked athletes upwards round 1 proposes half of them, rounded up: 21 gives 11. With
    // 19 or 9 it is 8, and with just 8 ranked it is 0. The rows sit on both sides of each limit.
    QTest::newRow("round 1, 21") << 1 << 21 << 11;
    QTest::newRow("round 1, 20") << 1 << 20 << 10;
    QTest::newRow("round 1, 19") << 1 << 19 << 8;
    QTest::newRow("round 1, 9") << 1 << 9 << 8;
    QTest::newRow("round 1, 8") << 1 << 8 << 0;
    // Round 2 does not halve: 25 ranked gives 0 and 12 gives 8, while the same 12 in round 3 gives
    // 0.
    QTest::newRow("round 2, 25") << 2 << 25 << 0;
    QTest::newRow("round 2, 12") << 2 << 12 << 8;
    QTest::newRow("round 3, 12") << 3 << 12 << 0;
}

void TestScoring::advancement()
{
    QFETCH(int, round);
    QFETCH(int, ranked);
    QFETCH(int, proposed);
    QCOMPARE(Scoring::advanceCount(round, ranked), proposed);
}

// Cells are put in quotes with inner quotes doubled, so a separator or line break stays inside the
// cell. Text starting with =, +, -, @ or a tab gets an apostrophe in front, as spreadsheets could
// take it for a formula.
void TestScoring::rankingFileText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Иванова Анна"
                           << "\"Иванова Анна\"";
    QTest::newRow("quotes doubled") << "СК \"Сокол\""
                                    << "\"СК \"\"Сокол\"\"\"";
    QTest::newRow("separator kept in the cell") << "a;b"
                                                << "\"a;b\"";
    QTest::newRow("line break kept in the cell") << "a\nb"
                                                 << "\"a\nb\"";
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\";\"y\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"";
    QTest::newRow("plus") << "+7 999"
                          << "\"'+7 999\"";
    QTest::newRow("at") << "@SUM(A1)"
                        << "\"'@SUM(A1)\"";
    QTest::newRow("minus text") << "-A1"
                                << "\"'-A1\"";
    QTest::newRow("tab") << "\tx"
                         << "\"'\tx\"";
    // A leading minus is left alone when the whole cell is a number, with a point or a comma; an
    // apostrophe would turn it into text.
    QTest::newRow("negative number stays a number") << "-0.3"
                                                    << "\"-0.3\"";
    QTest::newRow("decimal comma") << "-1,5"
                                   << "\"-1,5\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
}

void TestScoring::rankingFileText()
{
    QFETCH(QString, cell);
    QFETCH(QString, written);
    QCOMPARE(csvCell(cell), written);
    // A whole row: cells joined by ';', the row ended as RFC 4180 says.
    QCOMPARE(rankingCsvText({{"1", cell}}), "\"1\";" + written + "\r\n");
}

void TestScoring::struckExtremes_data()
{
    QTest::addColumn<QList<int>>("accuracy");
    QTest::addColumn<QList<int>>("presentation");
    // judge numbers struck: accuracy min, max, presentation min, max
    QTest::addColumn<QList<int>>("struck");
    // Judges are numbered from 1, which leaves 0 to say that nobody was struck.
    QTest::newRow("three judges: nothing struck")
        << QList<int>{38, 37, 36} << QList<int>{55, 56, 57} << QList<int>{0, 0, 0, 0};
    QTest::newRow("five judges") << QList<int>{38, 37, 36, 39, 35} << QList<int>{55, 56, 57, 54, 58}
                                 << QList<int>{5, 4, 4, 5};
    // Accuracy 36 is held by judges 1 and 3, so 3 is struck; 40 by 2 and 4, so 4. With the
    // presentation grades equal, judge 5 is struck both as the lowest and as the highest.
    QTest::newRow("ties: the last judge holding it")
        << QList<int>{36, 40, 36, 40, 38} << QList<int>{60, 60, 60, 60, 60} << QList<int>{3, 4, 5, 5};
}

void TestScoring::struckExtremes()
{
    QFETCH(QList<int>, accuracy);
    QFETCH(QList<int>, presentation);
    QFETCH(QList<int>, struck);
    QJsonArray grades;
    for (int i = 0; i < accuracy.size(); ++i)
        grades.append(
            QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", accuracy.at(i)}, {"ocenki_p", presentation.at(i)}});
    const Scoring::Extremes e = Scoring::extremes({{"ocenki", grades}}, accuracy.size());
    QCOMPARE((QList<int>{e.accuracyMin, e.accuracyMax, e.presentationMin, e.presentationMax}), struck);
}

QTEST_GUILESS_MAIN(TestScoring)
#include "tst_scoring.moc"
