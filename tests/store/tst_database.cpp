/*
 * Checks the database connection against a live test server, from a refused login to a server
 * stopped and started under an open connection. The tests share Qt's default connection, which the
 * unnamed QSqlQuery objects use, and Qt Test runs them in the order declared. The refused login
 * therefore comes first and ends by opening the connection the later tests query. The restart test
 * comes last because it takes the server away.
 */
#include "store/database.h"
#include "store/databasewatch.h"
#include "store/sqlrequest.h"
#include "tests/support/testsupport.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wrongPasswordIsLoggedAndSurvived();
    void schemaAppliesTwice();
    void formCatalogue();
    void textRoundTripsExactly();
    void reconnectsAfterServerRestart();
    void cleanupTestCase() { TestSupport::closeTestDatabase(); }

private:
    QString snapshot();
    // Destroyed with the test object, so after cleanupTestCase() has closed the database.
    QScopedPointer<TestSupport::IsolatedStore> store;
};

void TestDatabase::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    // A failure in initTestCase() keeps Qt Test from running the test functions, so a missing
    // server shows as one failure.
    if (!qEnvironmentVariableIsSet("ZAVO_DB_PORT"))
        QFAIL("no test database server (run through scripts/test.sh)");
}

// A Qt message handler is a plain function with no state of its own, so the messages go to a
// file-level list.
static QStringList captured;
static void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured << message;
}

void TestDatabase::wrongPasswordIsLoggedAndSurvived()
{
    DbConfig config = DbConfig::load();
    config.password = QStringLiteral("not-the-secret-4711");
    Database database;
    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    const bool opened = database.connDataPult(config);
    // Put back before the first check: QVERIFY returns from the function when it fails, which
    // would leave capture() swallowing the later output.
    qInstallMessageHandler(previous);

    QVERIFY(!opened);
    QCOMPARE(captured.size(), 1);
    QVERIFY2(captured[0].startsWith(QStringLiteral("Failed to open Database")), qPrintable(captured[0]));
    QVERIFY(!captured[0].contains(config.password));

    // The program goes on: statements simply fail.
    QSqlQuery query;
    QVERIFY(!execStatement(query, QStringLiteral("SELECT 1")));
    database.discData();

    QVERIFY(TestSupport::openTestDatabase());
}

// Turns the table definitions and the form catalogue into one text, so that two states of the
// database compare as two strings.
QString TestDatabase::snapshot()
{
    QString out;
    QSqlQuery query;
    QStringList tables;
    query.exec(QStringLiteral("SHOW TABLES"));
    // The names are read to the end first, because the loop below reuses the same query and its
    // exec() drops this result.
    while (query.next())
        tables << query.value(0).toString();
    for (const QString &table : tables) {
        query.exec(QStringLiteral("SHOW CREATE TABLE `%1`").arg(table));
        if (query.next())
            out += query.value(1).toString() + '\n';
    }
    query.exec(QStringLiteral("SELECT idphumse, phumse_name FROM phumse ORDER BY idphumse"));
    while (query.next())
        out += query.value(0).toString() + '=' + query.value(1).toString() + '\n';
    return out;
}

void TestDatabase::schemaAppliesTwice()
{
    // ZAVO_SOURCE_DIR has to be a quoted string, since the compiler joins it to the literal that
    // follows.
    const QString schema = QStringLiteral(ZAVO_SOURCE_DIR "/store/schema.sql");
    QVERIFY(TestSupport::runClient({}, schema));
    const QString first = snapshot();
    QVERIFY(first.contains(QStringLiteral("CREATE TABLE `vistuplenie`")));
    QVERIFY(TestSupport::runClient({}, schema));
    QCOMPARE(snapshot(), first);
    for (const char *table : {"vistuplenie", "phumse", "settings", "device", "error_phumse", "sudgotov", "ocenki",
                              "rang", "sudi", "brigada"})
        QVERIFY2(first.contains(QStringLiteral("CREATE TABLE `%1`").arg(QLatin1String(table))), table);
}

void TestDatabase::formCatalogue()
{
    // The consoles store a form's position in this list as its id.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("SELECT idphumse, phumse_name FROM phumse where idphumse<17 ORDER BY idphumse")));
    // Serves as both the expected id and the row count: ids must run 0, 1, 2 up to 16 without a
    // gap, which leaves it at 17.
    int expected = 0;
    while (query.next())
        QCOMPARE(query.value(0).toInt(), expected++);
    QCOMPARE(expected, 17);
    QVERIFY(query.exec(QStringLiteral("SELECT phumse_name FROM phumse WHERE idphumse IN (0, 8, 16)"
                                      " ORDER BY idphumse")));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    QCOMPARE(names, (QStringList{"Тхэгук Иль Джан", "Корё", "Ильё"}));
}

void TestDatabase::textRoundTripsExactly()
{
    // Cyrillic, quotes and case survive, and two spellings are two names.
    TestSupport::emptyTables();
    QSqlQuery query;
    const QStringList names{"O'Neil", "o'neil", "Дети 8-9 \"А\"", "Ёж\\"};
    for (const QString &name : names)
        QVERIFY(execStatement(query, QStringLiteral("INSERT INTO sudi (sudi_fio) VALUES (?)"), {name}));
    for (const QString &name : names) {
        QVERIFY(execStatement(query, QStringLiteral("SELECT COUNT(*) FROM sudi WHERE sudi_fio = ?"), {name}));
        QVERIFY(query.next());
        // Under a collation that ignores case, O'Neil would also match o'neil and the count would
        // be 2.
        QCOMPARE(query.value(0).toInt(), 1);
    }
    TestSupport::emptyTables();
}

void TestDatabase::reconnectsAfterServerRestart()
{
    if (qEnvironmentVariableIsEmpty("ZAVO_DB_CTL"))
        QFAIL("no database control script (run through scripts/test.sh)");
    QSqlQuery query;
    QVERIFY(execStatement(query, QStringLiteral("SELECT 1")));
    // The watch looks on its own thread with its own connection, open before
    // the server goes: finding it gone touches no other thread's connection.
    static QStringList foreign;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (text.contains(QStringLiteral("does not belong to the calling thread")))
            foreign << text;
        previous(type, context, text);
    });
    // Restores the handler even when a failed check leaves the function early.
    const QScopeGuard restoreHandler([] { qInstallMessageHandler(previous); });
    DatabaseWatch watch;
    QSignalSpy checked(&watch, &DatabaseWatch::checked);
    watch.check();
    QVERIFY(checked.wait(15000));
    QCOMPARE(checked.takeFirst().first().toBool(), true);

    QVERIFY(TestSupport::runDbControl(QStringLiteral("stop")));
    // Brings the server back if a check below fails. On the normal path start is simply run a
    // second time at the end.
    const QScopeGuard restart([] { TestSupport::runDbControl(QStringLiteral("start")); });
    QVERIFY(!execStatement(query, QStringLiteral("SELECT 1")));
    QVERIFY(Database::isDown());
    // Known to be down: the next statements fail at once, waiting for nothing.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!execStatement(query, QStringLiteral("SELECT 1")));
    QVERIFY(!Database::answers());
    QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed())));

    // The next check is asked for only once the last one is no longer under way.
    QTRY_VERIFY(!watch.checking());
    watch.check();
    QVERIFY(checked.wait(15000));
    QCOMPARE(checked.takeFirst().first().toBool(), false);
    QTRY_VERIFY(!watch.checking());
    // Asked again with the server still away, so the watch must also report false when it begins
    // from a lost connection.
    watch.check();
    QVERIFY(checked.wait(15000));
    QCOMPARE(checked.takeFirst().first().toBool(), false);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join('\n')));
    QVERIFY(TestSupport::runDbControl(QStringLiteral("start")));

    // The watch finds the server back, off this thread.
    QTRY_VERIFY(!watch.checking());
    watch.check();
    QVERIFY(checked.wait(15000));
    QCOMPARE(checked.first().first().toBool(), true);
    // Nothing on this thread has run a statement since the restart, so it is the watch's check
    // that cleared the flag.
    QVERIFY(!Database::isDown());

    // The very first statement after the restart already goes through.
    QVERIFY2(execStatement(query, QStringLiteral("SELECT idphumse FROM phumse WHERE idphumse = ?"), {5}),
             qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 5);
    QVERIFY(execStatement(query, QStringLiteral("SELECT COUNT(*) FROM phumse")));
    QVERIFY(query.next());
    // The 17 ids that formCatalogue() checks, 0 to 16, and one row more.
    QCOMPARE(query.value(0).toInt(), 18);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
