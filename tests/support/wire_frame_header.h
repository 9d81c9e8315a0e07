#pragma once

#include <QByteArray>
#include <QtEndian>

// A frame header written by hand, independently of WireFrame::encode: magic, flags, both
// lengths and the CRC.
inline QByteArray frameHeader(quint8 flags, quint32 payloadLength, quint32 storedLength, quint32 crc)
{
    QByteArray bytes = QByteArrayLiteral("LWF1");
    bytes += char(flags);
    for (quint32 value : {payloadLength, storedLength, crc}) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }
    return bytes;
}
