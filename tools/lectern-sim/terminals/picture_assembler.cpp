/*
 * Checks each datagram's frame and header, stores its payload by packet number, and joins the
 * payloads in number order once none is missing. Only one stream is collected at a time, so a
 * packet of another stream, or one with another count, throws away what was gathered.
 */
#include "picture_assembler.h"

#include <QtEndian>

std::optional<QByteArray> PictureAssembler::Add(const QByteArray &datagram)
{
    // The layout is "^H", a 4-byte little-endian stream number, a 2-byte little-endian length, the
    // packet number, the count, then '\n' at offset 10. The payload follows, and "\nH$" ends the
    // datagram. A 20-byte datagram must therefore declare length 6.
    if (datagram.size() < kHeaderBytes + 3 || !datagram.startsWith("^H") || !datagram.endsWith("\nH$")
        || datagram.at(10) != '\n')
        return std::nullopt;
    const auto stream = qFromLittleEndian<quint32>(datagram.constData() + 2);
    const auto length = qFromLittleEndian<quint16>(datagram.constData() + 6);
    const int number = quint8(datagram.at(8));
    const int count = quint8(datagram.at(9));
    // Repeats of the stream that was just completed are rejected here, so they cannot start a
    // fresh collection.
    if (length != datagram.size() - kHeaderBytes - 3 || number < 1 || number > count || stream == m_lastComplete)
        return std::nullopt;
    if (stream != m_stream || m_packets.size() != count) {
        m_stream = stream;
        // Default-constructed entries are null, which marks packets that have not yet arrived.
        m_packets = QList<QByteArray>(count);
    }
    m_packets[number - 1] = datagram.mid(kHeaderBytes, length);
    for (const QByteArray &packet : std::as_const(m_packets))
        if (packet.isNull())
            return std::nullopt;
    QByteArray whole;
    for (const QByteArray &packet : std::as_const(m_packets))
        whole += packet;
    // Only the last completed stream is remembered, so a repeat of an older stream after that
    // would be gathered again.
    m_lastComplete = stream;
    m_stream.reset();
    m_packets.clear();
    ++m_completed;
    return whole;
}
