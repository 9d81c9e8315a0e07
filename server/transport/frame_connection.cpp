/*
 * Reads length-prefixed request frames from one socket and answers each synchronously through its
 * SessionWorker before taking the next. Oversized frames are refused from their header and
 * malformed ones with an error frame; either ends the session. m_closing stops the read loop once
 * closing starts. A connection built without a session is closed after a grace period, or refused
 * at its first frame.
 */
#include "server/transport/frame_connection.h"

#include "server/host/session_worker.h"
#include "server/server_log.h"
#include "server/session/session_errors.h"
#include "wire/wire_frame.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

FrameConnection::FrameConnection(QTcpSocket *socket, SessionWorker *session, ServerLog &log, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_session(session),
      m_log(log),
      m_peer(socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()))
{
    // The connection takes ownership of the socket, so both go away together.
    m_socket->setParent(this);
    // Capping the read buffer bounds what a client can queue while a request runs.
    m_socket->setReadBufferSize(kSocketBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &FrameConnection::readFrames);
    connect(m_socket, &QTcpSocket::disconnected, this, &FrameConnection::disconnected);
    if (!m_session) {
        m_refusedTimer.setSingleShot(true);
        connect(&m_refusedTimer, &QTimer::timeout, this, &FrameConnection::flushAndClose);
        m_refusedTimer.start(kRefusedGraceMs);
    }
    // A socket that is already gone will not emit disconnected, so the handler is queued to run
    // once the constructor has returned.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &FrameConnection::disconnected, Qt::QueuedConnection);
}

void FrameConnection::readFrames()
{
    m_buffer += m_socket->readAll();
    while (!m_closing) {
        if (!admitsFrame())
            return;
        // The format is read before take consumes the frame from m_buffer.
        const WireFrame::Format format = WireFrame::formatOf(m_buffer);
        const WireFrame::TakeResult taken = WireFrame::take(m_buffer);
        if (taken.needMore)
            return;
        if (!taken.payload) {
            refuse(SessionErrors::kMalformedPrefix + taken.error);
            return;
        }
        // Without a session the frame is still read, so the refusal comes after a well-formed
        // first frame.
        if (!m_session) {
            refuse(SessionErrors::kTooManySessions);
            return;
        }
        const ClientSession::Answer answer = m_session->serve(*taken.payload, format);
        m_socket->write(answer.frame);
        m_socket->flush(); // now rather than on the next pass of the event loop
        if (answer.ended) {
            m_session->finish(u"ended by the session"_s);
            flushAndClose();
        }
    }
}

bool FrameConnection::admitsFrame()
{
    // A frame longer than the session takes now is refused from its header, unread.
    const quint32 limit = m_session ? m_session->maxFrameBytes() : quint32(ClientSession::kMaxRequestBytesBeforeLogon);
    // With fewer bytes than a header there is nothing to judge yet; a header that does not parse
    // is left for take to report.
    if (m_buffer.size() < WireFrame::kHeaderSize)
        return true;
    const WireFrame::HeaderResult header = WireFrame::parseHeader(m_buffer);
    if (header.header && (header.header->payloadLength > limit || header.header->storedLength > limit)) {
        refuse(SessionErrors::kMalformedPrefix + u"Frame is too large"_s);
        return false;
    }
    return true;
}

void FrameConnection::refuse(const QString &error)
{
    m_log.write(u"connection "_s + m_peer + u": "_s + error);
    m_socket->write(SessionErrors::frame(error));
    if (m_session)
        m_session->finish(error);
    flushAndClose();
}

void FrameConnection::flushAndClose()
{
    m_closing = true;
    // Waits in slices of kFlushTimeoutMs until the socket has written everything or a wait fails;
    // this blocks the thread.
    while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(kFlushTimeoutMs)) {
    }
    m_socket->disconnectFromHost();
}

void FrameConnection::disconnected()
{
    if (m_session)
        m_session->finish(u"connection closed by "_s + m_peer);
    else
        deleteLater();
}
