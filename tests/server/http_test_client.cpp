/*
 * A test client that sends each framed request as the body of an HTTP POST to a fixed path and
 * carries a session token between calls. send reconnects when the server has closed the socket. It
 * then reads up to the blank line, lowercases the header names and reads exactly Content-Length
 * bytes of body. call only accepts status 200, takes a new token when the answer carries one, and
 * unwraps the frame in the body.
 */
#include "server/http_test_client.h"

#include "wire/wire_frame.h"

#include <QDeadlineTimer>

const QByteArray HttpTestClient::kPath = "/scripts/jzisaproxy.dll";

HttpTestClient::HttpTestClient(quint16 port, const QSslCertificate *authority)
    : m_port(port), m_authority(authority), m_socket(connectTo(port, authority, &m_error))
{
}

std::optional<WireResponse> HttpTestClient::call(const WireRequest &request)
{
    const QByteArray frame = WireFrame::encode(WireCodec::encode(request), WireFrame::Format::Zipped);
    // The session header is only sent once a token exists. It ends in CRLF because it is inserted
    // before the blank line that closes the headers.
    const HttpAnswer answer = post(frame, token.isEmpty() ? QByteArray() : "X-Lectern-Session: " + token + "\r\n");
    if (answer.status != 200)
        return std::nullopt;
    // send lowercases header names, so they are looked up in lower case.
    if (answer.headers.contains("x-lectern-session"))
        token = answer.headers.value("x-lectern-session");
    QByteArray body = answer.body;
    const WireFrame::TakeResult taken = WireFrame::take(body);
    return taken.payload ? WireCodec::parseResponse(*taken.payload).message : std::nullopt;
}

HttpAnswer HttpTestClient::post(const QByteArray &body, const QByteArray &extraHeaders)
{
    return send("POST " + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                + "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body);
}

HttpAnswer HttpTestClient::send(const QByteArray &bytes)
{
    HttpAnswer answer;
    if (m_socket)
        m_socket->waitForReadyRead(0); // notices a close by the server
    // Buffered bytes belong to the old connection, so they are dropped before reconnecting.
    if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState) {
        m_buffer.clear();
        m_socket = connectTo(m_port, m_authority, &m_error);
    }
    if (!m_socket)
        return answer;
    m_socket->write(bytes);
    m_socket->flush();
    const QDeadlineTimer deadline(kTimeoutMs);
    auto readMore = [&] {
        if (m_socket->bytesAvailable() == 0
            && (m_socket->state() != QAbstractSocket::ConnectedState
                || !m_socket->waitForReadyRead(int(deadline.remainingTime()))))
            return false;
        m_buffer += m_socket->readAll();
        return true;
    };
    qsizetype headerEnd = -1;
    while ((headerEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
        if (!readMore())
            return answer;
    }
    // Lines are split on LF, and trimming removes the CR left at their ends.
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length reads as 0, which gives an empty body.
    const qsizetype length = answer.headers.value("content-length").toLongLong();
    // For example, with the blank line found at index 100 and a length of 20, the loop waits for
    // 100 + 4 + 20 = 124 bytes.
    while (m_buffer.size() < headerEnd + 4 + length) {
        if (!readMore())
            return answer;
    }
    // The status is only set once the whole body has arrived, so a cut-off answer keeps the status
    // HttpAnswer was built with.
    answer.status = statusLine.value(1).toInt();
    answer.body = m_buffer.mid(headerEnd + 4, length);
    // Only this answer's bytes are removed, and anything after them stays for the next send.
    m_buffer.remove(0, headerEnd + 4 + length);
    return answer;
}

bool HttpTestClient::waitForClose()
{
    return waitUntilClosed(m_socket.get());
}
