/*
 * Checks the scoring arithmetic on whole numbers: form scores, the total of two forms, the number
 * of athletes proposed for the next round, the struck grades and the text of the ranking file.
 * Most cases are table driven, with a _data slot supplying rows to the slot of the same name. Form
 * scores are reached by two routes, from totals worked out here and from a grades object passed
 * through Scoring::totals, and both must agree. Nothing is shared between the cases, so they can
 * run in any order.
 */
#include "cutoff/rankingexport.h"
#include "cutoff/scoring.h"

#include <QtTest>

// The scoring arithmetic and the round rules, without any window.
class TestScoring : public QObject
{
    Q_OBJECT

private slots:
    void formScore_data();
    void formScore();
    void twoForms();
    void advancement_data();
    void advancement();
    void rankingFileText();
    void struckExtremes_data();
    void struckExtremes();
};

// Works out by hand the totals that Scoring::form expects, so that form can be tested apart from
// Scoring::totals. Both lists must hold at least one grade, because the minimum and maximum are
// dereferenced without a check.
static QJsonObject totalsOf(const QList<int> &accuracy, const QList<int> &presentation)
{
    auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
    const int aMin = *std::min_element(accuracy.begin(), accuracy.end());
    const int aMax = *std::max_element(accuracy.begin(), accuracy.end());
    const int pMin = *std::min_element(presentation.begin(), presentation.end());
    const int pMax = *std::max_element(presentation.begin(), presentation.end());
    // Lowest and highest travel as one sum, ready to be subtracted. With a single judge giving 41
    // that sum is 82, more than the 41 awarded, so form must leave it alone for small panels.
    return {{"sumAccuracy", sum(accuracy)}, {"sumPresentation", sum(presentation)},
            {"accuracyMinMax", aMin + aMax}, {"presentationMinMax", pMin + pMax}};
}

void TestScoring::formScore_data()
{
    QTest::addColumn<QList<int>>("accuracy");
    QTest::addColumn<QList<int>>("presentation");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("accuracyMean");
    QTest::addColumn<int>("presentationMean");
    // Sum of all grades of both kinds, struck ones included: the five-judge row has 171 + 270 =
    // 441 although only 264 of it counts for the score.
    QTest::addColumn<int>("raw");

    // (278 * 10000 / 3) / 100 = 9266, nothing dropped with three judges.
    QTest::newRow("3 judges") << QList<int>{38, 37, 36} << QList<int>{55, 56, 56} << 9266 << 3700 << 5566 << 278;
    // 30 and 39 dropped from accuracy, 50 and 58 from presentation; divisor 3.
    QTest::newRow("5 judges drop the extremes") << QList<int>{30, 32, 34, 36, 39} << QList<int>{50, 52, 54, 56, 58}
                                                << 8800 << 3400 << 5400 << 441;
    // The divisor is 1: 41 becomes 4100, 62 becomes 6200, and together they make 10300.
    QTest::newRow("1 judge") << QList<int>{41} << QList<int>{62} << 10300 << 4100 << 6200 << 103;
    // 7 judges, divisor 5: (184 + 265) * 10000 / 5 / 100 = 8980.
    QTest::newRow("7 judges, truncated") << QList<int>{35, 36, 36, 37, 37, 38, 40} << QList<int>{50, 51, 52, 53, 54, 55, 60}
                                         << 8980 << 3680 << 5300 << 634;
}

void TestScoring::formScore()
{
    QFETCH(QList<int>, accuracy);
    QFETCH(QList<int>, presentation);
    QFETCH(int, score);
    QFETCH(int, accuracyMean);
    QFETCH(int, presentationMean);
    QFETCH(int, raw);
    const Scoring::Form form = Scoring::form(totalsOf(accuracy, presentation), accuracy.size());
    QCOMPARE(form.score, score);
    // The same form from a judges-grades object, through the totals the program computes.
    QJsonArray grades;
    for (int i = 0; i < accuracy.size(); ++i)
        grades.append(QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", accuracy.at(i)}, {"ocenki_p", presentation.at(i)}});
    // Same grades, but the sums and extremes now come from Scoring::totals; a difference from the
    // first route points to that function.
    const Scoring::Form fromGrades = Scoring::form(Scoring::totals({{"ocenki", grades}}), accuracy.size());
    QCOMPARE(fromGrades.score, score);
    QCOMPARE(fromGrades.rawSum, raw);
    QCOMPARE(form.accuracy, accuracyMean);
    QCOMPARE(form.presentation, presentationMean);
    QCOMPARE(form.rawSum, raw);
}

void TestScoring::twoForms()
{
    QCOMPARE(Scoring::twoFormTotal(9266, 9301), 9283); // (18567 * 50) / 100
    // 18666 * 50 / 100 is exactly 9333, while the line above has half a point cut off, not rounded
    // up.
    QCOMPARE(Scoring::twoFormTotal(9266, 9400), 9333);
    // Grades are whole tenths, so 38 prints as 3.8. The line opens with a bar and adds one after
    // every grade, which leaves a lone bar for an empty list.
    QCOMPARE(Scoring::gradeLine({38, 37, 36}), QStringLiteral("|3.8|3.7|3.6|"));
    QCOMPARE(Scoring::gradeLine({}), QStringLiteral("|"));
}

// The round 1 rows sit on both sides of the limits. 21 gives 11 and 20 gives 10, half the field
// rounded up; 19 and 9 both give 8; with 8 ranked nobody is proposed.
void TestScoring::advancement_data()
{
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("ranked");
    QTest::addColumn<int>("proposed");
    QTest::newRow("round 1, 21") << 1 << 21 << 11;
    QTest::newRow("round 1, 20") << 1 << 20 << 10;
    QTest::newRow("round 1, 19") << 1 << 19 << 8;
    QTest::newRow("round 1, 9") << 1 << 9 << 8;
    QTest::newRow("round 1, 8") << 1 << 8 << 0;
    QTest::newRow("round 2, 25") << 2 << 25 << 0;
    QTest::newRow("round 2, 12") << 2 << 12 << 8;
    // Same field of 12 as in round 2, where 8 are proposed; here the round alone makes the answer
    // 0.
    QTest::newRow("round 3, 12") << 3 << 12 << 0;
}

void TestScoring::advancement()
{
    QFETCH(int, round);
    QFETCH(int, ranked);
    QFETCH(int, proposed);
    QCOMPARE(Scoring::advanceCount(round, ranked), proposed);
}

// Fixes the file format to the character: a cell is a quote, a space, the text, a quote and a
// space, cells are parted by semicolons, and the last row ends with a newline too. Apostrophes and
// line breaks inside a cell pass through unchanged.
void TestScoring::rankingFileText()
{
    const QString text = rankingCsvText({{"Место", "Спортсмен"}, {"1", "O'Neil"}, {"2", "a\nb"}});
    QCOMPARE(text, QStringLiteral("\" Место\" ;\" Спортсмен\" \n\" 1\" ;\" O'Neil\" \n\" 2\" ;\" a\nb\" \n"));
}


void TestScoring::struckExtremes_data()
{
    QTest::addColumn<QList<int>>("accuracy");
    QTest::addColumn<QList<int>>("presentation");
    // judge numbers struck: accuracy min, max, presentation min, max
    QTest::addColumn<QList<int>>("struck");
    // Judges are numbered from 1, which leaves 0 free to mean that no grade is struck.
    QTest::newRow("three judges: nothing struck") << QList<int>{38, 37, 36} << QList<int>{55, 56, 57}
                                                << QList<int>{0, 0, 0, 0};
    // Accuracy has its lowest, 35, from judge 5 and its highest, 39, from judge 4; presentation
    // has 54 from judge 4 and 58 from judge 5.
    QTest::newRow("five judges") << QList<int>{38, 37, 36, 39, 35} << QList<int>{55, 56, 57, 54, 58}
                                 << QList<int>{5, 4, 4, 5};
    // Accuracy 36 comes from judges 1 and 3, and 40 from judges 2 and 4, so 3 and 4 are struck.
    // With presentation equal throughout, judge 5 is both lowest and highest.
    QTest::newRow("ties: the last judge holding it") << QList<int>{36, 40, 36, 40, 38}
                                                      << QList<int>{60, 60, 60, 60, 60}
                                                      << QList<int>{3, 4, 5, 5};
}

void TestScoring::struckExtremes()
{
    QFETCH(QList<int>, accuracy);
    QFETCH(QList<int>, presentation);
    QFETCH(QList<int>, struck);
    QJsonArray grades;
    for (int i = 0; i < accuracy.size(); ++i)
        grades.append(QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", accuracy.at(i)}, {"ocenki_p", presentation.at(i)}});
    const Scoring::Extremes e = Scoring::extremes({{"ocenki", grades}}, accuracy.size());
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE((QList<int>{e.accuracyMin, e.accuracyMax, e.presentationMin, e.presentationMax}), struck);
}

// Starts a core application only, so these cases run without a display.
QTEST_GUILESS_MAIN(TestScoring)
#include "tst_scoring.moc"
