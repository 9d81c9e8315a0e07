/*
 * Serves one HTTP connection as a series of POSTs, each carrying one frame for a SessionHost. The
 * host is found by the X-Lectern-Session token, or opened from the registry for a logon. While a
 * request runs, m_waiting stops reading. The session answers through a callback that calls
 * deliver, which writes the response, restarts the request timer and reads any request already
 * buffered. HTTP or framing errors get a plain-text error response and close the connection;
 * session-level refusals are sent as error frames inside a 200 response.
 */
#include "server/transport/http_connection.h"

#include "server/host/session_host.h"
#include "server/host/session_registry.h"
#include "server/server_log.h"
#include "server/session/session_command.h"
#include "server/session/session_errors.h"
#include "server/transport/http_request.h"
#include "wire/wire_frame.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRequestTimeout = 408;
constexpr int kServiceUnavailable = 503;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case kRequestTimeout:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case kServiceUnavailable:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// Every error response closes the connection; a 405 also says that only POST is allowed.
QByteArray errorResponse(int status, const QString &reason)
{
    const QByteArray body = reason.toUtf8() + "\r\n";
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n"
        + "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n";
    if (status == 405)
        response += "Allow: POST\r\n";
    return response + "\r\n" + body;
}

// Only the logon exchange starts a session; anything else without a token has none. Only a
// short session command is read.
bool opensSession(const QByteArray &payload)
{
    // The cheap checks on size and first byte come first, so a large or foreign payload is never
    // parsed.
    if (payload.size() > ClientSession::kMaxRequestBytesBeforeLogon || payload.isEmpty()
        || quint8(payload.front()) != quint8(WireRequest::Kind::Command))
        return false;
    const WireCodec::Parsed<WireRequest> parsed = WireCodec::parseRequest(payload);
    if (!parsed.message || parsed.message->kind != WireRequest::Kind::Command)
        return false;
    const SessionCommand::Parsed command = SessionCommand::parse(parsed.message->text);
    return command.command
        && (command.command->name() == u"SESSION_CLIETLOGIN_KEY"_s || command.command->name() == u"SESSION_LOGON"_s);
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, SessionRegistry &registry, ServerLog &log, Settings settings,
                               QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_registry(registry),
      m_log(log),
      m_settings(std::move(settings)),
      m_peer(socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::disconnected);
    m_requestTimer.setSingleShot(true);
    connect(&m_requestTimer, &QTimer::timeout, this, &HttpConnection::timedOut);
    // The timer runs from construction, so the first request must arrive whole within
    // requestTimeoutMs.
    m_requestTimer.start(m_settings.requestTimeoutMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &HttpConnection::disconnected, Qt::QueuedConnection);
}

void HttpConnection::refuseBusy(QTcpSocket &socket)
{
    socket.write(errorResponse(kServiceUnavailable, u"too many connections"_s));
    socket.disconnectFromHost();
}

void HttpConnection::readRequests()
{
    // While a request runs, new bytes stay in the socket; deliver calls readRequests again to pick
    // them up.
    if (m_waiting || m_closing)
        return;
    m_buffer += m_socket->readAll();
    if (m_buffer.isEmpty())
        return;
    // Before its session has logged on a request carries one short frame at most.
    const auto maxBody = [this](const HttpRequest &head) {
        // The session is looked up from the header before the body is read, so the limit is known
        // while the body arrives.
        const SessionHost *session = m_registry.find(QString::fromLatin1(head.header("x-lectern-session")));
        const qint64 payload = session && session->isLoggedOn() ? qint64(WireFrame::kMaxPayloadBytes)
                                                                 : ClientSession::kMaxRequestBytesBeforeLogon;
        return qint64(WireFrame::kHeaderSize) + payload;
    };
    const HttpRequest::Taken taken = HttpRequest::take(m_buffer, {m_settings.path, 0, maxBody});
    if (taken.errorStatus) {
        refuse(taken.errorStatus, taken.error);
        return;
    }
    if (taken.needMore) {
        // 100 Continue goes out once per request; m_continueSent is cleared when a request
        // completes.
        if (taken.awaitsContinue && !m_continueSent) {
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_continueSent = true;
        }
        return;
    }
    m_continueSent = false;
    m_requestTimer.stop();
    serve(*taken.request);
}

void HttpConnection::serve(const HttpRequest &request)
{
    m_keepAlive = request.keepAlive();
    m_http10 = request.minorVersion == 0;
    // The body is copied because take consumes from it. What remains afterwards must be empty,
    // since a body holds exactly one frame.
    QByteArray body = request.body;
    const WireFrame::Format format = WireFrame::formatOf(body);
    const WireFrame::TakeResult frame = WireFrame::take(body);
    const QString token = QString::fromLatin1(request.header("x-lectern-session"));
    SessionHost *session = token.isEmpty() ? nullptr : m_registry.find(token);

    if (!frame.payload || !body.isEmpty()) {
        const QString error = frame.payload ? u"more than one frame in the body"_s
                                            : (frame.needMore ? u"the frame is cut short"_s : frame.error);
        // A malformed body also ends the session it names.
        if (session)
            session->end(SessionErrors::kMalformedPrefix + error);
        refuse(400, SessionErrors::kMalformedPrefix + error);
        return;
    }
    // A token the registry no longer knows gets a state-lost frame and no session header.
    if (!token.isEmpty() && !session) {
        deliver(SessionErrors::frame(SessionErrors::kStateLost, format), {});
        return;
    }
    if (!session) {
        // Without a token, only a logon command opens a session; other requests are told the
        // session is disconnected.
        if (!opensSession(*frame.payload)) {
            deliver(SessionErrors::frame(SessionErrors::kSessionDisconnected, format), {});
            return;
        }
        session = m_registry.open(m_peer);
        if (!session) {
            deliver(SessionErrors::frame(SessionErrors::kTooManySessions, format), {});
            return;
        }
        session->setPeerAddress(m_socket->peerAddress().toString());
    }
    m_waiting = true;
    m_waitingOn = session;
    // The callback keeps a QPointer, so an answer for a connection already deleted is dropped. The
    // token is copied so that each answer names its session.
    session->submit(*frame.payload, format, [self = QPointer(this), token = session->token()](const QByteArray &answer) {
        if (self)
            self->deliver(answer, token);
    });
}

void HttpConnection::deliver(const QByteArray &frame, const QString &token)
{
    m_waiting = false;
    m_waitingOn = nullptr;
    // The waiting flags are cleared first; an answer arriving after close or disconnect is then
    // discarded.
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(frame.size()) + "\r\n";
    if (!token.isEmpty())
        head += "X-Lectern-Session: " + token.toLatin1() + "\r\n";
    // HTTP/1.0 keeps the connection only when told so, hence the explicit keep-alive header.
    if (!m_keepAlive)
        head += "Connection: close\r\n";
    else if (m_http10)
        head += "Connection: keep-alive\r\n";
    m_socket->write(head + "\r\n" + frame);
    m_socket->flush();
    if (!m_keepAlive) {
        close();
        return;
    }
    m_requestTimer.start(m_settings.requestTimeoutMs);
    // Requests sent while this one ran may already be buffered, so they are read now instead of
    // waiting for readyRead.
    readRequests();
}

void HttpConnection::refuse(int status, const QString &reason)
{
    m_log.write(u"HTTP "_s + m_peer + u": "_s + QString::number(status) + u' ' + reason);
    m_socket->write(errorResponse(status, reason));
    close();
}

void HttpConnection::timedOut()
{
    // A running request is not timed. An idle keep-alive connection is closed quietly, and a
    // partial request gets 408.
    if (m_waiting)
        return;
    if (m_buffer.isEmpty())
        close();
    else
        refuse(kRequestTimeout, u"the request did not arrive in time"_s);
}

void HttpConnection::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_requestTimer.stop();
    m_socket->disconnectFromHost();
}

void HttpConnection::disconnected()
{
    // Only the request in flight ties the connection to its session; an idle connection that
    // closes leaves the session for later requests.
    if (m_waiting && m_waitingOn && !m_waitingOn->isEnding())
        m_waitingOn->end(u"HTTP connection "_s + m_peer + u" closed during a request"_s);
    m_waiting = false;
    deleteLater();
}
