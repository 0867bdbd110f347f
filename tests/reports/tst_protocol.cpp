#include "competition/protocolsource.h"
#include "domain/protocol.h"
#include "reports/protocolpdf.h"
#include "store/graderepository.h"
#include "store/sqlrequest.h"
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
    void struckShares_data();
    void struckShares();
    void judgesByNameAndSeat();
    void pdfsOfARound();
    void failedWriteIsNoSuccess();

private:
    static QJsonObject grades(const QList<QPair<int, int>> &byJudge, int skipJudge = 0);
    TestSupport::Fixture fixture;
    bool database = false;
};

void TestProtocol::initTestCase()
{
    database = fixture.open();
}

QJsonObject TestProtocol::grades(const QList<QPair<int, int>> &byJudge, int skipJudge)
{
    QJsonArray list;
    for (int i = 0; i < byJudge.size(); ++i) {
        if (i + 1 != skipJudge)
            list.append(
                QJsonObject{{"ocenki_nomsud", i + 1}, {"ocenki_t", byJudge[i].first}, {"ocenki_p", byJudge[i].second}});
    }
    return {{"ocenki", list}, {"ocenkiCount", list.size()}};
}

void TestProtocol::ties_data()
{
    // Two athletes in ranking order: total, presentation, sum of all grades each.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QString>("rule");
    QTest::newRow("different totals") << QList<int>{9000, 4500, 500} << QList<int>{8900, 4600, 600} << QString();
    QTest::newRow("decided by presentation")
        << QList<int>{9000, 4600, 500} << QList<int>{9000, 4500, 600} << QStringLiteral("презентация");
    QTest::newRow("decided by the sum of grades")
        << QList<int>{9000, 4500, 600} << QList<int>{9000, 4500, 500} << QStringLiteral("сумма оценок");
    QTest::newRow("full tie") << QList<int>{9000, 4500, 500} << QList<int>{9000, 4500, 500}
                              << QStringLiteral("полное равенство");
}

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
    QCOMPARE(ranked[1].place, 2);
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
    QVERIFY(ranked[7].advances && !ranked[8].advances);
    Protocol::markAdvancing(ranked, 3);
    QVERIFY(!ranked[0].advances);
}

void TestProtocol::judgesConsistency()
{
    // Judge 5 is always the highest; judge 3 misses the second form.
    const QList<Protocol::GradedForm> forms{
        {"A, пхумсе 1", grades({{36, 55}, {37, 56}, {38, 57}, {37, 56}, {45, 65}}), {}},
        {"B, пхумсе 1", grades({{34, 50}, {35, 51}, {36, 52}, {35, 51}, {44, 60}}, 3), {}},
    };
    QCOMPARE(Protocol::trimmedMean({36, 37, 38, 37, 45}), 112.0 / 3); // 36 and 45 dropped
    const QList<Protocol::JudgeStats> stats = Protocol::consistency(forms);
    QCOMPARE(stats.size(), 5);
    const Protocol::JudgeStats &high = stats.at(4);
    QCOMPARE(high.judge, 5);
    QCOMPARE(high.forms, 2);
    QCOMPARE(high.droppedHigh, 4.0); // both kinds, both forms
    QCOMPARE(high.droppedLow, 0.0);
    QCOMPARE(stats.at(0).droppedLow, 4.0); // 36 and 55 in A, 34 and 50 in B
    QCOMPARE(high.largestWhere, QStringLiteral("B, пхумсе 1, техника"));
    QCOMPARE(stats.at(2).forms, 1); // the missing form does not count
    QVERIFY(high.accuracyDeviation > stats.at(1).accuracyDeviation);
    // The chart's points sit at the forms' numbers in the report.
    QCOMPARE(high.deviations.size(), 2);
    QCOMPARE(high.deviations.at(1).first, 2);
    QCOMPARE(stats.at(2).deviations.size(), 1);
    QCOMPARE(stats.at(2).deviations.at(0).first, 1);
}

void TestProtocol::struckShares_data()
{
    QTest::addColumn<QList<int>>("accuracy"); // judges 1..n; presentation all equal to 50 + judge
    QTest::addColumn<QList<double>>("high");  // accuracy struck as highest, per judge
    QTest::addColumn<QList<double>>("low");
    QTest::newRow("one holder each") << QList<int>{36, 37, 38, 39, 40} << QList<double>{0, 0, 0, 0, 1}
                                     << QList<double>{1, 0, 0, 0, 0};
    QTest::newRow("two share the highest")
        << QList<int>{36, 40, 38, 40, 37} << QList<double>{0, 0.5, 0, 0.5, 0} << QList<double>{1, 0, 0, 0, 0};
    QTest::newRow("three share the lowest") << QList<int>{36, 36, 36, 38, 40} << QList<double>{0, 0, 0, 0, 1}
                                            << QList<double>{1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0};
    QTest::newRow("three judges: nothing struck")
        << QList<int>{36, 37, 40} << QList<double>{0, 0, 0} << QList<double>{0, 0, 0};
}

void TestProtocol::struckShares()
{
    QFETCH(QList<int>, accuracy);
    QFETCH(QList<double>, high);
    QFETCH(QList<double>, low);
    QList<QPair<int, int>> byJudge;
    for (int i = 0; i < accuracy.size(); ++i)
        byJudge << qMakePair(accuracy.at(i), 50 + i); // presentation: judge n is its only lowest/highest
    const QList<Protocol::JudgeStats> stats = Protocol::consistency({{"A, пхумсе 1", grades(byJudge), {}}});
    QCOMPARE(stats.size(), accuracy.size());
    const bool dropped = accuracy.size() > 3;
    double highSum = 0, lowSum = 0;
    for (int i = 0; i < stats.size(); ++i) {
        const double presentationHigh = dropped && i == stats.size() - 1 ? 1 : 0;
        const double presentationLow = dropped && i == 0 ? 1 : 0;
        QVERIFY2(qAbs(stats.at(i).droppedHigh - presentationHigh - high.at(i)) < 1e-9, qPrintable(QString::number(i)));
        QVERIFY2(qAbs(stats.at(i).droppedLow - presentationLow - low.at(i)) < 1e-9, qPrintable(QString::number(i)));
        highSum += stats.at(i).droppedHigh;
        lowSum += stats.at(i).droppedLow;
    }
    // A column adds up to the grades the scores dropped: one per kind and form.
    QCOMPARE(qRound(highSum), dropped ? 2 : 0);
    QCOMPARE(qRound(lowSum), dropped ? 2 : 0);
}

void TestProtocol::judgesByNameAndSeat()
{
    // Seat 1 holds Иванова with her card in the first form and nobody registered in the second.
    const QList<Protocol::GradedForm> forms{
        {"A, пхумсе 1", grades({{36, 55}, {37, 56}, {38, 57}}), {{1, "Иванова"}, {3, "Ким"}}},
        {"B, пхумсе 1", grades({{34, 50}, {35, 51}, {36, 52}}), {{3, "Ким"}}},
    };
    const QList<Protocol::JudgeStats> stats = Protocol::consistency(forms);
    QStringList seen;
    for (const Protocol::JudgeStats &s : stats)
        seen << QStringLiteral("%1 %2 %3").arg(s.judge).arg(s.name).arg(s.forms);
    QCOMPARE(seen, (QStringList{"1  1", "1 Иванова 1", "2  2", "3 Ким 2"}));
}

void TestProtocol::pdfsOfARound()
{
    if (!database)
        QFAIL("no test database server (run through scripts/test.sh)");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing (scripts/deps.sh installs poppler-utils)");
    fixture.reset();
    // Ten athletes, five judges, two forms; athlete i has total 9000 - 50 i.
    // Judge 2 grades with a registered card. The five accuracy grades of a
    // form are equal (each judge holds a fifth of each struck one); judge 5
    // gives the highest presentation, judge 1 the lowest.
    SqlRequest sql;
    GradeRepository grades;
    QVERIFY(QSqlQuery().exec("INSERT INTO sudi (sudi_fio, sudi_karta) VALUES ('Петрова Ирина', 'C0FFEE')"));
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("Атлет%1").arg(QChar(0x0410 + i));
        int ids[2] = {};
        for (int f = 0; f < 2; ++f) {
            QSqlQuery insert;
            insert.prepare("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_zaversheno, "
                           "vistuplenie_sportsmen, vistuplenie_kategoria, vistuplenie_pred, vistuplenie_count, "
                           "vistuplenie_finishedAt) VALUES (?, ?, 1, ?, 'Кадеты', ?, 2, NOW())");
            insert.addBindValue(i + 1);
            insert.addBindValue(f + 1);
            insert.addBindValue(name);
            insert.addBindValue(f == 0 ? 0 : ids[0]);
            QVERIFY(insert.exec());
            ids[f] = insert.lastInsertId().toInt();
            for (int j = 1; j <= 5; ++j)
                grades.store(ids[f], {j, 40 - i, 50 + j}, j == 2 ? "C0FFEE" : "");
        }
        sql.insertRange({{"idvistuplenie", QString::number(ids[1])},
                         {"idvistuplenie_pred", QString::number(ids[0])},
                         {"totalFirst", QString::number(9000 - 50 * i)},
                         {"totalSecond", QString::number(9000 - 50 * i)},
                         {"total", QString::number(9000 - 50 * i)},
                         {"sumAccuracyObsh", "0"},
                         {"sumPresentationObsh", "4500"},
                         {"sumObsh", "900"},
                         {"categories", "Кадеты"},
                         {"nomer", QString::number(i + 1)},
                         {"athlethe", name},
                         {"krugNomer", "1"}});
    }
    // A flag bout of the same day: its votes are no graded form.
    {
        QSqlQuery flag;
        QVERIFY(flag.exec("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_zaversheno, "
                          "vistuplenie_sportsmen, vistuplenie_kategoria, phumse_idphumse, vistuplenie_finishedAt) "
                          "VALUES (1, 1, 1, 'Синий|Красный', 'Флажки', 17, NOW())"));
        const int bout = flag.lastInsertId().toInt();
        for (int j = 1; j <= 5; ++j)
            grades.store(bout, {j, j % 2, 1 - j % 2});
    }
    const QList<Protocol::GradedForm> day = ProtocolSource::formsOfDay(sql, QDate::currentDate());
    QCOMPARE(day.size(), 20);
    QCOMPARE(day.at(0).names.value(2), QStringLiteral("Петрова Ирина"));
    // The judge count set now does not decide what was struck: the forms' own grades do.
    ProtocolPdf::Round round = ProtocolSource::cutOffRound(sql, QStringLiteral("Кадеты"), 1, 0);
    QCOMPARE(round.judges, 5);
    round.competition = QStringLiteral("Кубок города");
    round.court = 2;
    QTemporaryDir folder;
    const QString results = ProtocolPdf::resultsPath(folder.path(), QStringLiteral("Кадеты"), 1);
    const QString report = ProtocolPdf::consistencyPath(folder.path(), QStringLiteral("Кадеты"), 1);
    QVERIFY(ProtocolPdf::writeResults(results, round));
    QVERIFY(ProtocolPdf::writeConsistency(report, QStringLiteral("Кадеты, круг 1"), round.forms));

    auto text = [](const QString &pdf) {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString protocol = text(results);
    QVERIFY(protocol.contains(QStringLiteral("Кубок города")));
    QVERIFY(protocol.contains(QStringLiteral("Главный судья")));
    int at = 0;
    for (int i = 0; i < 10; ++i) {
        // Each athlete in ranking order, with the total.
        const int name = protocol.indexOf(QStringLiteral("Атлет%1").arg(QChar(0x0410 + i)), at);
        QVERIFY2(name > at || (i == 0 && name >= 0), qPrintable(QString::number(i)));
        QVERIFY(protocol.indexOf(QString::number((9000 - 50 * i) / 1000.0, 'f', 3), name) > name);
        at = name;
    }
    QVERIFY(protocol.contains(QStringLiteral("следующий"))); // the advancing athletes are marked
    const QString judges = text(report);
    QVERIFY(judges.contains(QStringLiteral("Согласованность судей")));
    QVERIFY(judges.contains(QStringLiteral("Кадеты, круг 1")));
    // The registered judge by name; the headers in whole words.
    QVERIFY(judges.contains(QStringLiteral("2 — Петрова Ирина")));
    for (const char *word : {"презентация", "Наибольшее", "Отброшена", "высшая", "низшая"})
        QVERIFY2(judges.contains(QString::fromUtf8(word)), word);
    // Judge 5: 20 highest presentations and a fifth of 20 struck accuracies; judge 3: 4 and 4.
    const QStringList lines = judges.split(QLatin1Char('\n'));
    auto row = [&](const QString &start) {
        for (const QString &line : lines)
            if (line.trimmed().startsWith(start))
                return line.simplified();
        return QString();
    };
    QVERIFY2(row(QStringLiteral("5 ")).startsWith(QStringLiteral("5 20 ")), qPrintable(row("5 ")));
    QVERIFY2(row(QStringLiteral("5 ")).contains(QStringLiteral(" 24 4 ")), qPrintable(row("5 ")));
    QVERIFY2(row(QStringLiteral("3 ")).contains(QStringLiteral(" 4 4 ")), qPrintable(row("3 ")));
    QVERIFY2(row(QStringLiteral("1 ")).contains(QStringLiteral(" 4 24 ")), qPrintable(row("1 ")));
    // The charts name their forms.
    QVERIFY(judges.contains(QStringLiteral("1 — АтлетА, пхумсе 1")));
}

void TestProtocol::failedWriteIsNoSuccess()
{
    // Something that cannot be replaced stands at the protocol's name: the
    // write fails and must say so, whatever is already there.
    QTemporaryDir folder;
    const QString path = ProtocolPdf::resultsPath(folder.path(), QStringLiteral("Кадеты"), 1);
    QVERIFY(QDir().mkpath(path));
    ProtocolPdf::Round round;
    round.category = QStringLiteral("Кадеты");
    round.round = 1;
    QVERIFY(!ProtocolPdf::writeResults(path, round));
    QVERIFY(!ProtocolPdf::writeConsistency(path, QStringLiteral("Кадеты, круг 1"), {}));
}

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
