#pragma once

#include <QByteArray>

// The datagrams terminals expect, written out byte by byte independently of the sender.
inline QByteArray expectedTextFrame(const QByteArray &kindHex, const QByteArray &text)
{
    return "^C" + kindHex + "\n" + text + "\nC$";
}

inline QByteArray expectedPacket(quint32 counter, int number, int count, const QByteArray &payload)
{
    QByteArray packet = "^H";
    for (int shift = 0; shift < 32; shift += 8)
        packet += char((counter >> shift) & 0xFF);
    packet += char(payload.size() & 0xFF);
    packet += char((payload.size() >> 8) & 0xFF);
    packet += char(number);
    packet += char(count);
    return packet + "\n" + payload + "\nH$";
}
