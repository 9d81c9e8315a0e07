#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

// A UDP port of the terminal service whose TCP neighbour above is free as well.
inline quint16 freeServicePorts()
{
    for (;;) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::AnyIPv4, 0))
            continue;
        const quint16 port = udp.localPort();
        QTcpServer tcp;
        if (port < 0xFFFF && tcp.listen(QHostAddress::AnyIPv4, port + 1))
            return port;
    }
}
