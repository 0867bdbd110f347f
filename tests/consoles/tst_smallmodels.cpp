/*
 * Checks small pieces that need no database: two number conversions, the list model behind a combo
 * box, and the dialog asking for the size of the next round. The conversions are driven by value
 * tables, the model is exercised through a real combo box, and the dialog through its own spin
 * box.
 */
#include "consoles/qcomboboxmodel.h"
#include "dialogs/dialog.h"
#include "domain/timeformat.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

class TestSmallModels : public QObject
{
    Q_OBJECT

private slots:
    void minutesAndSeconds_data();
    void minutesAndSeconds();
    void totalScaling_data();
    void totalScaling();
    void comboBoxModel();
    void nextRoundDialog();
};

void TestSmallModels::minutesAndSeconds_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("90") << 90 << "01:30";
    QTest::newRow("59") << 59 << "00:59";
    QTest::newRow("30") << 30 << "00:30";
    QTest::newRow("0") << 0 << "00:00";
    QTest::newRow("600") << 600 << "10:00";
    // Minutes run past 59 because there is no hour field: 3600 / 60 = 60.
    QTest::newRow("3600 is not capped") << 3600 << "60:00";
}

void TestSmallModels::minutesAndSeconds()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(secToMinSec(seconds), text);
}

void TestSmallModels::totalScaling_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("scaled");
    QTest::newRow("199") << 199 << 1;
    // Division by 100 drops the fraction: -150 gives -1, where rounding down would give -2, and
    // 199 gives 1 and not 2.
    QTest::newRow("-150 toward zero") << -150 << -1;
    QTest::newRow("9283") << 9283 << 92;
    QTest::newRow("0") << 0 << 0;
}

void TestSmallModels::totalScaling()
{
    QFETCH(int, value);
    QFETCH(int, scaled);
    QCOMPARE(totalConclusion(value), scaled);
}

void TestSmallModels::comboBoxModel()
{
    QComboBoxModel model;
    // The tester listens to the model from here on and reports a broken model contract, such as
    // wrong row signals, as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QComboBox combo;
    combo.setModel(&model);
    QCOMPARE(model.rowCount(), 0);

    QList<QPair<int, QString>> pairs{{5, "pult5"}, {7, "pult7"}, {9, "pult9"}};
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The model works on the caller's list through the pointer: deleteRow() below shortens `pairs`
    // itself, so the list has to outlive its use by the model.
    model.populate(&pairs);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0); // the rows really inserted: 0..2
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(model.data(model.index(2, 0), Qt::UserRole).toInt(), 9);
    QCOMPARE(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("pult9"));
    QVERIFY(!model.data(model.index(2, 0), Qt::DecorationRole).isValid());

    // With three rows, -1 and 3 lie just outside the valid range 0 to 2 and have to leave the list
    // unchanged.
    model.deleteRow(-1);
    model.deleteRow(3);
    QCOMPARE(pairs.size(), 3);
    model.deleteRow(1);
    QCOMPARE(pairs.size(), 2);
    // Row 1 was removed, so the former row 2 moves up, and the combo box follows.
    QCOMPARE(combo.itemText(1), QStringLiteral("pult9"));

    // Refilling the caller's list and populating again shows the new pairs only.
    pairs = {{11, "pult11"}};
    model.populate(&pairs);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.itemData(0).toInt(), 11);
    model.clear();
    QCOMPARE(model.rowCount(), 1);
}

void TestSmallModels::nextRoundDialog()
{
    Dialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ЗАВО-диалог"));
    dialog.countPerfomanceKrug(12);
    QCOMPARE(dialog.countKrugNext(), 12);
    auto *spin = dialog.findChild<QSpinBox *>("spinBox");
    QVERIFY(spin);
    // The dialog returns the current value of the spin box, so an edit replaces the preset 12.
    spin->setValue(8);
    QCOMPARE(dialog.countKrugNext(), 8);
    // Children of a hidden window report themselves as not visible in any case; the dialog is
    // shown so that the two checks mean something.
    dialog.show();
    QVERIFY(!dialog.findChild<QWidget *>("label")->isVisible());
    QVERIFY(!dialog.findChild<QWidget *>("label_2")->isVisible());
}

QTEST_MAIN(TestSmallModels)
#include "tst_smallmodels.moc"
