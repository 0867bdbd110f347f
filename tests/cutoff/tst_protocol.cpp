/*
 * Runs Qt Test cases over place marking, the marks for the next round, judge statistics and PDF
 * output. The first three work on small lists built in memory, while pdfsOfARound goes the whole
 * way: it fills the tables, collects the round, writes both PDFs and reads them back as text.
 * initTestCase runs before the others and records whether the database opened, and pdfsOfARound
 * skips itself when it did not. A last case checks that a write which cannot succeed reports
 * failure.
 */
#include "cutoff/protocol.h"
#include "cutoff/protocolpdf.h"
#include "db/sqlrequest.h"
#include "tests/support/fixture.h"

#include <QJsonArray>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

// The figures of the signed protocol and of the judges' report, and the two
// PDF files as a referee reads them.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ties_data();
    void ties();
    void advancing();
    void judgesConsistency();
    void pdfsOfARound();
    void failedWriteIsNoSuccess();

private:
    // skipJudge is a judge number counted from 1, so the default 0 leaves nobody out.
    static QJsonObject grades(const QList<QPair<int, int>> &byJudge, int skipJudge = 0);
    TestSupport::Fixture fixture;
    // Written once by initTestCase; while it is false the round test is skipped, not failed.
    bool database = false;
};

void TestProtocol::initTestCase()
{
    // The result is kept instead of verified, so the cases that need no tables still run without a
    // server.
    database = fixture.open();
}

// Numbers the judges by their position in byJudge. A skipped judge leaves a gap and the others
// keep their numbers: five pairs with skipJudge 3 give judges 1, 2, 4 and 5 and a count of 4.
QJsonObject TestProtocol::grades(const QList<QPair<int, int>> &byJudge, int skipJudge)
{
    QJsonArray list;
    for (int i = 0; i < byJudge.size(); ++i) {
        if (i + 1 != skipJudge)
            list.append(QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", byJudge[i].first}, {"ocenki_p", byJudge[i].second}});
    }
    return {{"ocenki", list}, {"ocenkiCount", list.size()}};
}

void TestProtocol::ties_data()
{
    // Two athletes in ranking order: total, presentation, sum of all grades each.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    // The text expected in decidedBy, empty when the totals alone settle the order.
    QTest::addColumn<QString>("rule");
    // The first athlete is behind on presentation and on the sum, so the row fails if either is
    // weighed before the total.
    QTest::newRow("different totals") << QList<int>{9000, 4500, 500} << QList<int>{8900, 4600, 600} << QString();
    QTest::newRow("decided by presentation") << QList<int>{9000, 4600, 500} << QList<int>{9000, 4500, 600}
                                             << QStringLiteral("презентация");
    QTest::newRow("decided by the sum of grades") << QList<int>{9000, 4500, 600} << QList<int>{9000, 4500, 500}
                                                  << QStringLiteral("сумма оценок");
    QTest::newRow("full tie") << QList<int>{9000, 4500, 500} << QList<int>{9000, 4500, 500}
                              << QStringLiteral("полное равенство");
}

// The pair is handed over already in ranking order; markPlacesAndTies is checked for numbering and
// explaining that order, not for sorting.
void TestProtocol::ties()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QString, rule);
    QList<Protocol::Athlete> ranked{Protocol::Athlete(), Protocol::Athlete()};
    ranked[0].total = first[0], ranked[0].sumpres = first[1], ranked[0].sumobsh = first[2];
    ranked[1].total = second[0], ranked[1].sumpres = second[1], ranked[1].sumobsh = second[2];
    Protocol::markPlacesAndTies(ranked);
    QCOMPARE(ranked[0].place, 1);
    // Places run on by position, so even the full tie gives 1 and 2, not a shared place.
    QCOMPARE(ranked[1].place, 2);
    // Both athletes of the pair carry the rule, not just the one who lost by it.
    QCOMPARE(ranked[0].decidedBy, rule);
    QCOMPARE(ranked[1].decidedBy, rule);
}

void TestProtocol::advancing()
{
    QList<Protocol::Athlete> ranked;
    for (int i = 0; i < 10; ++i)
        ranked << Protocol::Athlete();
    Protocol::markAdvancing(ranked, 1);
    QCOMPARE(std::count_if(ranked.cbegin(), ranked.cend(), [](const Protocol::Athlete &a) { return a.advances; }), 8);
    // Pins the cut itself: index 7 is the eighth athlete and the last to go through, index 8 the
    // first to stay out.
    QVERIFY(ranked[7].advances && !ranked[8].advances);
    // The same list is marked again with the round 1 marks still on it, so the call has to clear
    // old marks as well as set new ones.
    Protocol::markAdvancing(ranked, 3);
    QVERIFY(!ranked[0].advances);
}

void TestProtocol::judgesConsistency()
{
    // Judge 5 is always the highest; judge 3 misses the second form.
    const QList<Protocol::GradedForm> forms{
        {"A, пхумсе 1", grades({{36, 55}, {37, 56}, {38, 57}, {37, 56}, {45, 65}})},
        {"B, пхумсе 1", grades({{34, 50}, {35, 51}, {36, 52}, {35, 51}, {44, 60}}, 3)},
    };
    // (37 + 38 + 37) / 3 is about 37.33; with the extremes kept the mean would be 193 / 5 = 38.6.
    QCOMPARE(Protocol::trimmedMean({36, 37, 38, 37, 45}), 112.0 / 3); // 36 and 45 dropped
    // The result is ordered by judge number, so judge n stands at index n - 1.
    const QList<Protocol::JudgeStats> stats = Protocol::consistency(forms, 5);
    QCOMPARE(stats.size(), 5);
    const Protocol::JudgeStats &high = stats.at(4);
    QCOMPARE(high.judge, 5);
    QCOMPARE(high.forms, 2);
    QCOMPARE(high.droppedHigh, 4); // both kinds, both forms
    QCOMPARE(high.droppedLow, 0);
    // Measured from the trimmed mean, form B's accuracy 34, 35, 35, 44 puts judge 5 at 44 - 35 =
    // 9, and its presentation 50, 51, 51, 60 also at 60 - 51 = 9. Form A stays below that, with 45
    // - 37.33 = 7.67 for accuracy. The expected text therefore also fixes that accuracy is named
    // when both kinds are level.
    QCOMPARE(high.largestWhere, QStringLiteral("B, пхумсе 1, техника"));
    QCOMPARE(stats.at(2).forms, 1); // the missing form does not count
    QVERIFY(high.accuracyDeviation > stats.at(1).accuracyDeviation);
    QCOMPARE(high.deviations.size(), 2);
}

void TestProtocol::pdfsOfARound()
{
    if (!database)
        QSKIP("no test database server (run through scripts/test.sh)");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    fixture.reset();
    // Ten athletes, five judges, two forms; athlete i has total 9000 - 50 i.
    SqlRequest sql;
    for (int i = 0; i < 10; ++i) {
        // 0x0410 is the Cyrillic capital А, so the names end in one letter from А to Й. With
        // numbers, a search for athlete 1 would also hit athlete 10.
        const QString name = QStringLiteral("Атлет%1").arg(QChar(0x0410 + i));
        // Row ids of the athlete's two forms; the second form and the ranking row both refer back
        // to the first.
        int ids[2] = {};
        for (int f = 0; f < 2; ++f) {
            QSqlQuery insert;
            insert.prepare("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_zaversheno, "
                           "vistuplenie_sportsmen, vistuplenie_kategoria, vistuplenie_pred, vistuplenie_count, "
                           "vistuplenie_finishedAt) VALUES (?, ?, 1, ?, 'Кадеты', ?, 2, NOW())");
            // Values bind by position, so these calls must keep the order of the question marks:
            // number, form, athlete, previous form.
            insert.addBindValue(i + 1);
            insert.addBindValue(f + 1);
            insert.addBindValue(name);
            // The first form has no predecessor and stores 0; the second stores the first one's
            // row id, which is why the forms are inserted in this order.
            insert.addBindValue(f == 0 ? 0 : ids[0]);
            QVERIFY(insert.exec());
            ids[f] = insert.lastInsertId().toInt();
            for (int j = 1; j <= 5; ++j)
                sql.ocenkiAdd({{"idvistuplenie", ids[f]}, {"nomersud", j}, {"ocenkiT", 40 - i}, {"ocenkiP", 50 + j}});
        }
        // The totals are given here, not computed from the grades above. Presentation and overall
        // sum are the same for all ten, so the total alone can order them: 9000, 8950, down to
        // 8550.
        sql.insertRange({{"idvistuplenie", QString::number(ids[1])}, {"idvistuplenie_pred", QString::number(ids[0])},
                         {"totalFirst", QString::number(9000 - 50 * i)}, {"totalSecond", QString::number(9000 - 50 * i)},
                         {"total", QString::number(9000 - 50 * i)}, {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", "4500"}, {"sumObsh", "900"}, {"categories", "Кадеты"},
                         {"nomer", QString::number(i + 1)}, {"athlethe", name}, {"krugNomer", "1"}});
    }
    ProtocolPdf::Round round = ProtocolPdf::collect(sql, QStringLiteral("Кадеты"), 1, 5);
    round.competition = QStringLiteral("Кубок города");
    round.court = 2;
    // The folder and the PDFs in it are deleted when this object goes out of scope, so the text
    // must be read before the method returns.
    QTemporaryDir folder;
    const QString results = ProtocolPdf::resultsPath(folder.path(), QStringLiteral("Кадеты"), 1);
    const QString report = ProtocolPdf::consistencyPath(folder.path(), QStringLiteral("Кадеты"), 1);
    QVERIFY(ProtocolPdf::writeResults(results, round));
    QVERIFY(ProtocolPdf::writeConsistency(report, QStringLiteral("Кадеты, круг 1"), round.forms, 5));

    // The final "-" makes pdftotext print to standard output, and -layout keeps the columns side
    // by side. If the tool does not start, the text is empty and the checks below fail.
    auto text = [](const QString &pdf) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString protocol = text(results);
    QVERIFY(protocol.contains(QStringLiteral("Кубок города")));
    QVERIFY(protocol.contains(QStringLiteral("Главный судья")));
    // Position of the previous athlete's name. Searching from there proves the order, since a name
    // printed too early is not found and indexOf gives -1.
    int at = 0;
    for (int i = 0; i < 10; ++i) {
        // Each athlete in ranking order, with the total.
        const int name = protocol.indexOf(QStringLiteral("Атлет%1").arg(QChar(0x0410 + i)), at);
        // Only the first athlete may stand at position 0, where at also starts.
        QVERIFY2(name > at || (i == 0 && name >= 0), qPrintable(QString::number(i)));
        // Totals are stored in thousandths and printed with three decimals: 8950 must appear as
        // 8.950 somewhere after its athlete's name.
        QVERIFY(protocol.indexOf(QString::number((9000 - 50 * i) / 1000.0, 'f', 3), name) > name);
        at = name;
    }
    QVERIFY(protocol.contains(QStringLiteral("следующий"))); // the advancing athletes are marked
    const QString judges = text(report);
    QVERIFY(judges.contains(QStringLiteral("Согласованность судей")));
    QVERIFY(judges.contains(QStringLiteral("Кадеты, круг 1")));
}

void TestProtocol::failedWriteIsNoSuccess()
{
    // Something that cannot be replaced stands at the protocol's name: the
    // write fails and must say so, whatever is already there.
    QTemporaryDir folder;
    const QString path = ProtocolPdf::resultsPath(folder.path(), QStringLiteral("Кадеты"), 1);
    // mkpath creates a directory under the PDF's own name, so no file can be written at that path.
    QVERIFY(QDir().mkpath(path));
    ProtocolPdf::Round round;
    round.category = QStringLiteral("Кадеты");
    round.round = 1;
    QVERIFY(!ProtocolPdf::writeResults(path, round));
    QVERIFY(!ProtocolPdf::writeConsistency(path, QStringLiteral("Кадеты, круг 1"), {}, 3));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
