/*
 * A test client that talks to the server over TCP, or over TLS when an authority is given, using
 * frames sent back to back. Requests are encoded by WireCodec and framed in the chosen format.
 * Answers are gathered in m_buffer until WireFrame::take yields a whole frame. Bytes past one
 * frame stay in m_buffer, so post followed by readAnswer, or hasAnswer followed by readAnswer,
 * share what was already read.
 */
#include "server/frame_test_client.h"

#include <QDeadlineTimer>

// When the connection fails, m_socket stays null, and sendBytes and readAnswer then return no
// answer.
FrameTestClient::FrameTestClient(quint16 port, const QSslCertificate *authority, WireFrame::Format format)
    : m_socket(connectTo(port, authority, &m_error)), m_format(format)
{
}

std::optional<WireResponse> FrameTestClient::call(const WireRequest &request)
{
    return sendBytes(WireFrame::encode(WireCodec::encode(request), m_format));
}

std::optional<WireResponse> FrameTestClient::sendBytes(const QByteArray &bytes)
{
    if (!m_socket)
        return std::nullopt;
    m_socket->write(bytes);
    m_socket->flush();
    return readAnswer();
}

void FrameTestClient::post(const WireRequest &request)
{
    m_socket->write(WireFrame::encode(WireCodec::encode(request), m_format));
    m_socket->flush();
}

std::optional<WireResponse> FrameTestClient::readAnswer()
{
    if (!m_socket)
        return std::nullopt;
    // A single deadline covers the whole answer, not each read.
    const QDeadlineTimer deadline(kTimeoutMs);
    while (true) {
        constexpr qsizetype kFlagsOffset = 4;
        // Bit 0 of the flags byte at offset 4 marks a compressed frame. It is read before take,
        // because take removes the frame from m_buffer.
        const bool compressed = m_buffer.size() > kFlagsOffset && (m_buffer[kFlagsOffset] & 0x01);
        WireFrame::TakeResult taken = WireFrame::take(m_buffer);
        if (taken.payload) {
            m_lastAnswerFormat = compressed ? WireFrame::Format::Zipped : WireFrame::Format::Binary;
            return WireCodec::parseResponse(*taken.payload).message;
        }
        // take wants neither more bytes nor yields a frame, so the bytes cannot form an answer.
        if (!taken.needMore)
            return std::nullopt;
        // The client only waits when nothing is pending and the socket is still connected, and
        // then only for the time left.
        if (m_socket->bytesAvailable() == 0
            && (m_socket->state() != QAbstractSocket::ConnectedState
                || !m_socket->waitForReadyRead(int(deadline.remainingTime()))))
            return std::nullopt;
        m_buffer += m_socket->readAll();
    }
}

bool FrameTestClient::hasAnswer()
{
    // A zero wait polls the socket for arrived bytes without blocking.
    m_socket->waitForReadyRead(0);
    m_buffer += m_socket->readAll();
    // take works on a copy, so the frame stays in m_buffer for readAnswer.
    QByteArray copy = m_buffer;
    return WireFrame::take(copy).payload.has_value();
}

bool FrameTestClient::waitForClose()
{
    return waitUntilClosed(m_socket.get());
}

void FrameTestClient::cut()
{
    // abort drops the connection at once and discards any unsent data.
    m_socket->abort();
}
