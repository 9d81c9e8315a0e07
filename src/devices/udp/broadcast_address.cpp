/*
 * Finds a directed broadcast address for the terminals. compute prefers the first usable IPv4
 * address of an Ethernet or Wi-Fi adapter that is up. If there is none, it takes the addresses the
 * local host name resolves to. of then turns the chosen address into the broadcast form.
 */
#include "devices/udp/broadcast_address.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace LocalBroadcast {

namespace {

bool isUsable(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::AnyIPv4;
}

std::optional<QHostAddress> firstAdapterAddress()
{
    for (const QNetworkInterface &adapter : QNetworkInterface::allInterfaces()) {
        const bool ethernetLike = adapter.type() == QNetworkInterface::Ethernet
                                  || adapter.type() == QNetworkInterface::Wifi;
        if (!ethernetLike || !adapter.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : adapter.addressEntries()) {
            if (isUsable(entry.ip()))
                return entry.ip();
        }
    }
    return std::nullopt;
}

std::optional<QHostAddress> firstHostNameAddress()
{
    for (const QHostAddress &address : QHostInfo::fromName(QHostInfo::localHostName()).addresses()) {
        if (isUsable(address))
            return address;
    }
    return std::nullopt;
}

} // namespace

QString of(const QString &address)
{
    const qsizetype dot = address.lastIndexOf(u'.');
    return dot < 0 ? address : address.left(dot + 1) + u"255"_s;
}

QString compute()
{
    std::optional<QHostAddress> address = firstAdapterAddress();
    if (!address)
        address = firstHostNameAddress();
    // An empty string means neither source offered a usable address.
    return address ? of(address->toString()) : QString();
}

} // namespace LocalBroadcast
