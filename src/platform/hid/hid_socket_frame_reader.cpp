/*
 * Collects socket bytes and takes off one length-prefixed frame per next() call, parsing its body
 * as a HidSocketMessage. A bad length or a bad body sets a failed state that never clears.
 */
#include "platform/hid/hid_socket_frame_reader.h"

#include <QtEndian>

void HidSocketFrameReader::append(const QByteArray &bytes)
{
    if (!m_failed)
        m_buffer.append(bytes);
}

std::optional<HidSocketMessage> HidSocketFrameReader::next()
{
    if (m_failed || m_buffer.size() < kPrefixBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // A zero or oversized length fails at once rather than waiting for a body of that size.
    if (length == 0 || length > HidSocketMessage::kMaxFrameBytes) {
        m_failed = true;
        return std::nullopt;
    }
    if (m_buffer.size() - kPrefixBytes < qsizetype(length))
        return std::nullopt;
    auto message = HidSocketMessage::fromBody(m_buffer.mid(kPrefixBytes, length));
    // The frame is taken off the buffer even when its body turns out malformed.
    m_buffer.remove(0, kPrefixBytes + length);
    if (!message)
        m_failed = true;
    return message;
}
