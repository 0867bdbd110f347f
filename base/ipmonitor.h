#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkConfiguration;
class QNetworkConfigurationManager;

// The machine's own IPv4 addresses, for the window title: the terminals must be
// told where to connect. The first usable address is labelled "Ethernet", the
// second "WiFi", whatever the interfaces really are.
class IpMonitor : public QObject
{
    Q_OBJECT

public:
    explicit IpMonitor(QObject *parent = nullptr);

    QString allIps() const;
    // "Eth: <ethernet>, WiFi: <wifi>", leaving out what is empty.
    static QString addressText(const QString &wifiIp, const QString &ethernetIp);
    QString wifi() const { return wifiIp; }
    QString ethernet() const { return ethernetIp; }

    // Takes the addresses from `addresses` instead of the system (tests).
    void setAddressSource(const QList<QHostAddress> &addresses);

signals:
    void networkChanged();
    void ipAddressesChanged(const QString &wifiIp, const QString &ethernetIp);

public slots:
    void onNetworkChanged();
    void onConfigurationChanged(const QNetworkConfiguration &config);

private:
    void updateIps();

    QString wifiIp;
    QString ethernetIp;
    QNetworkConfigurationManager *manager = nullptr;
    bool fixedSource = false;
    QList<QHostAddress> source;
};
