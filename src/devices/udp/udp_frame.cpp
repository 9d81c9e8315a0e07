/*
 * Builds the two datagram layouts sent to terminals, a text frame and one numbered packet of a
 * picture stream, and counts the packets a stream needs at a given payload size.
 */
#include "devices/udp/udp_frame.h"

#include <QtEndian>

namespace UdpFrame {

QByteArray text(int kind, QByteArrayView utf8Text)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    QByteArray frame;
    frame.reserve(2 + 2 + 1 + utf8Text.size() + 3);
    frame += "^C";
    // Kinds 0-255 give exactly two uppercase hex digits, e.g. 10 gives "0A"; larger kinds, and
    // negatives cast to uint, take the other branch with no zero padding.
    if (uint(kind) <= 0xFF) {
        frame += kHexDigits[kind >> 4];
        frame += kHexDigits[kind & 0xF];
    } else {
        frame += QByteArray::number(uint(kind), 16).toUpper();
    }
    frame += '\n';
    frame += utf8Text;
    frame += "\nC$";
    return frame;
}

QByteArray picturePacket(quint32 streamCounter, int number, int count, QByteArrayView payload)
{
    Q_ASSERT(payload.size() <= 0xFFFF && number >= 1 && number <= count && count <= kMaxPackets);
    // These 11 header bytes plus the 3-byte trailer make the 14 of kPacketOverheadBytes.
    QByteArray packet(11, '\0');
    char *header = packet.data();
    header[0] = '^';
    header[1] = 'H';
    qToLittleEndian<quint32>(streamCounter, header + 2);
    qToLittleEndian<quint16>(quint16(payload.size()), header + 6);
    header[8] = char(quint8(number));
    header[9] = char(quint8(count));
    header[10] = '\n';
    packet += payload;
    packet += "\nH$";
    return packet;
}

qsizetype packetCount(qsizetype streamBytes, int payloadBytes)
{
    // Ceiling division: 10000 bytes at 4096 per packet gives (10000 + 4095) / 4096 = 3; zero bytes
    // gives 0.
    return (streamBytes + payloadBytes - 1) / payloadBytes;
}

} // namespace UdpFrame
