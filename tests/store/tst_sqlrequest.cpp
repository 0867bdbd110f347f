/*
 * Runs the store's repositories and SqlRequest against a real server and compares what they
 * return, and the rows they leave, with exact expected values. The data follows one road: a list
 * builder fills vistuplenie, startVistup() marks the head of the queue as running, judges join and
 * their grades go to ocenki, prynatGrades() finishes the performance, and insertRange() writes the
 * result to rang. Ranking, places and the next round are read from there. The tests take this road
 * in sections, planting the rows they need by hand, and the last one walks it from end to end.
 */
#include "domain/scoring.h"
#include "store/database.h"
#include "store/deductionrepository.h"
#include "store/devicerepository.h"
#include "store/graderepository.h"
#include "store/judgerepository.h"
#include "store/sqlrequest.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Every case starts from empty competition tables on the test server.
class TestSqlRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() before each row of a data-driven test too, so those rows do not see one
    // another's data.
    void init() { TestSupport::emptyTables(); }
    void cleanupTestCase() { TestSupport::closeTestDatabase(); }

    void deviceRegistration();
    void disconnectReleasesJudgeNumber_data();
    void disconnectReleasesJudgeNumber();
    void judgeReadiness();
    void courtSettingsAndJudgeRegister();

    void queueOrderAndStart();
    void startResultBySystem_data();
    void startResultBySystem();
    void roundProgressAndParticipants();
    void deletingPerformances();
    void queuePerSystem();

    void gradesAndTotals();
    void repeatedGradeCountsOnce();

    void rankingOrderAndPlaces();
    void rankingRecordForms();
    void exactScoresRankAndOldRowsStillDo();
    void nextRound_data();
    void nextRound();
    void roundsAndCategories();

    void cutOffListBuilder();
    void listBuilderIsAllOrNothing();
    void sideBySideBuilder();
    void sideBySideBouts();

    void awkwardNamesGoAllTheWay();

private:
    // Plants one performance row and returns its id. For a second form, pred is the id of the row
    // that holds the first form; 0 marks a first form.
    static int addRow(const QString &athlete, const QString &category = QStringLiteral("K"), int round = 1,
                      int form = 1, int count = 1, int pred = 0, double sort = 0, int phumse = 0);
    static QList<QVariantList> rows(const QString &sql);
    QScopedPointer<TestSupport::IsolatedStore> store;
};

void TestSqlRequest::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    // Failing here stops Qt Test from going on to the test functions, which could do nothing
    // without a connection.
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database server (run through scripts/test.sh)");
}

int TestSqlRequest::addRow(const QString &athlete, const QString &category, int round, int form, int count, int pred,
                           double sort, int phumse)
{
    QSqlQuery query;
    // The bound values follow the column list, not the parameter order: form, athlete, phumse,
    // category, pred, round, count, sort. The start number is 1 for every row, so a test that
    // depends on start numbers has to use a builder instead.
    execStatement(query,
                  QStringLiteral("INSERT INTO vistuplenie (vistuplenie_nomer, vistuplenie_pokaz, "
                                 "vistuplenie_sportsmen, phumse_idphumse, vistuplenie_kategoria, "
                                 "vistuplenie_pred, vistuplenie_krugNomer, vistuplenie_count, "
                                 "vistuplenie_sort) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {form, athlete, phumse, category, pred, round, count, sort});
    return query.lastInsertId().toInt();
}

QList<QVariantList> TestSqlRequest::rows(const QString &sql)
{
    QList<QVariantList> result;
    QSqlQuery query;
    // A failed statement leaves next() false, so the caller gets an empty list and its comparison
    // with expected rows fails, with the SQL printed above it.
    if (!query.exec(sql))
        qWarning() << "test query failed" << sql;
    while (query.next()) {
        QVariantList row;
        // The column count is taken from the result itself, so the same helper serves any SELECT.
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        result << row;
    }
    return result;
}

// --- devices, readiness, settings, judges -----------------------------------

void TestSqlRequest::deviceRegistration()
{
    DeviceRepository devices;
    const int id = devices.enroll("pult3", 25, "10.0.0.3").value;
    QVERIFY(id > 0);
    // The arguments are connection, judge number and court: the terminal on connection 25 becomes
    // judge 3 of court 2.
    QVERIFY(devices.setSeat(25, 3, 2));
    QVERIFY(devices.holds(25, 3, 2).value);
    const Device found = devices.byId(id).value;
    QCOMPARE(found.name, QStringLiteral("pult3"));
    QCOMPARE(found.socket, 25);
    QCOMPARE(found.judge, 3);
    QCOMPARE(found.court, 2);
    // An id that does not exist is an answer, not an error: ok() holds and the device comes back
    // with id 0. Callers must look at the id to learn whether anything was found.
    QVERIFY(devices.byId(id + 100).ok());
    QCOMPARE(devices.byId(id + 100).value.id, 0);
    QCOMPARE(devices.byName("pult3").value.id, id);
    QCOMPARE(devices.ofSocket(25).value.id, id);

    // The same name again keeps its id and loses its judge number and court.
    QCOMPARE(devices.enroll("pult3", 31, QString()).value, id);
    // The whole table is compared, so this also shows that enrolling again updated the row in
    // place instead of adding a second one.
    QCOMPARE(rows("SELECT device_socketConn, device_sudNum, device_courtNum, device_address FROM device"),
             (QList<QVariantList>{{31, 0, 0, ""}}));
    QVERIFY(!devices.holds(31, 3, 2).value);
    QVERIFY(devices.enroll("pult4", 32, QString()).value != id);
    // A seat held elsewhere moves: its holder still connected is told who it was.
    QVERIFY(devices.seat("pult4", 32, 1, 2).seated);
    // seat() works by terminal name and connection together, and hands back the previous holder so
    // that the caller can notify it on its connection, here 32.
    const DeviceRepository::Seating moved = devices.seat("pult3", 31, 1, 2);
    QVERIFY(moved.seated);
    QCOMPARE(moved.displaced.name, QStringLiteral("pult4"));
    QCOMPARE(moved.displaced.socket, 32);
    QVERIFY(!devices.holds(32, 1, 2).value);
    // No such terminal on that connection: nothing seated, and no failure either.
    const DeviceRepository::Seating nobody = devices.seat("pult4", 99, 1, 2);
    // Both halves matter: a caller that tests only the error would take this for a success.
    QVERIFY(!nobody.seated && nobody.error.isEmpty());
    // The attempt for connection 99 named the same seat, judge 1 of court 2, and must not have
    // taken it from its holder.
    QVERIFY(devices.holds(31, 1, 2).value);
}

void TestSqlRequest::disconnectReleasesJudgeNumber_data()
{
    // socket is the connection that drops, expected the judge number release() returns, and after
    // the state of the whole device table.
    QTest::addColumn<int>("socket");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("after"); // socket:number per device, in id order

    // Devices: pult1 on 11 with judge 3, a stale pult9 on 19 also holding 3,
    // pult2 on 12 with judge 2, pult5 on 15 and pult6 on 16 waiting without a number.
    QTest::newRow("judge 3 releases only its own connection") << 11 << 3 << "-1:0 19:3 12:2 15:0 16:0";
    // The returned number is 0 here and for the waiting terminal below, so only the table tells
    // the two apart: here no device changes, there connection 15 becomes -1.
    QTest::newRow("unknown socket changes nothing") << 77 << 0 << "11:3 19:3 12:2 15:0 16:0";
    QTest::newRow("waiting terminal releases only itself") << 15 << 0 << "11:3 19:3 12:2 -1:0 16:0";
}

void TestSqlRequest::disconnectReleasesJudgeNumber()
{
    QFETCH(int, socket);
    QFETCH(int, expected);
    QFETCH(QString, after);

    DeviceRepository devices;
    // Enrolled in this order into an emptied table, which fixes the id order that the expected
    // strings rely on.
    const QList<QPair<QString, int>> terminals{
        {"pult1", 11}, {"pult9", 19}, {"pult2", 12}, {"pult5", 15}, {"pult6", 16}};
    for (const auto &d : terminals)
        devices.enroll(d.first, d.second, QString());
    // setSeat() writes the seat without moving an earlier holder, unlike seat(). That is how
    // connections 11 and 19 can both hold judge 3 of court 1.
    devices.setSeat(11, 3, 1);
    devices.setSeat(19, 3, 1);
    devices.setSeat(12, 2, 1);

    const Answer<int> released = devices.release(socket);
    QVERIFY(released.ok());
    QCOMPARE(released.value, expected);
    QStringList state;
    // Reads every device, not just the released one, so a release by judge number instead of by
    // connection would show: 19:3 would turn into 19:0.
    for (const QVariantList &row : rows("SELECT device_socketConn, device_sudNum FROM device ORDER BY iddevice"))
        state << row[0].toString() + ':' + row[1].toString();
    QCOMPARE(state.join(' '), after);
}

void TestSqlRequest::judgeReadiness()
{
    DeviceRepository devices;
    // join() takes the performance, the judge number and whether to keep grades already sent. It
    // answers with the judges now ready for that performance.
    QCOMPARE(devices.join(12, 1, false).value, QList<int>{1});
    GradeRepository grades;
    // Sent before judge 3 has joined. The join on the next line clears it, so the grades that
    // count are those stored after a join.
    grades.store(12, {3, 50, 60});
    devices.join(12, 3, false);
    grades.store(12, {3, 51, 61});
    // Judge 1 joined earlier and does not join again before the check, so this grade must outlive
    // the rejoining of judge 3.
    grades.store(12, {1, 70, 70});

    // Judge 3 joins again: one readiness row, and the grades sent in between are gone.
    QCOMPARE(devices.join(12, 3, false).value.size(), 2);
    QCOMPARE(devices.readyCount(12).value, 2);
    QCOMPARE(rows("SELECT nomersud FROM sudgotov WHERE nomersud = 3").size(), 1);
    QCOMPARE(grades.of(12).value, (QList<JudgeGrade>{{1, 70, 70}}));
    // A flag stays raised when its judge joins the bout again.
    devices.join(12, 1, true);
    QCOMPARE(grades.of(12).value, (QList<JudgeGrade>{{1, 70, 70}}));

    // Judge 0 is nobody: nothing recorded.
    QCOMPARE(devices.join(12, 0, false).value, QList<int>());
    QCOMPARE(devices.readyCount(12).value, 2);
    // Readiness is counted per performance: two judges are ready for 12 and none for 13.
    QCOMPARE(devices.readyCount(13).value, 0);
}

void TestSqlRequest::courtSettingsAndJudgeRegister()
{
    SqlRequest sql;
    const int id = sql.settingsAdd({{"court", "2"}, {"system", "1"}, {"countJudges", "5"}, {"vidSport", "1"}});
    QVERIFY(id > 0);
    // The court is the key: saving court 2 again overwrites its row and returns the same id, while
    // court 3 below gets a row of its own.
    QCOMPARE(sql.settingsAdd({{"court", "2"}, {"system", "2"}, {"countJudges", "3"}, {"vidSport", "1"}}), id);
    QCOMPARE(rows("SELECT settings_kort, settings_sys, settings_count_judges FROM settings"),
             (QList<QVariantList>{{"2", "2", "3"}}));
    QVERIFY(sql.settingsAdd({{"court", "3"}, {"system", "1"}, {"countJudges", "3"}, {"vidSport", "1"}}) != id);

    JudgeRepository judges;
    // An empty register still answers ok(), so a caller can tell it from a failed query.
    QVERIFY(judges.all().ok());
    QVERIFY(judges.all().value.isEmpty());
    // Id 0 asks for a new judge and the new id is returned. The later save with judgeId changes
    // that row and returns the same id.
    const int judgeId = judges.save({0, "Иванова О'Кей", "04:A1"}).value;
    QVERIFY(judgeId > 0);
    QCOMPARE(judges.all().value.size(), 1);
    QCOMPARE(judges.all().value[0].name, QStringLiteral("Иванова О'Кей"));
    QCOMPARE(judges.holderOf("04:A1").value.id, judgeId);
    QCOMPARE(judges.save({judgeId, "Петрова", "04:B2"}).value, judgeId);
    const RegisteredJudge changed = judges.all().value[0];
    QCOMPARE(changed.id, judgeId);
    QCOMPARE(changed.name, QStringLiteral("Петрова"));
    QCOMPARE(changed.card, QStringLiteral("04:B2"));
    // Once the judge's card has changed, the old one finds nobody, which is again told by id 0.
    QCOMPARE(judges.holderOf("04:A1").value.id, 0);
    QCOMPARE(judges.names(), QStringList{"Петрова"});

    // Ids of 0 or below are refused, so an unset id cannot delete anything. The count below
    // confirms that the one judge is still there.
    QVERIFY(!judges.remove(0));
    QVERIFY(!judges.remove(-4));
    QCOMPARE(judges.all().value.size(), 1);
    QVERIFY(judges.remove(judgeId));
    QVERIFY(judges.all().value.isEmpty());

    // A round's panel: tidied names, empty seats left out, replaced whole.
    QVERIFY(judges.savePanel("K", 1, {{1, "  Иванова   О. "}, {2, ""}, {3, "Петрова"}}));
    QCOMPARE(judges.panel("K", 1), (QMap<int, QString>{{1, "Иванова О."}, {3, "Петрова"}}));
    QVERIFY(judges.savePanel("K", 1, {{2, "Сидоров"}}));
    QCOMPARE(judges.panel("K", 1), (QMap<int, QString>{{2, "Сидоров"}}));
    QCOMPARE(judges.panelRounds(), (QList<QPair<QString, int>>{{"K", 1}}));
    // Saving an empty panel is the way to clear a round, which then disappears from panelRounds()
    // as well.
    QVERIFY(judges.savePanel("K", 1, {}));
    QVERIFY(judges.panelRounds().isEmpty());
}

// --- queue ------------------------------------------------------------------

void TestSqlRequest::queueOrderAndStart()
{
    SqlRequest sql;
    // An empty queue gives an empty object, which callers must check before reading idvist.
    QCOMPARE(sql.startVistup(1), QJsonObject());

    // Only the ordering key differs from the two rows below. A has key 5 and the lowest id, B and
    // C share key 1, so the expected order is B, C, A.
    const int a = addRow("A", "K", 1, 1, 1, 0, 5);
    const int b = addRow("B", "K", 1, 1, 1, 0, 1);
    const int c = addRow("C", "K", 1, 1, 1, 0, 1);
    // Ordering key first, then id.
    QCOMPARE(sql.startVistup(1).value("idvist").toInt(), b);
    QCOMPARE(sql.startVistup(1).value("idvist").toInt(), b); // still running: picked again
    QCOMPARE(rows("SELECT vistuplenie_activno FROM vistuplenie ORDER BY idvistuplenie"),
             (QList<QVariantList>{{0}, {1}, {0}}));

    // Stopping takes the running mark off without finishing the performance, so the accept that
    // follows meets a row that is not running.
    sql.stopVistup({{"idvitup", b}});
    QVERIFY(sql.prynatGrades(b));     // accepting needs no running row
    sql.stopVistup({{"idvitup", b}}); // a finished performance stays finished
    QCOMPARE(rows(QStringLiteral("SELECT vistuplenie_activno, vistuplenie_zaversheno FROM vistuplenie "
                                 "WHERE idvistuplenie = %1")
                      .arg(b)),
             (QList<QVariantList>{{0, 1}}));
    QCOMPARE(sql.startVistup(1).value("idvist").toInt(), c);
    QVERIFY(sql.prynatGrades(c));
    QCOMPARE(sql.startVistup(1).value("idvist").toInt(), a);
    // Answers with the performance that is running, here A after the start above, and its form
    // number.
    QCOMPARE(sql.deleteGradesPerfomance(), (QJsonObject{{"idvist", a}, {"pokaz", 1}}));
}

void TestSqlRequest::startResultBySystem_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QStringList>("keys");
    // The cut-off, olympic and flags systems share one full set of fields. Kerugi gives five, with
    // no round or form among them.
    const QStringList all{"nomer",     "pokaz",    "sportsmen",  "kategoria", "idvist", "system",
                          "krugNomer", "idphumse", "idvistpred", "kolPhum",   "phumse"};
    QTest::newRow("cut-off") << 1 << all;
    QTest::newRow("olympic") << 2 << all;
    QTest::newRow("flags") << 3 << all;
    QTest::newRow("kerugi") << 4 << QStringList{"nomer", "sportsmen", "kategoria", "idvist", "system"};
    // A system with no fields yields an empty object. The running mark is still set, as the check
    // on the two rows in the test shows.
    QTest::newRow("none") << 0 << QStringList{};
    QTest::newRow("unknown") << 5 << QStringList{};
}

void TestSqlRequest::startResultBySystem()
{
    QFETCH(int, system);
    QFETCH(QStringList, keys);

    SqlRequest sql;
    // A two-form athlete on rows id and id + 1.
    const int first = addRow("Ким", "K", 2, 1, 2, 0, 0, 4);
    // The second form points at the first through pred, and the form line is put together over
    // that link.
    addRow("Ким", "K", 2, 2, 2, first, 0, 8);
    // addRow() stores no system, so a system with a queue of its own would not count these rows as
    // its own until they are tagged.
    if (SqlRequest::ownQueue(system)) // rows of the queue of that system
        QSqlQuery(QStringLiteral("UPDATE vistuplenie SET vistuplenie_system = %1").arg(system));
    const QJsonObject started = sql.startVistup(system);
    QStringList sortedKeys = keys;
    // QJsonObject::keys() comes back sorted, so the expected list has to be sorted before the two
    // can match.
    sortedKeys.sort();
    QCOMPARE(started.keys(), sortedKeys);
    if (!keys.isEmpty())
        QCOMPARE(started.value("system").toInt(), system);
    if (keys.contains("phumse")) {
        QCOMPARE(started.value("kolPhum").toInt(), 2);
        QCOMPARE(started.value("krugNomer").toInt(), 2);
        QCOMPARE(started.value("phumse").toString(), QStringLiteral("1: Тхэгук О Джан | 2: Корё"));
    }
    // The head row is marked running whatever the system, the second form not.
    QCOMPARE(rows("SELECT vistuplenie_activno FROM vistuplenie ORDER BY idvistuplenie"),
             (QList<QVariantList>{{1}, {0}}));
    if (keys.contains("phumse")) {
        // During the second form the line still names this athlete's two forms,
        // not the next athlete's first.
        addRow("Ли", "K", 2, 1, 2, 0, 1, 2);
        // Finishes the first form directly in the table, so the next start lands on the second
        // form, whose pred leads back to this row. Reading on from the second form alone would
        // pick up the first form of the athlete queued behind.
        QSqlQuery(QStringLiteral("UPDATE vistuplenie SET vistuplenie_activno = 0, vistuplenie_zaversheno = 1 "
                                 "WHERE idvistuplenie = %1")
                      .arg(first));
        QCOMPARE(sql.startVistup(system).value("phumse").toString(), QStringLiteral("1: Тхэгук О Джан | 2: Корё"));
    }
}

void TestSqlRequest::roundProgressAndParticipants()
{
    SqlRequest sql;
    addRow("A");
    const int b = addRow("B");
    addRow("C");
    // D has two forms in round 2, stored as two rows. Only the first is accepted below, which
    // leaves the athlete halfway through.
    const int d1 = addRow("D", "K", 2, 1, 2, 0, 0, 0);
    addRow("D", "K", 2, 2, 2, d1, 0, 1);
    sql.prynatGrades(b);
    sql.prynatGrades(d1);
    // The pair is rows in the round and rows finished, so it counts forms and not athletes: D
    // alone makes (2, 1) in round 2.
    QCOMPARE(sql.numberRound("K", 1), qMakePair(3, 1));
    QCOMPARE(sql.numberRound("K", 2), qMakePair(2, 1));
    // An unknown category gives zeros, not an error.
    QCOMPARE(sql.numberRound("Nobody", 1), qMakePair(0, 0));

    const QJsonObject participants = sql.selectParticipants("K", 2);
    QCOMPARE(participants.value("countPhumse").toInt(), 2);
    const QJsonArray list = participants.value("participants").toArray();
    // The two rows of D fold into one participant, while countPhumse keeps the number of forms.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].toObject().value("sportsmen").toString(), QStringLiteral("D"));
    // The participant already counts as finished although the second form is still waiting: the
    // flag follows the accepted first form.
    QCOMPARE(list[0].toObject().value("zaversheno").toInt(), 1);
    QCOMPARE(list[0].toObject().value("activno").toInt(), 0);
    QCOMPARE(list[0].toObject().value("phumse").toString().split(", ").size(), 2);
}

void TestSqlRequest::deletingPerformances()
{
    SqlRequest sql;
    const int a1 = addRow("A", "K", 1, 1, 2);
    const int a2 = addRow("A", "K", 1, 2, 2, a1);
    const int b = addRow("B");
    // Deletes the one row it is given. The first form of the same athlete stays, so whoever
    // removes an athlete has to delete each form.
    sql.delPerfomance(a2);
    QCOMPARE(rows("SELECT idvistuplenie FROM vistuplenie"), (QList<QVariantList>{{a1}, {b}}));
    sql.delAllPerfomance();
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie"), (QList<QVariantList>{{0}}));
}

void TestSqlRequest::queuePerSystem()
{
    SqlRequest sql;
    // Rows of before the system was kept: a flag bout, a category with one row
    // of the side-by-side system already, and one nobody has claimed.
    const int flag = addRow("Ким|Ли", "F", 1, 1, 1, 0, 0, 17);
    const int mixed = addRow("Пак", "M", 1, 1, 1, 0, 1, 3);
    QSqlQuery(QStringLiteral("UPDATE vistuplenie SET vistuplenie_system = 2 WHERE idvistuplenie = %1").arg(mixed));
    // Left without a system, but its category M already has a row of system 2, and that settles
    // which system it belongs to.
    const int legacyM = addRow("Чен", "M", 1, 1, 1, 0, 2, 3);
    const int legacy = addRow("Соло", "C", 1, 1, 1, 0, 3, 3);
    // Two results without a system. Performance 999 has no row in vistuplenie, so nothing but the
    // result itself remains to be assigned.
    QSqlQuery(QStringLiteral("INSERT INTO rang (vistuplenie_idvistuplenie, rang_category, rang_tekKrug) "
                             "VALUES (%1, 'M', 1), (999, 'Old', 1)")
                  .arg(mixed));

    // The flags console settles only what is surely flags, and starts its own.
    QCOMPARE(sql.startVistup(3).value("idvist").toInt(), flag);
    // A lambda and not a stored list, because the table has to be read anew after each start.
    const auto systems = [&] { return rows("SELECT vistuplenie_system FROM vistuplenie ORDER BY idvistuplenie"); };
    // In id order: the flag bout becomes 3, Пак was 2 from the start, Чен follows its category to
    // 2, and Соло stays 0 because nothing shows whose it is.
    QCOMPARE(systems(), (QList<QVariantList>{{3}, {2}, {2}, {0}}));
    QCOMPARE(sql.startVistup(3).value("idvist").toInt(), flag); // running: picked again
    sql.prynatGrades(flag);
    // The other systems still have three rows waiting, and none of them may be offered to the
    // flags console.
    QCOMPARE(sql.startVistup(3), QJsonObject());

    // The side-by-side console: the unclaimed scored rows are the ones it made.
    QCOMPARE(sql.startVistup(2).value("idvist").toInt(), mixed);
    QCOMPARE(systems(), (QList<QVariantList>{{3}, {2}, {2}, {2}}));
    // The old results are claimed along with the rows, including the one whose performance no
    // longer exists.
    QCOMPARE(rows("SELECT rang_system FROM rang ORDER BY vistuplenie_idvistuplenie"), (QList<QVariantList>{{2}, {2}}));
    QCOMPARE(sql.startVistup(1), QJsonObject());
    QCOMPARE(sql.upcoming(10, 2).size(), 2); // Чен and Соло wait; Пак runs
    QCOMPARE(sql.upcoming(10, 1).size(), 0);
    // Without a system the call covers every queue. The count is still 2, because the flag bout is
    // finished and Пак is running.
    QCOMPARE(sql.upcoming(10).size(), 2);

    // A terminal joining is brought into the performance running, whatever heads the queue.
    QSqlQuery(QStringLiteral("UPDATE vistuplenie SET vistuplenie_sort = -1 WHERE idvistuplenie = %1").arg(legacy));
    // Соло now has key -1 and would head the queue. Naming the performance overrides that order,
    // and the next check shows that Соло was not started as a side effect.
    QCOMPARE(sql.startVistup(2, mixed).value("idvist").toInt(), mixed);
    QCOMPARE(rows(QStringLiteral("SELECT vistuplenie_activno FROM vistuplenie WHERE idvistuplenie = %1").arg(legacy)),
             (QList<QVariantList>{{0}}));
    Q_UNUSED(legacyM)

    // The builders store their own system; a list may name it.
    QVERIFY(sql.phumseServer({{"cat", "K1"}, {"str", "A"}, {"krugNomerSetting", 1}, {"kolPhumse", 1}, {"phum1", 0}}));
    QVERIFY(sql.olimpicServer({{"cat", "K2"}, {"sport1", "A"}, {"sport2", "B"}, {"kolPhumse", 1}, {"phum1", 0}}));
    // ignoreMessage() also demands the message: the test fails if the builder does not print it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^addChelVist = "));
    QVERIFY(sql.flagsServer({{"cat", "K3"}, {"str", "A|B"}, {"phum1", "x"}}));
    QVERIFY(sql.olimpicServer(
        {{"cat", "K2"}, {"sport1", "C"}, {"sport2", "D"}, {"kolPhumse", 1}, {"phum1", 0}, {"system", 2}}));
    // K2 reaches round 2 because it was built twice, and each build of an existing side-by-side
    // category opens a new round. The underscore in the pattern stands for exactly one character,
    // so K1, K2 and K3 match.
    QCOMPARE(rows("SELECT vistuplenie_kategoria, vistuplenie_system, MAX(vistuplenie_krugNomer) FROM vistuplenie "
                  "WHERE vistuplenie_kategoria LIKE 'K_' GROUP BY 1, 2 ORDER BY 1"),
             (QList<QVariantList>{{"K1", 1, 1}, {"K2", 2, 2}, {"K3", 3, 1}}));
    // A side-by-side list of a name a cut-off category has too starts its own round 1.
    QVERIFY(sql.olimpicServer({{"cat", "K1"}, {"sport1", "E"}, {"sport2", "F"}, {"kolPhumse", 1}, {"phum1", 0}}));
    QCOMPARE(rows("SELECT MAX(vistuplenie_krugNomer) FROM vistuplenie WHERE vistuplenie_kategoria = 'K1' AND "
                  "vistuplenie_system = 2"),
             (QList<QVariantList>{{1}}));

    // «Пары» lists the side-by-side rounds only; the results page every one.
    auto names = [](const QJsonArray &rounds) {
        QStringList list;
        for (const QJsonValue &r : rounds)
            list << r.toObject().value("category").toString();
        return list;
    };
    // K2 appears twice, once for each round. Old is known only from its result row, so the list
    // draws on results as well as on the queue.
    QCOMPARE(names(sql.boutRounds(2)), (QStringList{"C", "K1", "K2", "K2", "M", "Old"}));
    // The flag categories F and K3 join the list. K1 still appears once, although two systems have
    // a round 1 under that name.
    QCOMPARE(names(sql.boutRounds()), (QStringList{"C", "F", "K1", "K2", "K2", "K3", "M", "Old"}));
    // The planted results were all claimed by system 2, so system 1 has no categories to show.
    QCOMPARE(sql.categoriesRang(1), QJsonObject());
    QCOMPARE(sql.systemOfCategory("M"), 2);
    QCOMPARE(sql.systemOfCategory("Нет"), 0);
    QCOMPARE(sql.systemOfCategory("K1"), 0); // a name both a cut-off and a side-by-side list use

    // Deleting the queue of one system leaves the others'.
    sql.delAllPerfomance(3);
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_system = 3"), (QList<QVariantList>{{0}}));
    // Nine rows remain: Пак, Чен and Соло, then four in the two rounds of K2, then E and F in K1.
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_system = 2"), (QList<QVariantList>{{9}}));
}

// --- grades -----------------------------------------------------------------

void TestSqlRequest::gradesAndTotals()
{
    SqlRequest sql;
    GradeRepository grades;
    // No grades yet is a good answer with an empty list, as with the other repositories.
    QVERIFY(grades.of(40).ok());
    QVERIFY(grades.of(40).value.isEmpty());

    // The quote in the card number would break a statement that pasted its values into the SQL
    // text.
    JudgeRepository().save({0, "Судья", "CARD'1"});
    const int judgeId = rows("SELECT idsudi FROM sudi")[0][0].toInt();
    QVERIFY(grades.store(40, {1, 5, 4}, "CARD'1"));
    QVERIFY(grades.store(40, {2, 7, 4}, ""));
    QVERIFY(grades.store(40, {3, 6, 9}, "unknown"));
    // Belongs to another performance, with values high enough to spoil the totals of performance
    // 40 if the two were ever mixed.
    QVERIFY(grades.store(41, {1, 99, 99}));
    // A card ties the grade to its judge; no card or an unknown one stores no judge.
    QCOMPARE(rows("SELECT ocenki_nomsud, IFNULL(sudi_idsudi, -1) FROM ocenki "
                  "WHERE vistuplenie_idvistuplenie = 40 ORDER BY ocenki_nomsud"),
             (QList<QVariantList>{{1, judgeId}, {2, -1}, {3, -1}}));
    // Judges 2 and 3 are missing from the map, since their grades are tied to no registered judge.
    QCOMPARE(grades.cardHolders(40), (QMap<int, QString>{{1, "Судья"}}));

    const QJsonObject form = JudgeGrade::toJson(grades.of(40).value);
    QCOMPARE(form.value("ocenkiCount").toInt(), 3);
    QCOMPARE(form.value("ocenki").toArray()[1].toObject(),
             (QJsonObject{{"ocenki_nomsud", 2}, {"ocenki_t", 7}, {"ocenki_p", 4}}));
    // Accuracy is 5, 7 and 6, which sums to 18, with 5 as lowest and 7 as highest. MinMax is those
    // two added, 12. Presentation is 4, 4 and 9, giving 17 and 4 + 9 = 13.
    QCOMPARE(Scoring::totals(form), (QJsonObject{{"sumAccuracy", 18},
                                                 {"accuracyMin", 5},
                                                 {"accuracyMax", 7},
                                                 {"accuracyMinMax", 12},
                                                 {"sumPresentation", 17},
                                                 {"presentationMin", 4},
                                                 {"presentationMax", 9},
                                                 {"presentationMinMax", 13}}));

    // Removes the grade of judge 2 alone. The check on performance 41 shows that nothing outside
    // performance 40 was touched.
    QVERIFY(grades.remove(40, 2));
    QCOMPARE(grades.of(40).value.size(), 2);
    QCOMPARE(grades.of(41).value, (QList<JudgeGrade>{{1, 99, 99}}));
    // A single grade counts as both extremes.
    QCOMPARE(Scoring::totals(JudgeGrade::toJson(grades.of(41).value)).value("accuracyMinMax").toInt(), 198);
    QVERIFY(grades.removeAll(40));
    QVERIFY(grades.of(40).value.isEmpty());
}

void TestSqlRequest::repeatedGradeCountsOnce()
{
    // A terminal that retries, or a judge who corrects: one grade, the latest.
    GradeRepository grades;
    grades.store(7, {2, 38, 55});
    grades.store(7, {2, 38, 55});
    grades.store(7, {1, 37, 56});
    // The grades come back by judge number and not by arrival: judge 2 was stored first but is
    // listed second.
    QCOMPARE(grades.of(7).value, (QList<JudgeGrade>{{1, 37, 56}, {2, 38, 55}}));
    grades.store(7, {2, 40, 50});
    QCOMPARE(grades.of(7).value, (QList<JudgeGrade>{{1, 37, 56}, {2, 40, 50}}));
}

// --- ranking ----------------------------------------------------------------

static QMap<QString, QString> result(int id, const QString &athlete, int total, int pres, int sum,
                                     const QString &category = QStringLiteral("K"), int round = 1)
{
    // The values are strings, as insertRange() takes them. Totals and presentation are in
    // thousandths of a point and sumObsh in tenths, so 25633 is shown as 25.633 and 1000 as 100.0.
    // The keys for a second form and for exact scores are left out; tests that need them add them.
    return {{"idvistuplenie", QString::number(id)},
            {"totalFirst", QString::number(total)},
            {"sumAccuracyObsh", "0"},
            {"sumPresentationObsh", QString::number(pres)},
            {"sumObsh", QString::number(sum)},
            {"categories", category},
            {"nomer", "1"},
            {"athlethe", athlete},
            {"krugNomer", QString::number(round)}};
}

void TestSqlRequest::rankingOrderAndPlaces()
{
    SqlRequest sql;
    sql.insertRange(result(10, "Low", 24100, 9900, 9000));
    sql.insertRange(result(11, "Less presentation", 25633, 9100, 9000));
    // Has the same total as two others but a far lower sum of grades, 1000 against 9000. It must
    // still come first, so presentation is weighed before that sum.
    sql.insertRange(result(12, "More presentation", 25633, 9300, 1000));
    sql.insertRange(result(13, "Same but later", 25633, 9100, 9000)); // a full tie: earlier id first
    // The highest total of all, but in round 2. It would lead the list if the round were not part
    // of the condition.
    sql.insertRange(result(14, "Other round", 30000, 9000, 9000, "K", 2));

    const QJsonArray ranking = sql.selectRange("K", 1).value("rang").toArray();
    QStringList order;
    for (const QJsonValue &row : ranking)
        order << row.toObject().value("rang_athlethe").toString();
    QCOMPARE(order, (QStringList{"More presentation", "Less presentation", "Same but later", "Low"}));
    QCOMPARE(ranking[0].toObject(), (QJsonObject{{"rang_idperfomance", 12},
                                                 {"rang_tot", "25.633"},
                                                 {"rang_athlethe", "More presentation"},
                                                 {"rang_sumpres", "9.300"},
                                                 {"rang_sumobsh", "100.0"},
                                                 {"place", 1},
                                                 {"scored", true}}));

    // The full tie shares its place; the listing keeps the earlier id first.
    const QJsonObject places = sql.selectMesto("K", 1);
    QCOMPARE(places.size(), 4);
    QList<int> ids, mesto;
    // Places come as separate keys, mesto1 to mesto4, each holding an array with one object.
    for (int k = 1; k <= 4; ++k) {
        const QJsonObject place = places.value("mesto" + QString::number(k)).toArray()[0].toObject();
        mesto << place.value("mesto").toInt();
        ids << place.value("idvistuplenie").toInt();
    }
    QCOMPARE(ids, (QList<int>{12, 11, 13, 10}));
    // Two athletes share place 2, so place 3 is skipped and the next is 4.
    QCOMPARE(mesto, (QList<int>{1, 2, 2, 4}));
    QCOMPARE(sql.countRang("K", 1), 4);
    // A round without results still has the rang key with an empty array, unlike the calls that
    // return an empty object.
    QCOMPARE(sql.selectRange("K", 3), (QJsonObject{{"rang", QJsonArray()}}));
}

void TestSqlRequest::rankingRecordForms()
{
    SqlRequest sql;
    // One form: no second total, the first is the overall one.
    sql.insertRange(result(40, "One", 9266, 5566, 279));
    QCOMPARE(rows("SELECT rang_tot1, rang_tot2, rang_tot, rang_vistplenie_pred FROM rang"),
             (QList<QVariantList>{{9266.0, 0.0, 9266.0, 0}}));

    // Accepting 40 again replaces its row.
    QMap<QString, QString> two = result(40, "One", 9266, 5566, 279);
    two.insert("idvistuplenie_pred", "39");
    two.insert("totalSecond", "9301");
    two.insert("total", "9283");
    sql.insertRange(two);
    // One row is expected, not two, so the second call took the place of the first result for
    // performance 40.
    QCOMPARE(rows("SELECT rang_tot1, rang_tot2, rang_tot, rang_vistplenie_pred FROM rang"),
             (QList<QVariantList>{{9266.0, 9301.0, 9283.0, 39}}));
    const QJsonObject row = sql.selectRange("K", 1).value("rang").toArray()[0].toObject();
    QCOMPARE(row.value("rang_tot").toString(), QStringLiteral("9.283"));
    QCOMPARE(row.value("rang_idperfomance_pred").toInt(), 39);
    // «Сумма общая» is the sum of all grades, stored in tenths.
    QCOMPARE(row.value("rang_sumobsh").toString(), QStringLiteral("27.9"));
}

void TestSqlRequest::exactScoresRankAndOldRowsStillDo()
{
    SqlRequest sql;
    // Exact totals in 1/1200 point: 9900 is 8.25 exactly; 9899 is 8.24916...
    auto exact = [](int id, const QString &athlete, int total, int presentation) {
        QMap<QString, QString> r
            = result(id, athlete, Scoring::rounded(total, 3), Scoring::rounded(presentation, 3), 495);
        r.insert("totalExact", QString::number(total));
        r.insert("presentationExact", QString::number(presentation));
        return r;
    };
    // Equal totals: the exact presentation decides (5100 = 4.25, 4980 = 4.15).
    sql.insertRange(exact(50, "Tie, less presentation", 9900, 4980));
    sql.insertRange(exact(51, "Tie, more presentation", 9900, 5100));
    // Only 1/1200 below the leaders: 9899 / 1200 = 8.2491..., shown as 8.249. Its presentation of
    // 6000 units, 5.000, is higher than theirs and must not lift it past them.
    sql.insertRange(exact(52, "Just below", 9899, 6000));
    // A row of an older version: thousandths only (8.249, cut), no exact columns.
    QSqlQuery old;
    QVERIFY(old.exec("INSERT INTO rang (vistuplenie_idvistuplenie, rang_tot1, rang_tot, rang_sumpres, rang_sumobsh, "
                     "rang_category, rang_athlethe, rang_tekKrug) VALUES (53, 8249, 8249, 9000, 500, 'K', 'Old', 1)"));
    sql.insertRange(exact(54, "Above the old row", 9900, 0)); // tied on the total, least presentation

    const QJsonArray ranking = sql.selectRange("K", 1).value("rang").toArray();
    QStringList order, totals, presentations;
    for (const QJsonValue &row : ranking) {
        order << row.toObject().value("rang_athlethe").toString();
        totals << row.toObject().value("rang_tot").toString();
        presentations << row.toObject().value("rang_sumpres").toString();
    }
    // Old comes last despite the highest presentation. Its 8249 thousandths make 8249 x 1.2 =
    // 9898.8 units, just under the 9899 of the row before it. Compared as the shown 8.249, or as
    // whole units, the two would tie and presentation would put Old ahead.
    QCOMPARE(order, (QStringList{"Tie, more presentation", "Tie, less presentation", "Above the old row", "Just below",
                                 "Old"}));
    QCOMPARE(totals, (QStringList{"8.250", "8.250", "8.250", "8.249", "8.249"}));
    QCOMPARE(presentations, (QStringList{"4.250", "4.150", "0.000", "5.000", "9.000"}));
    // Three athletes share 8.250 for two places, so the exact presentation decides who goes on.
    QCOMPARE(AthleteDetails::names(sql.nextRoundAthletes(2, "K", 1)),
             (QStringList{"Tie, more presentation", "Tie, less presentation"}));
    // The protocol rows carry both: the rounded thousandths and the exact value.
    const QJsonObject first = sql.protocolRows("K", 1).at(0).toObject();
    QCOMPARE(first.value("tot").toInt(), 8250);
    // An entry stored with exact values gives them back unchanged, 9900 beside the rounded 8250.
    QCOMPARE(first.value("totExact").toInt(), 9900);
    QCOMPARE(sql.protocolRows("K", 1).at(4).toObject().value("totExact").toInt(), 9899); // 8.249 in units, rounded
}

void TestSqlRequest::nextRound_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    // Ten athletes performed as A..J (ids 1..10); their totals put J first, A last.
    QTest::newRow("8: best first") << 8 << QStringList{"J", "I", "H", "G", "F", "E", "D", "C"};
    // Nine of ten go on, so A with the lowest total drops out. The rest are listed by performance
    // id and not by score, which is the reverse of the order for eight.
    QTest::newRow("9: order of performing") << 9 << QStringList{"B", "C", "D", "E", "F", "G", "H", "I", "J"};
    QTest::newRow("0: nobody") << 0 << QStringList{};
}

void TestSqlRequest::nextRound()
{
    QFETCH(int, count);
    QFETCH(QStringList, names);
    SqlRequest sql;
    // Totals rise with the id, from 9000 for A to 9090 for J, so the order of merit is exactly the
    // order of performing turned round. A mix-up of the two orders cannot pass unnoticed.
    for (int i = 0; i < 10; ++i)
        sql.insertRange(result(i + 1, QString(QChar('A' + i)), 9000 + 10 * i, 5000, 1000));
    QCOMPARE(AthleteDetails::names(sql.nextRoundAthletes(count, "K", 1)), names);
}

void TestSqlRequest::roundsAndCategories()
{
    SqlRequest sql;
    QCOMPARE(sql.categoriesRang(), QJsonObject());
    const int a = addRow("A", "Дети", 1);
    addRow("B", "Дети", 1);
    // C takes two rows in round 1, which therefore holds four rows but three athletes.
    const int c1 = addRow("C", "Дети", 1, 1, 2);
    addRow("C", "Дети", 1, 2, 2, c1);
    const int d = addRow("D", "Дети", 2);
    sql.prynatGrades(a);
    sql.prynatGrades(d);
    QCOMPARE(sql.countAthlethe("Дети", 1), 3); // a two-form athlete counts once
    // The round numbers come back as nomer, in a list under the key kort.
    QCOMPARE(sql.krugCategory("Дети"),
             (QJsonObject{{"kort", QJsonArray{QJsonObject{{"nomer", 1}}, QJsonObject{{"nomer", 2}}}}}));

    sql.insertRange(result(a, "A", 1, 1, 1, "Дети", 1));
    sql.insertRange(result(d, "D", 1, 1, 1, "Дети", 2));
    // There is no performance 99 in the queue: the list of categories is read from the results
    // alone.
    sql.insertRange(result(99, "X", 1, 1, 1, "Взрослые", 1));
    // Дети has results in two rounds but is listed once. The keys are numbered from 1 in name
    // order, so Взрослые comes first although it was inserted last.
    QCOMPARE(sql.categoriesRang(), (QJsonObject{{"categories1", QJsonArray{QJsonObject{{"rang_category", "Взрослые"}}}},
                                                {"categories2", QJsonArray{QJsonObject{{"rang_category", "Дети"}}}}}));
}

// --- list builders ----------------------------------------------------------

void TestSqlRequest::cutOffListBuilder()
{
    SqlRequest sql;
    // Names are separated by line breaks, and the third line is blank on purpose.
    const QJsonObject list{{"cat", "K"},     {"str", "A\nB\n\nC"}, {"krugNomerSetting", 1},
                           {"kolPhumse", 2}, {"phum1", 3},         {"phum2", 9}};
    QVERIFY(sql.phumseServer(list));
    const QList<QVariantList> built
        = rows("SELECT idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_sportsmen, "
               "phumse_idphumse, vistuplenie_pred, vistuplenie_krugNomer, vistuplenie_count FROM vistuplenie "
               "ORDER BY idvistuplenie");
    QCOMPARE(built.size(), 6);
    const int base = built[0][0].toInt();
    // Both forms of an athlete are stored one after the other, the second with the id of the first
    // in pred. C gets start number 4: the blank line makes no rows but still uses up number 3.
    const QList<QVariantList> expected{{base, 1, 1, "A", 3, 0, 1, 2},     {base + 1, 1, 2, "A", 9, base, 1, 2},
                                       {base + 2, 2, 1, "B", 3, 0, 1, 2}, {base + 3, 2, 2, "B", 9, base + 2, 1, 2},
                                       {base + 4, 4, 1, "C", 3, 0, 1, 2}, {base + 5, 4, 2, "C", 9, base + 4, 1, 2}};
    QCOMPARE(built, expected);

    // Sending the same list again succeeds and adds nothing, so a repeated request does no harm.
    QVERIFY(sql.phumseServer(list)); // same round: nothing new
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie"), (QList<QVariantList>{{6}}));
    QJsonObject nextRound = list;
    nextRound.insert("krugNomerSetting", 2);
    QVERIFY(sql.phumseServer(nextRound));
    // The round is part of what makes a list the same: with round 2 the same names are stored
    // again, six more rows.
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie WHERE vistuplenie_krugNomer = 2"), (QList<QVariantList>{{6}}));

    // A name listed twice is two athletes of one name, and the same list sent
    // again adds neither; one form binds only the first form id.
    const QJsonObject twice{{"cat", "L"},     {"str", "Z\nZ"}, {"krugNomerSetting", 1},
                            {"kolPhumse", 1}, {"phum1", 5},    {"phum2", 6}};
    QVERIFY(sql.phumseServer(twice));
    QVERIFY(sql.phumseServer(twice));
    // Both rows have form 5 and a count of 1. The phum2 value of 6 was sent but ignored, as
    // kolPhumse is 1.
    QCOMPARE(rows("SELECT vistuplenie_nomer, phumse_idphumse, vistuplenie_count FROM vistuplenie "
                  "WHERE vistuplenie_kategoria = 'L'"),
             (QList<QVariantList>{{1, 5, 1}, {2, 5, 1}}));
    // Two athletes, although both are called Z: counting distinct names would give 1.
    QCOMPARE(sql.countAthlethe("L", 1), 2);
}

void TestSqlRequest::listBuilderIsAllOrNothing()
{
    SqlRequest sql;
    // The second name is too long to store: the first must not be left alone in the queue.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SqlRequest::phumseServer"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("performance row not stored"));
    // The name of 300 characters is refused by the database only after the rows of A could already
    // have been written. Zero rows afterwards means that the whole list was undone.
    QVERIFY(!sql.phumseServer({{"cat", "K"},
                               {"str", "A\n" + QString(300, 'x')},
                               {"krugNomerSetting", 1},
                               {"kolPhumse", 2},
                               {"phum1", 1},
                               {"phum2", 2}}));
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie"), (QList<QVariantList>{{0}}));

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^SqlRequest::phumseServer"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1 or 2 forms"));
    QVERIFY(!sql.phumseServer({{"cat", "K"}, {"str", "A"}, {"krugNomerSetting", 1}, {"kolPhumse", 3}}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no opponent"));
    // Two names stand against one line, and the list is refused. sideBySideBouts() leaves the same
    // gap as an empty last line, which is accepted as a bye.
    QVERIFY(!sql.olimpicServer({{"cat", "K"}, {"sport1", "A\nB"}, {"sport2", "C"}, {"kolPhumse", 1}}));
    QCOMPARE(rows("SELECT COUNT(*) FROM vistuplenie"), (QList<QVariantList>{{0}}));
}

void TestSqlRequest::sideBySideBuilder()
{
    SqlRequest sql;
    QVERIFY(sql.olimpicServer(
        {{"cat", "P"}, {"sport1", "Blue"}, {"sport2", "Red"}, {"kolPhumse", 2}, {"phum1", 0}, {"phum2", 8}}));
    const QList<QVariantList> built
        = rows("SELECT idvistuplenie, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_pred, "
               "vistuplenie_krugNomer FROM vistuplenie ORDER BY idvistuplenie");
    QCOMPARE(built.size(), 4);
    const int r = built[0][0].toInt();
    // Here form 1 of both athletes is stored before form 2 of either, so a second form points two
    // ids back. Blue takes the odd start number and red the even one.
    QCOMPARE(built,
             (QList<QVariantList>{{r, 1, 1, 0, 1}, {r + 1, 2, 1, 0, 1}, {r + 2, 1, 2, r, 1}, {r + 3, 2, 2, r + 1, 1}}));
    // The format is blue, semicolon, red, colon, then the form names divided by a bar.
    QCOMPARE(sql.selectOlimpicVistup(r), QStringLiteral("Blue;Red:Тхэгук Иль Джан|Корё"));

    // The category already has round 1: the next list goes into round 2.
    QVERIFY(sql.olimpicServer(
        {{"cat", "P"}, {"sport1", "B2\n \nB3"}, {"sport2", "R2\nx\nR3"}, {"kolPhumse", 1}, {"phum1", 1}}));
    QCOMPARE(rows("SELECT vistuplenie_nomer, vistuplenie_sportsmen, vistuplenie_krugNomer FROM vistuplenie "
                  "WHERE idvistuplenie > "
                  + QString::number(r + 3) + " ORDER BY idvistuplenie"),
             (QList<QVariantList>{{1, "B2", 2}, {2, "R2", 2}, {5, "B3", 2}, {6, "R3", 2}}));
    const int last = rows("SELECT MAX(idvistuplenie) FROM vistuplenie")[0][0].toInt();
    // Any row of a bout names the whole bout.
    QCOMPARE(sql.selectOlimpicVistup(last), QStringLiteral("B3;R3:Тхэгук И Джан"));
    // Round 2 has start numbers 1 and 2 as well, so finding the partner by number alone could
    // return B2 and R2 here.
    QCOMPARE(sql.selectOlimpicVistup(r + 3), QStringLiteral("Blue;Red:Тхэгук Иль Джан|Корё"));
}

void TestSqlRequest::sideBySideBouts()
{
    SqlRequest sql;
    // One form: the partner is the next start number, not the row three ids on.
    QVERIFY(
        sql.olimpicServer({{"cat", "S"}, {"sport1", "A\nC\nE"}, {"sport2", "B\nD\n"}, {"kolPhumse", 1}, {"phum1", 1}}));
    // The rows were stored without gaps, so first + 1 to first + 4 are B, C, D and E in the checks
    // below.
    const int first = rows("SELECT MIN(idvistuplenie) FROM vistuplenie")[0][0].toInt();
    QCOMPARE(sql.selectOlimpicVistup(first), QStringLiteral("A;B:Тхэгук И Джан"));
    // E has no opponent: a bye, one row and no empty athlete.
    QCOMPARE(rows("SELECT vistuplenie_nomer, vistuplenie_sportsmen FROM vistuplenie ORDER BY idvistuplenie"),
             (QList<QVariantList>{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}}));
    // A bye has no semicolon: one name, then the form.
    QCOMPARE(sql.selectOlimpicVistup(first + 4), QStringLiteral("E:Тхэгук И Джан"));

    // Rounds 1 and 2 exist: the next list goes into round 3, whatever row comes first.
    QVERIFY(sql.olimpicServer({{"cat", "S"}, {"sport1", "A"}, {"sport2", "C"}, {"kolPhumse", 1}, {"phum1", 1}}));
    // The call before this one opened round 2, so this list lands in round 3, as the next check
    // shows for E.
    QVERIFY(sql.olimpicServer(
        {{"cat", "S"}, {"sport1", "A"}, {"sport2", "E"}, {"kolPhumse", 2}, {"phum1", 1}, {"phum2", 2}}));
    QCOMPARE(rows("SELECT DISTINCT vistuplenie_krugNomer FROM vistuplenie WHERE vistuplenie_sportsmen = 'E' "
                  "ORDER BY 1"),
             (QList<QVariantList>{{1}, {3}}));
    // A two-form bye keeps its form-2 row pointing at its own form 1.
    QVERIFY(sql.olimpicServer(
        {{"cat", "T"}, {"sport1", "Solo"}, {"sport2", ""}, {"kolPhumse", 2}, {"phum1", 1}, {"phum2", 2}}));
    const QList<QVariantList> solo
        = rows("SELECT idvistuplenie, vistuplenie_pred FROM vistuplenie WHERE vistuplenie_kategoria = 'T' "
               "ORDER BY idvistuplenie");
    QCOMPARE(solo.size(), 2);
    // In a bye the second form directly follows the first, so it points one id back. The two back
    // of a full bout would point outside the athlete.
    QCOMPARE(solo[1][1], solo[0][0]);

    // Results: A beats B on score; C and D tie until the referee decides; E waits.
    auto entry = [](int id, int nomer, const QString &name, int total) {
        QMap<QString, QString> r = result(id, name, total, 4000, 300, "S", 1);
        // result() gives every entry start number 1, while the two sides of a bout need their own.
        r["nomer"] = QString::number(nomer);
        return r;
    };
    sql.insertRange(entry(first, 1, "A", 7400));
    sql.insertRange(entry(first + 1, 2, "B", 7300));
    // C and D show 7.000 both; D is ahead by 1/1200 point.
    QMap<QString, QString> c = entry(first + 2, 3, "C", 7000), d = entry(first + 3, 4, "D", 7000);
    // 8400 / 1200 is exactly 7.000, and 8401 is about 7.0008, which is also shown as 7.000.
    c.insert("totalExact", "8400");
    d.insert("totalExact", "8401");
    sql.insertRange(c);
    sql.insertRange(d);
    QJsonArray bouts = sql.bouts("S", 1);
    // Three bouts from five athletes: numbers 1 and 2, then 3 and 4, then E alone.
    QCOMPARE(bouts.size(), 3);
    const QJsonObject one = bouts[0].toObject();
    QCOMPARE(one["blue"].toObject()["name"].toString(), QStringLiteral("A"));
    QCOMPARE(one["blue"].toObject()["total"].toInt(), 7400);
    // 7400 thousandths are 7.4 points, and 7.4 x 1200 = 8880.
    QCOMPARE(one["blue"].toObject()["totalExact"].toInt(), 8880); // a row with thousandths only, in units
    QVERIFY(one["red"].toObject()["done"].toBool());
    QCOMPARE(bouts[1].toObject()["blue"].toObject()["total"].toInt(), 7000);
    QCOMPARE(bouts[1].toObject()["blue"].toObject()["totalExact"].toInt(), 8400);
    QCOMPARE(bouts[1].toObject()["red"].toObject()["totalExact"].toInt(), 8401);
    // For a bye the red key is absent altogether, so callers must test for it before reading the
    // opponent.
    QVERIFY(!bouts[2].toObject().contains("red"));
    QVERIFY(!bouts[2].toObject()["blue"].toObject()["done"].toBool());
    // The arguments are category, round, bout and the start number of the winner. Bout 2 holds
    // numbers 3 and 4, so 4 is D on the red side.
    QVERIFY(sql.setRefereeDecision("S", 1, 2, 4));
    bouts = sql.bouts("S", 1);
    QVERIFY(bouts[1].toObject()["red"].toObject()["referee"].toBool());
    QVERIFY(!bouts[1].toObject()["blue"].toObject()["referee"].toBool());
    // The referee changes the decision: only one of the two holds it.
    QVERIFY(sql.setRefereeDecision("S", 1, 2, 3));
    bouts = sql.bouts("S", 1);
    QVERIFY(bouts[1].toObject()["blue"].toObject()["referee"].toBool());
    QVERIFY(!bouts[1].toObject()["red"].toObject()["referee"].toBool());

    // Deductions stay with the performance. Two counted by an older version
    // (no reasons kept) are listed as "other" before the one given now.
    DeductionRepository deductions;
    // Sets a bare number without reasons, which is the state an older row is in.
    QVERIFY(deductions.setCount(first, 2));
    QCOMPARE(deductions.count(first).value, 2);
    QCOMPARE(deductions.count(first + 1).value, 0);
    // add() answers with the new total: the two old ones and this one make 3.
    QCOMPARE(deductions.add(first, QStringLiteral("time"), QString()).value, 3);
    QStringList shown;
    for (const Deduction &d : deductions.of(first).value)
        shown << d.shown();
    QCOMPARE(shown, (QStringList{"другое", "другое", "время"}));
    // Takes away one deduction and returns how many are left, 2. The list shrinks along with the
    // count.
    QCOMPARE(deductions.takeBack(first).value, 2);
    QCOMPARE(deductions.of(first).value.size(), 2);
    QCOMPARE(deductions.takeBack(first + 1).value, 0); // none given: nothing to take

    // A withdrawn athlete leaves with every waiting form; a running one stays.
    const int twoForm = rows("SELECT MIN(idvistuplenie) FROM vistuplenie WHERE vistuplenie_krugNomer = 3 AND "
                             "vistuplenie_kategoria = 'S'")[0][0]
                            .toInt();
    // Round 3 is stored as A, E, A, E, form 1 of both before form 2, so the second id is E. The
    // name of the athlete removed is returned.
    QCOMPARE(sql.deleteWaitingAthlete(twoForm + 1), QStringLiteral("E"));
    QCOMPARE(rows("SELECT vistuplenie_sportsmen FROM vistuplenie WHERE vistuplenie_krugNomer = 3 AND "
                  "vistuplenie_kategoria = 'S' ORDER BY idvistuplenie"),
             (QList<QVariantList>{{"A"}, {"A"}}));
    // Marks the head of the queue as running, which is the row the next line tries to remove. The
    // empty name returned means that nobody was taken out.
    sql.startVistup(2);
    QCOMPARE(sql.deleteWaitingAthlete(first), QString());
}

// --- the whole road with awkward names ---------------------------------------

void TestSqlRequest::awkwardNamesGoAllTheWay()
{
    // Quotes, backslashes, Cyrillic and SQL in names are stored and found as typed.
    const QString category = QStringLiteral("Дети 8-9 \"А\"");
    const QString oneil = QStringLiteral("O'Neil");
    // The closing quote and bracket would end an INSERT that had the name pasted into it, and the
    // trailing backslash would swallow the quote after it.
    const QString other = QStringLiteral("Robert'); DROP TABLE rang; --\\");
    SqlRequest sql;
    // The card number carries a quote and a backslash too, because it is looked up again when a
    // grade is stored.
    JudgeRepository().save({0, "Д'Артаньян", "04'\\x"});
    QVERIFY(sql.phumseServer({{"cat", category},
                              {"str", oneil + "\n" + other},
                              {"krugNomerSetting", 1},
                              {"kolPhumse", 1},
                              {"phum1", 2},
                              {"phum2", 0}}));
    QCOMPARE(sql.numberRound(category, 1), qMakePair(2, 0));
    QCOMPARE(sql.countAthlethe(category, 1), 2);

    for (const QString &athlete : {oneil, other}) {
        // Each pass gets the next athlete only because the pass before accepted its performance.
        // Without prynatGrades() the running one would be picked again.
        const QJsonObject started = sql.startVistup(1);
        QCOMPARE(started.value("sportsmen").toString(), athlete);
        QCOMPARE(started.value("kategoria").toString(), category);
        const int id = started.value("idvist").toInt();
        // Must come before the grade is stored: joining with false clears what this judge has
        // already sent for the performance.
        DeviceRepository().join(id, 1, false);
        QVERIFY(GradeRepository().store(id, {1, athlete == oneil ? 80 : 70, 60}, "04'\\x"));
        QCOMPARE(GradeRepository().of(id).value.size(), 1);
        QVERIFY(sql.prynatGrades(id));
        QMap<QString, QString> entry = result(id, athlete, athlete == oneil ? 8000 : 7000, 6000, 1400, category);
        sql.insertRange(entry);
    }
    // Both grades found their judge, so the awkward card number matched the registered one each
    // time.
    QCOMPARE(rows("SELECT COUNT(*) FROM ocenki WHERE sudi_idsudi IS NOT NULL"), (QList<QVariantList>{{2}}));
    QCOMPARE(sql.numberRound(category, 1), qMakePair(2, 2));
    QCOMPARE(sql.countRang(category, 1), 2);
    const QJsonArray ranking = sql.selectRange(category, 1).value("rang").toArray();
    QCOMPARE(ranking[0].toObject().value("rang_athlethe").toString(), oneil);
    QCOMPARE(ranking[1].toObject().value("rang_athlethe").toString(), other);
    QCOMPARE(sql.categoriesRang().value("categories1").toArray()[0].toObject().value("rang_category").toString(),
             category);

    // Eight are asked for and two exist: the call returns those two, best first.
    const QStringList next = AthleteDetails::names(sql.nextRoundAthletes(8, category, 1));
    QCOMPARE(next, (QStringList{oneil, other}));
    // The names returned go straight back into a builder joined by line breaks, so they must come
    // through this second trip unchanged as well.
    QVERIFY(sql.phumseServer(
        {{"cat", category}, {"str", next.join('\n')}, {"krugNomerSetting", 2}, {"kolPhumse", 1}, {"phum1", 2}}));
    QCOMPARE(sql.selectParticipants(category, 2).value("participants").toArray().size(), 2);
    // Everything in round 1 is finished, so the start moves on to round 2, where the winner of
    // round 1 heads the list.
    QCOMPARE(sql.startVistup(1).value("sportsmen").toString(), oneil);
}

QTEST_GUILESS_MAIN(TestSqlRequest)
#include "tst_sqlrequest.moc"
