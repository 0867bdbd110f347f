// The configuration manager is deprecated in Qt 5.15 but still the one source
// of network change notifications there.
#define QT_NO_DEPRECATED_WARNINGS
#include "base/ipmonitor.h"

#include <QDebug>
#include <QNetworkConfigurationManager>
#include <QNetworkInterface>

QT_WARNING_DISABLE_DEPRECATED

IpMonitor::IpMonitor(QObject *parent)
    : QObject(parent)
{
    manager = new QNetworkConfigurationManager(this);
    // Filled before the signals are connected, so the getters have their answers at once and this
    // first fill announces no change.
    updateIps();
    qDebug() << "IpMonitor initialized. WiFi:" << wifiIp << "Ethernet:" << ethernetIp;
    connect(manager, &QNetworkConfigurationManager::configurationChanged, this, &IpMonitor::onConfigurationChanged);
    connect(manager, &QNetworkConfigurationManager::onlineStateChanged, this, &IpMonitor::onNetworkChanged);
}

QString IpMonitor::allIps() const
{
    return addressText(wifiIp, ethernetIp);
}

QString IpMonitor::addressText(const QString &wifiIp, const QString &ethernetIp)
{
    QString text;
    if (!ethernetIp.isEmpty())
        text = QStringLiteral("Eth: ") + ethernetIp;
    if (!wifiIp.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QStringLiteral("WiFi: ") + wifiIp;
    }
    return text;
}

void IpMonitor::setAddressSource(const QList<QHostAddress> &addresses)
{
    // The flag, not the list, decides the source: an empty list also replaces the system's
    // addresses. What was found before stands until updateIps() next runs.
    fixedSource = true;
    source = addresses;
}

void IpMonitor::updateIps()
{
    wifiIp.clear();
    ethernetIp.clear();
    const QList<QHostAddress> addresses = fixedSource ? source : QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
            continue;
        const QString text = address.toString();
        // A link-local address is one the machine gave itself, not one a terminal elsewhere in the
        // network could normally be told to use.
        if (text.startsWith(QStringLiteral("169.254.")))
            continue;
        if (ethernetIp.isEmpty())
            ethernetIp = text;
        else if (wifiIp.isEmpty())
            wifiIp = text;
    }
    if (!wifiIp.isEmpty() && ethernetIp.isEmpty()) {
        ethernetIp = wifiIp;
        wifiIp.clear();
    }
}

void IpMonitor::onNetworkChanged()
{
    const QString oldWifi = wifiIp;
    const QString oldEthernet = ethernetIp;
    updateIps();
    // Configuration events also come when no address has changed; listeners hear only of a real
    // difference.
    if (oldWifi == wifiIp && oldEthernet == ethernetIp)
        return;
    qDebug() << "Network changed. New WiFi:" << wifiIp << "Ethernet:" << ethernetIp;
    emit networkChanged();
    emit ipAddressesChanged(wifiIp, ethernetIp);
}

void IpMonitor::onConfigurationChanged(const QNetworkConfiguration &)
{
    onNetworkChanged();
}
