/*
 * Feeds fixed address lists to an IpMonitor and checks its texts and signals, so the machine's own
 * network does not matter. A new list is set first and takes part once onNetworkChanged() runs.
 */
#include "base/ipmonitor.h"

#include <QtTest>

// QtTest keeps table cells by meta-type, so the address list column needs this declaration.
Q_DECLARE_METATYPE(QList<QHostAddress>)

class TestIpMonitor : public QObject
{
    Q_OBJECT

private slots:
    void addressWalk_data();
    void addressWalk();
    void changesAreReportedOnce();
};

void TestIpMonitor::addressWalk_data()
{
    QTest::addColumn<QList<QHostAddress>>("addresses");
    QTest::addColumn<QString>("ethernet");
    QTest::addColumn<QString>("wifi");
    QTest::addColumn<QString>("all");

    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    const QHostAddress linkLocal(QStringLiteral("169.254.10.2"));
    const QHostAddress v6(QStringLiteral("fe80::1"));
    QTest::newRow("loopback and link-local only") << QList<QHostAddress>{loopback, linkLocal, v6} << ""
                                                  << ""
                                                  << "";
    QTest::newRow("two addresses in system order")
        << QList<QHostAddress>{loopback, QHostAddress("192.168.1.5"), v6, QHostAddress("10.0.0.7")} << "192.168.1.5"
        << "10.0.0.7"
        << "Eth: 192.168.1.5, WiFi: 10.0.0.7";
    // With no second address the separator and the WiFi label are left out too.
    QTest::newRow("one address") << QList<QHostAddress>{QHostAddress("10.0.0.7")} << "10.0.0.7"
                                 << ""
                                 << "Eth: 10.0.0.7";
    QTest::newRow("a third is ignored") << QList<QHostAddress>{QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2"),
                                                               QHostAddress("10.0.0.3")}
                                        << "10.0.0.1"
                                        << "10.0.0.2"
                                        << "Eth: 10.0.0.1, WiFi: 10.0.0.2";
}

void TestIpMonitor::addressWalk()
{
    QFETCH(QList<QHostAddress>, addresses);
    QFETCH(QString, ethernet);
    QFETCH(QString, wifi);
    QFETCH(QString, all);
    IpMonitor monitor;
    monitor.setAddressSource(addresses);
    monitor.onNetworkChanged();
    QCOMPARE(monitor.ethernet(), ethernet);
    QCOMPARE(monitor.wifi(), wifi);
    QCOMPARE(monitor.allIps(), all);
}

void TestIpMonitor::changesAreReportedOnce()
{
    IpMonitor monitor;
    monitor.setAddressSource({QHostAddress("192.168.1.5")});
    monitor.onNetworkChanged();
    // The spies are attached after the first walk, so its signals are not counted.
    QSignalSpy changed(&monitor, &IpMonitor::ipAddressesChanged);
    QSignalSpy network(&monitor, &IpMonitor::networkChanged);
    monitor.onNetworkChanged(); // nothing changed
    QCOMPARE(changed.count(), 0);
    monitor.setAddressSource({QHostAddress("192.168.1.5"), QHostAddress("10.0.0.7")});
    monitor.onNetworkChanged();
    // The count covers both calls since the spies were attached: none for the unchanged list, one
    // for the added address.
    QCOMPARE(network.count(), 1);
    QCOMPARE(changed.count(), 1);
    // The signal carries the wifi address first and ethernet second, the reverse of the order in
    // the list.
    QCOMPARE(changed.at(0), (QVariantList{"10.0.0.7", "192.168.1.5"}));
}

QTEST_GUILESS_MAIN(TestIpMonitor)
#include "tst_ipmonitor.moc"
