/*
 * Checks the table model against a queue of four performances, A to D, in a test database. Before
 * each test the tables are emptied, the queue is entered through SqlRequest and the new ids are
 * read back. The tests then load PerformanceQueue results into a MyTableModel and compare cells,
 * flags, colours and signals. The connection opens once, in initTestCase, and the setup of each
 * test relies on it.
 */
#include "competition/performancequeue.h"
#include "consoles/mytablemodel.h"
#include "store/database.h"
#include "store/sqlrequest.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSqlQuery>
#include <QtTest>

class TestMyTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { TestSupport::closeTestDatabase(); }

    void loadsTheQueue();
    void failedLoadIsEmpty();
    void refusedEdits_data();
    void refusedEdits();
    void orderingKeyEditIsHandedOn();
    void editFollowsReload();
    void colours();
    void formNamesInIdOrder();

private:
    static const QList<int> columns;
    QList<int> ids;
    QScopedPointer<TestSupport::IsolatedStore> store;
};

// A column number in the tests is a position in this list, not the value stored there. The 12 in
// position 6 pushes the later values one place on, so value 7 is reached as column 8. Moving an
// entry shifts the numbers used below.
const QList<int> TestMyTableModel::columns{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 9};

// QtTest runs no test function when this one fails, so a missing server gives one clear failure
// instead of one per test.
void TestMyTableModel::initTestCase()
{
    store.reset(new TestSupport::IsolatedStore);
    // The model traces every flags() call; keep the test output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (!TestSupport::openTestDatabase())
        QFAIL("no test database server (run through scripts/test.sh)");
}

void TestMyTableModel::init()
{
    TestSupport::emptyTables();
    SqlRequest sql;
    // The four lines in str become four performances; loadsTheQueue confirms the number.
    QVERIFY(sql.phumseServer(
        {{"cat", "K"}, {"str", "A\nB\nC\nD"}, {"krugNomerSetting", 1}, {"kolPhumse", 1}, {"phum1", 0}}));
    ids.clear();
    QSqlQuery query(QStringLiteral("SELECT idvistuplenie FROM vistuplenie ORDER BY idvistuplenie"));
    while (query.next())
        ids << query.value(0).toInt();
}

void TestMyTableModel::loadsTheQueue()
{
    MyTableModel model;
    // The tester follows the model's signals through both loads below and reports a broken model
    // rule as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With true the model keeps one id per row; the second load passes false and gets its rows
    // without ids.
    model.load(PerformanceQueue().waiting(0), columns, true);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 11);
    QCOMPARE(model.getRecordIds(), ids);
    QCOMPARE(model.headerData(8, Qt::Horizontal).toString(), QStringLiteral("Спортсмен"));
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Пхумсэ всего"));
    QVERIFY(!model.headerData(11, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QCOMPARE(model.data(model.index(1, 8)).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(1, 9)).toString(), QStringLiteral("Тхэгук Иль Джан"));
    QCOMPARE(model.data(model.index(1, 10)).toString(), QStringLiteral("K"));
    // 132 is Qt::AlignCenter: AlignVCenter 128 plus AlignHCenter 4.
    QCOMPARE(model.data(model.index(1, 0), Qt::TextAlignmentRole).toInt(), 132);
    QVERIFY(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));

    // Loading over a filled model must drop the old ids too, or rows of this list would answer
    // with ids of the queue.
    model.load(PerformanceQueue().everything(0), columns, false);
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(model.getRecordIds().isEmpty());
}

void TestMyTableModel::failedLoadIsEmpty()
{
    MyTableModel model;
    // Filled first on purpose: the emptiness checked below must come from the second load, not
    // from a new model.
    model.load(PerformanceQueue().waiting(0), columns, true);
    model.load(std::nullopt, columns, true); // the queue could not be read
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(model.getRecordIds().isEmpty());
}

void TestMyTableModel::refusedEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::newRow("athlete column") << 8 << int(Qt::EditRole);
    // Column 4 takes an edit in the edit role, so here the role alone is the reason to refuse.
    QTest::newRow("display role") << 4 << int(Qt::DisplayRole);
}

void TestMyTableModel::refusedEdits()
{
    QFETCH(int, column);
    QFETCH(int, role);
    MyTableModel model;
    model.load(PerformanceQueue().waiting(0), columns, true);
    const QString before = model.data(model.index(0, column)).toString();
    QVERIFY(!model.setData(model.index(0, column), QStringLiteral("7"), role));
    QCOMPARE(model.data(model.index(0, column)).toString(), before);
    QVERIFY(!model.updateScore(9, QStringLiteral("1")));
}

// The model stores nothing itself: an edit of a waiting row's key is handed
// on with the row's performance, and a key the court refused is put back.
void TestMyTableModel::orderingKeyEditIsHandedOn()
{
    MyTableModel model;
    model.load(PerformanceQueue().waiting(0), columns, true);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy edited(&model, &MyTableModel::orderKeyEdited);
    QVERIFY(model.setData(model.index(2, 4), QStringLiteral("-1"), Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 1);
    // The arguments are the performance id, the new key and the old one; the old key is what
    // restoreOrderKey gets when the new one is refused.
    QCOMPARE(edited.first(), (QList<QVariant>{ids[2], QStringLiteral("-1"), QStringLiteral("0")}));
    QCOMPARE(model.data(model.index(2, 4)).toString(), QStringLiteral("-1"));
    model.restoreOrderKey(ids[2], QStringLiteral("0"));
    QCOMPARE(model.data(model.index(2, 4)).toString(), QStringLiteral("0"));

    // The all-performances list has no ids: the cell changes, nothing is handed on.
    MyTableModel all;
    all.load(PerformanceQueue().everything(0), columns, false);
    // The warning has to be announced before the edit, and QtTest fails the test if it does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No record ID found for row"));
    QVERIFY(all.setData(all.index(3, 4), QStringLiteral("-5"), Qt::EditRole));
    QCOMPARE(edited.count(), 1);
}

void TestMyTableModel::editFollowsReload()
{
    MyTableModel model;
    model.load(PerformanceQueue().waiting(0), columns, true);
    SqlRequest sql;
    // Accepting the grades of A takes it out of the waiting list, so B moves up at the next load.
    sql.prynatGrades(ids[0]);
    model.load(PerformanceQueue().waiting(0), columns, true);
    // Row 0 is now B; the edit must name B's performance.
    QSignalSpy edited(&model, &MyTableModel::orderKeyEdited);
    QVERIFY(model.setData(model.index(0, 4), QStringLiteral("9"), Qt::EditRole));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().first().toInt(), ids[1]);
}

void TestMyTableModel::colours()
{
    SqlRequest sql;
    sql.prynatGrades(ids[0]);
    sql.startVistup(1); // B runs
    MyTableModel model;
    model.load(PerformanceQueue().everything(0), columns, false);
    // An accepted performance is green and the running one red; a waiting one returns no brush.
    QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::green));
    QCOMPARE(model.data(model.index(1, 5), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!model.data(model.index(2, 0), Qt::BackgroundRole).isValid());
}

void TestMyTableModel::formNamesInIdOrder()
{
    MyTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.loadNames(PerformanceQueue().traditionalForms());
    QCOMPARE(model.rowCount(), 17);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.data(model.index(8, 0)).toString(), QStringLiteral("Корё"));
}

QTEST_MAIN(TestMyTableModel)
#include "tst_mytablemodel.moc"
