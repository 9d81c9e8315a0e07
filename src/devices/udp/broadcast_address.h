#pragma once

#include <QString>

// The directed broadcast address of the local subnet, a /24 net being assumed.
namespace LocalBroadcast {

// The address with its last part replaced by 255; a text without '.' stays as it is.
QString of(const QString &address);
// From the first IPv4 address of the first Ethernet or wireless interface that is up, or
// else of the local host name.
QString compute();

} // namespace LocalBroadcast
