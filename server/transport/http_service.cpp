/*
 * Serves the session protocol over HTTP(S) with libmicrohttpd: each POST body is one wire frame
 * and is answered by one frame. The library calls HttpServiceCallbacks::request on its own thread.
 * The first call checks the head and keeps an Exchange behind *state; later calls gather the body.
 * A complete body is suspended and handed by a queued call to serve on the server's thread, which
 * finds or opens the session by its token and submits the frame. resume then stores the answer and
 * wakes the connection, and the next callback queues it. m_mutex guards m_suspended, each answer
 * and m_stopping, which stop uses to answer every waiting request.
 */
#include "server/transport/http_service.h"

#include "server/host/session_host.h"
#include "server/host/session_registry.h"
#include "server/server_log.h"
#include "server/session/client_session.h"
#include "server/session/session_command.h"
#include "server/session/session_errors.h"
#include "wire/wire_frame.h"

#include <QPointer>

#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kContentTooLarge = 413;
constexpr int kServiceUnavailable = 503;

// A body holds exactly one frame: its header plus at most the payload cap. Before logon the
// smaller ClientSession cap applies instead.
constexpr qint64 kMaxBodyBytes = qint64(WireFrame::kHeaderSize) + WireFrame::kMaxPayloadBytes;
constexpr qint64 kMaxBodyBytesBeforeLogon = qint64(WireFrame::kHeaderSize) + ClientSession::kMaxRequestBytesBeforeLogon;

// Only the logon exchange starts a session; anything else without a token has none. Only a
// short session command is read.
bool opensSession(const QByteArray &payload)
{
    // The cheap checks on size and first byte come before the full parse, so a large or
    // non-command payload is never parsed.
    if (payload.size() > ClientSession::kMaxRequestBytesBeforeLogon || payload.isEmpty()
        || quint8(payload.front()) != quint8(WireRequest::Kind::Command))
        return false;
    const WireCodec::Parsed<WireRequest> parsed = WireCodec::parseRequest(payload);
    if (!parsed.message || parsed.message->kind != WireRequest::Kind::Command)
        return false;
    const SessionCommand::Parsed command = SessionCommand::parse(parsed.message->text);
    // Only these two command names open a session; serve answers any other tokenless request with
    // a disconnected frame.
    return command.command
        && (command.command->name() == u"SESSION_CLIETLOGIN_KEY"_s || command.command->name() == u"SESSION_LOGON"_s);
}

// Returns "address:port" for the log and writes the bare address into *address. It returns "?" and
// leaves *address untouched when the library gives no client address. The port is read by address
// family and converted from network order.
QString peerOf(MHD_Connection *connection, QString *address)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return u"?"_s;
    const QHostAddress host(info->client_addr);
    const quint16 port = info->client_addr->sa_family == AF_INET6
        ? ntohs(reinterpret_cast<const sockaddr_in6 *>(info->client_addr)->sin6_port)
        : ntohs(reinterpret_cast<const sockaddr_in *>(info->client_addr)->sin_port);
    *address = host.toString();
    return *address + u':' + QString::number(port);
}

// MHD_lookup_connection_value yields just one value, so repeated headers are counted here by a
// case-insensitive name match.
int headerCount(MHD_Connection *connection, const char *name)
{
    struct Count
    {
        const char *name;
        int found = 0;
    } count{name};
    // The lambda captures nothing, so it converts to the library's C callback; the Count reaches
    // it through cls.
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *) {
            auto *c = static_cast<Count *>(cls);
            c->found += qstricmp(key, c->name) == 0;
            return MHD_YES;
        },
        &count);
    return count.found;
}

} // namespace

// What a connection is answered with; a non-empty token is sent back as X-Lectern-Session.
struct HttpService::Answer
{
    int status = kOk;
    QByteArray body;
    QByteArray token;
    bool isError = false; // a plain-text refusal, after which the connection is closed
};

// One request's state, shared by the library's thread and the server's thread. *state holds a heap
// shared_ptr to it and queued work holds copies, so it outlives whichever side finishes first.
struct HttpService::Exchange
{
    MHD_Connection *connection = nullptr;
    QString peer; // address and port, for the log
    QString peerAddress;
    QString token; // the session the request names
    // The declared Content-Length; the body is complete once body reaches it.
    qint64 length = 0;
    // The body limit of the request is known: small enough for any request, or checked
    // against its session.
    bool headChecked = false;
    QByteArray body;
    std::optional<Answer> answer;
    // The request reached its session: losing the connection now must end the session.
    bool handedToSession = false;
};

// The library's callbacks, with access to the service.
struct HttpServiceCallbacks
{
    using Exchange = HttpService::Exchange;
    using Answer = HttpService::Answer;

    // No exception may cross the library's frames: a request that cannot be served closes
    // its connection.
    static MHD_Result request(void *cls, MHD_Connection *connection, const char *url, const char *method,
                              const char * /*version*/, const char *uploadData, size_t *uploadSize, void **state)
    {
        try {
            return serveRequest(cls, connection, url, method, uploadData, uploadSize, state);
        } catch (const std::exception &error) {
            // cls is the HttpService given to MHD_start_daemon.
            static_cast<HttpService *>(cls)->m_log.write(u"HTTP: request dropped: "_s + QString::fromLocal8Bit(error.what()));
            return MHD_NO;
        }
    }

    // The library calls this several times per request. The first call has *state null and only
    // the head; later calls carry body chunks in uploadData. A call with *uploadSize 0 comes once
    // the body is in, and another after each resume. MHD_YES without a queued response keeps the
    // request open; MHD_NO drops the connection.
    static MHD_Result serveRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                   const char *uploadData, size_t *uploadSize, void **state)
    {
        HttpService &service = *static_cast<HttpService *>(cls);
        if (!*state) {
            auto exchange = std::make_shared<Exchange>();
            exchange->connection = connection;
            exchange->peer = peerOf(connection, &exchange->peerAddress);
            *state = new std::shared_ptr<Exchange>(exchange);
            if (const std::optional<Answer> refusal = checkHead(service, *exchange, url, method))
                return queue(connection, *refusal);
            // A length above the pre-logon cap with a token can only be judged by its session on
            // the server's thread, so the request is suspended and checkBodyLimit runs there. If
            // the service is stopping, suspend has set the answer and it is queued at once.
            if (!exchange->headChecked && !service.suspend(exchange, &HttpService::checkBodyLimit))
                return queue(connection, *service.takeAnswer(*exchange));
            return MHD_YES;
        }
        const std::shared_ptr<Exchange> &exchange = *static_cast<std::shared_ptr<Exchange> *>(*state);
        // An answer set by resume or stop is queued on the first call after the connection wakes,
        // before any more body is read.
        if (const std::optional<Answer> answer = service.takeAnswer(*exchange))
            return queue(connection, *answer);
        if (*uploadSize) {
            // The library passes no more than the Content-Length.
            exchange->body.append(uploadData, qsizetype(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        // Still waiting, because checkBodyLimit has not decided or the body is short. Example: a
        // length of 100 with 60 bytes read returns MHD_YES and waits.
        if (!exchange->headChecked || exchange->body.size() < exchange->length)
            return MHD_YES;
        // The connection stays suspended while serve works on the full body.
        if (!service.suspend(exchange, &HttpService::serve))
            return queue(connection, *service.takeAnswer(*exchange));
        return MHD_YES;
    }

    // Called when a request ends for any reason, and frees the shared_ptr in *state. Only an
    // abnormal end after the request reached its session ends that session; a normal completion or
    // a daemon shutdown does not.
    static void completed(void *cls, MHD_Connection * /*connection*/, void **state, MHD_RequestTerminationCode code)
    {
        auto *slot = static_cast<std::shared_ptr<Exchange> *>(*state);
        // Null when request never stored an Exchange.
        if (!slot)
            return;
        // Moved out before the delete so the Exchange stays alive for the queued call in
        // endSessionOf.
        const std::shared_ptr<Exchange> exchange = std::move(*slot);
        delete slot;
        *state = nullptr;
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK && code != MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN
            && exchange->handedToSession)
            endSessionOf(*static_cast<HttpService *>(cls), exchange);
    }

    // The peer left before its answer reached it (the library notices once the request is
    // resumed): the session's open work is rolled back.
    static void endSessionOf(HttpService &service, const std::shared_ptr<Exchange> &exchange)
    {
        exchange->handedToSession = false;
        // The registry is used only on the server's thread, so the work is queued there. By then
        // the session may be gone or already ending, hence the checks.
        QMetaObject::invokeMethod(
            &service,
            [&service, exchange] {
                SessionHost *session = service.m_registry.find(exchange->token);
                if (session && !session->isEnding())
                    session->end(u"HTTP connection "_s + exchange->peer + u" closed during a request"_s);
            },
            Qt::QueuedConnection);
    }

    static void log(void *cls, const char *format, va_list arguments)
    {
        char line[512];
        // vsnprintf truncates a longer message to the 512-byte buffer.
        std::vsnprintf(line, sizeof line, format, arguments);
        static_cast<HttpService *>(cls)->m_log.write(u"HTTP: "_s + QString::fromLocal8Bit(line).trimmed());
    }

    // What the head alone decides: the refusal, or nothing with the request's length and
    // session noted.
    static std::optional<Answer> checkHead(HttpService &service, Exchange &exchange, const char *url,
                                           const char *method)
    {
        if (qstrcmp(method, MHD_HTTP_METHOD_POST) != 0)
            return service.refusal(exchange, kMethodNotAllowed, u"only POST is served"_s);
        // An exact compare with the configured path.
        if (service.m_settings.path != url)
            return service.refusal(exchange, kNotFound, u"nothing is served at this path"_s);
        // A body without Content-Length is refused, and so is any Transfer-Encoding, so chunked
        // bodies never reach the body loop.
        const char *length = MHD_lookup_connection_value(exchange.connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (!length || MHD_lookup_connection_value(exchange.connection, MHD_HEADER_KIND,
                                                   MHD_HTTP_HEADER_TRANSFER_ENCODING))
            return service.refusal(exchange, kBadRequest, u"the body must come with a Content-Length"_s);
        if (headerCount(exchange.connection, MHD_HTTP_HEADER_CONTENT_LENGTH) > 1)
            return service.refusal(exchange, kBadRequest, u"more than one Content-Length"_s);
        bool number = false;
        // toLongLong rejects non-digits and overflow; "-1" parses and is caught by the sign check.
        exchange.length = QByteArray(length).toLongLong(&number);
        if (!number || exchange.length < 0)
            return service.refusal(exchange, kBadRequest, u"the Content-Length is not a length"_s);
        if (exchange.length > kMaxBodyBytes)
            return service.refusal(exchange, kContentTooLarge, u"the body is larger than a frame may be"_s);
        // An absent header gives a null pointer and so an empty token.
        exchange.token = QString::fromLatin1(
            MHD_lookup_connection_value(exchange.connection, MHD_HEADER_KIND, "X-Lectern-Session"));
        // A length within the pre-logon cap is decided here. A larger one with a token waits for
        // checkBodyLimit. A larger one without a token is refused now, since it has no session
        // that could have logged on.
        exchange.headChecked = exchange.length <= kMaxBodyBytesBeforeLogon;
        if (!exchange.headChecked && exchange.token.isEmpty())
            return service.refusal(exchange, kContentTooLarge, u"the body is larger than a request before the logon"_s);
        return std::nullopt;
    }

    static MHD_Result queue(MHD_Connection *connection, const Answer &answer)
    {
        // MHD_RESPMEM_MUST_COPY has the library copy the body, so the Answer may go after return.
        // The response is destroyed at once, as the queued connection keeps its own reference.
        MHD_Response *response = MHD_create_response_from_buffer(
            size_t(answer.body.size()), const_cast<char *>(answer.body.constData()), MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                answer.isError ? "text/plain; charset=utf-8" : "application/octet-stream");
        if (!answer.token.isEmpty())
            MHD_add_response_header(response, "X-Lectern-Session", answer.token.constData());
        // Refusals close the connection, and a 405 lists POST in Allow.
        if (answer.isError)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        if (answer.status == kMethodNotAllowed)
            MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, MHD_HTTP_METHOD_POST);
        const MHD_Result result = MHD_queue_response(connection, unsigned(answer.status), response);
        MHD_destroy_response(response);
        return result;
    }
};

HttpService::HttpService(SessionRegistry &registry, ServerLog &log, Settings settings, QObject *parent)
    : QObject(parent), m_registry(registry), m_log(log), m_settings(std::move(settings))
{
}

HttpService::~HttpService()
{
    // MHD_stop_daemon in stop waits for the library's thread, so no callback reaches a destroyed
    // service.
    stop();
}

bool HttpService::start(QString *error)
{
    // Only the struct matching the address's protocol is filled and handed over as
    // MHD_OPTION_SOCK_ADDR.
    sockaddr_in ipv4{};
    sockaddr_in6 ipv6{};
    const sockaddr *address = nullptr;
    // MHD_ALLOW_SUSPEND_RESUME lets requests wait on the server's thread; the library runs its own
    // thread.
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    if (m_settings.address.protocol() == QAbstractSocket::IPv6Protocol) {
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(m_settings.port);
        const Q_IPV6ADDR bytes = m_settings.address.toIPv6Address();
        std::memcpy(&ipv6.sin6_addr, &bytes, sizeof bytes);
        address = reinterpret_cast<const sockaddr *>(&ipv6);
        flags |= MHD_USE_IPv6;
    } else {
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(m_settings.port);
        ipv4.sin_addr.s_addr = htonl(m_settings.address.toIPv4Address());
        address = reinterpret_cast<const sockaddr *>(&ipv4);
    }
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr *>(address)},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(m_settings.maxConnections), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(m_settings.idleTimeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(kConnectionMemoryBytes), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&HttpServiceCallbacks::completed), this},
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&HttpServiceCallbacks::log), this},
    };
    if (!m_settings.certificatePem.isEmpty()) {
        // Checked before starting, so a library without TLS gives this specific error.
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            *error = u"this build of libmicrohttpd has no TLS"_s;
            return false;
        }
        flags |= MHD_USE_TLS;
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(m_settings.certificatePem.constData())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(m_settings.privateKeyPem.constData())});
    }
    // MHD_OPTION_ARRAY reads the items up to this terminating MHD_OPTION_END.
    options.push_back({MHD_OPTION_END, 0, nullptr});
    m_daemon = MHD_start_daemon(flags, m_settings.port, nullptr, nullptr, &HttpServiceCallbacks::request, this,
                                MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!m_daemon) {
        *error = u"cannot serve HTTP on %1:%2"_s.arg(m_settings.address.toString()).arg(m_settings.port);
        return false;
    }
    return true;
}

quint16 HttpService::port() const
{
    // With port 0 in the settings, this reports the port the system picked.
    const MHD_DaemonInfo *info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : 0;
}

void HttpService::stop()
{
    if (!m_daemon)
        return;
    {
        // m_stopping is set under the same mutex that suspend checks it under. A racing suspend
        // therefore either lands in m_suspended and is answered here, or sees m_stopping and
        // answers itself. Each waiting request is resumed with a 503 before the daemon stops.
        const QMutexLocker lock(&m_mutex);
        m_stopping = true;
        for (Exchange *exchange : std::as_const(m_suspended)) {
            exchange->answer = serverStopped();
            MHD_resume_connection(exchange->connection);
        }
        // Clearing makes a later resume from the server's thread find nothing and return.
        m_suspended.clear();
    }
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

HttpService::Answer HttpService::serverStopped()
{
    return Answer{kServiceUnavailable, "server stopped\r\n", {}, true};
}

HttpService::Answer HttpService::refusal(const Exchange &exchange, int status, const QString &reason)
{
    m_log.write(u"HTTP "_s + exchange.peer + u": "_s + QString::number(status) + u' ' + reason);
    // isError makes queue send text/plain and close the connection.
    return Answer{status, reason.toUtf8() + "\r\n", {}, true};
}

bool HttpService::suspend(const std::shared_ptr<Exchange> &exchange, Work work)
{
    {
        // The m_stopping check and the suspension share one locked section, so stop cannot miss
        // this request.
        const QMutexLocker lock(&m_mutex);
        if (m_stopping) {
            exchange->answer = serverStopped();
            return false;
        }
        m_suspended.insert(exchange.get());
        MHD_suspend_connection(exchange->connection);
    }
    // The work is queued to this object's thread with a copy of the shared_ptr, keeping the
    // Exchange alive until it runs.
    QMetaObject::invokeMethod(this, [this, exchange, work] { (this->*work)(exchange); }, Qt::QueuedConnection);
    return true;
}

std::optional<HttpService::Answer> HttpService::takeAnswer(Exchange &exchange)
{
    const QMutexLocker lock(&m_mutex);
    // Taking clears the answer, so it is queued only once.
    return std::exchange(exchange.answer, std::nullopt);
}

void HttpService::resume(const std::shared_ptr<Exchange> &exchange, std::optional<Answer> answer)
{
    const QMutexLocker lock(&m_mutex);
    // Removing under the mutex makes resume and stop exclusive, so each connection is resumed
    // once.
    if (!m_suspended.remove(exchange.get()))
        return; // answered when the service stopped
    exchange->answer = std::move(answer);
    MHD_resume_connection(exchange->connection);
}

bool HttpService::isSuspended(const std::shared_ptr<Exchange> &exchange)
{
    const QMutexLocker lock(&m_mutex);
    // False once stop has answered the request; the queued work then does nothing.
    return m_suspended.contains(exchange.get());
}

// A request larger than any request before the logon names a session: it is read only for
// a session that has logged on.
void HttpService::checkBodyLimit(const std::shared_ptr<Exchange> &exchange)
{
    if (!isSuspended(exchange))
        return;
    const SessionHost *session = m_registry.find(exchange->token);
    // A token naming no session, or one that has not logged on, may not send a body over the
    // pre-logon cap.
    if (!session || !session->isLoggedOn()) {
        resume(exchange, refusal(*exchange, kContentTooLarge, u"the body is larger than a request before the logon"_s));
        return;
    }
    exchange->headChecked = true;
    // Resumed without an answer, the library goes on reading the body.
    resume(exchange, std::nullopt);
}

void HttpService::serve(const std::shared_ptr<Exchange> &exchange)
{
    if (!isSuspended(exchange))
        return;
    // The body is moved out, so the Exchange no longer holds it.
    QByteArray body = std::exchange(exchange->body, {});
    const WireFrame::Format format = WireFrame::formatOf(body);
    // take consumes one frame from the front of body; anything left over means extra bytes.
    const WireFrame::TakeResult frame = WireFrame::take(body);
    SessionHost *session = exchange->token.isEmpty() ? nullptr : m_registry.find(exchange->token);
    const auto answer = [](const QByteArray &frame, const QString &token) {
        return Answer{kOk, frame, token.toLatin1(), false};
    };

    // A bad or cut frame, or trailing bytes, refuses with 400 and also ends the named session.
    // Example: two frames back to back leave body non-empty.
    if (!frame.payload || !body.isEmpty()) {
        const QString error = frame.payload ? u"more than one frame in the body"_s
                                            : (frame.needMore ? u"the frame is cut short"_s : frame.error);
        if (session)
            session->end(SessionErrors::kMalformedPrefix + error);
        resume(exchange, refusal(*exchange, kBadRequest, SessionErrors::kMalformedPrefix + error));
        return;
    }
    // A token that names no session is answered with 200 and a state-lost frame in the request's
    // own format.
    if (!exchange->token.isEmpty() && !session) {
        resume(exchange, answer(SessionErrors::frame(SessionErrors::kStateLost, format), {}));
        return;
    }
    if (!session) {
        // Without a token, only a logon command may open a session.
        if (!opensSession(*frame.payload)) {
            resume(exchange, answer(SessionErrors::frame(SessionErrors::kSessionDisconnected, format), {}));
            return;
        }
        // open may return null, which is answered with a too-many-sessions frame.
        session = m_registry.open(exchange->peer);
        if (!session) {
            resume(exchange, answer(SessionErrors::frame(SessionErrors::kTooManySessions, format), {}));
            return;
        }
        session->setPeerAddress(exchange->peerAddress);
        exchange->token = session->token();
    }
    // Set before submit: from here on, a lost connection makes completed end this session.
    exchange->handedToSession = true;
    session->submit(*frame.payload, format,
                    [self = QPointer(this), exchange, answer, token = session->token()](const QByteArray &frame) {
                        if (self)
                            self->resume(exchange, answer(frame, token));
                    });
}
