/*
 * Runs a loopback test server on its own QThread that answers wire-format requests, either as bare
 * frames on a TCP connection or as HTTP POST bodies that carry a session token header. Socket
 * handling in onReadyRead and serveHttp happens only on the server thread. Both paths pass parsed
 * requests to answer(), which records each request under m_mutex and wakes waitForCommand.
 * answer() handles the logon exchange itself and hands statements to the test's script. Settings
 * and recorded requests are shared with the test thread through m_mutex.
 */
#include "dbclient/fake_middleware.h"

#include "core/cipher/cipher_keys.h"
#include "wire/wire_frame.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <openssl/crypto.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound for waitForCommand, so a hung test fails instead of blocking forever.
constexpr int kSafetyWaitMs = 20'000;
// Compared against header names that serveHttp has lower-cased, so it must stay lower case.
const QByteArray kTokenHeader = "x-lectern-session";

WireResponse text(const QString &value)
{
    WireResponse response;
    response.kind = WireResponse::Kind::Text;
    response.text = value;
    return response;
}

// Every reply, over TCP or HTTP, is a wire-codec encoding wrapped in a zipped frame.
QByteArray frameOf(const WireResponse &response)
{
    return WireFrame::encode(WireCodec::encode(response), WireFrame::Format::Zipped);
}

} // namespace

FakeMiddleware::FakeMiddleware(const QSslCertificate &certificate, const QSslKey &key)
    : m_certificate(certificate), m_key(key)
{
    // Acquiring m_listening blocks until run() has set m_port and m_server; without it port()
    // could still read zero.
    start();
    m_listening.acquire();
}

FakeMiddleware::~FakeMiddleware()
{
    // quit() ends run()'s event loop, and wait() lets the thread tear down its server and sockets
    // before the members are destroyed.
    quit();
    wait();
}

void FakeMiddleware::setServerVersion(const QString &version)
{
    QMutexLocker lock(&m_mutex);
    m_serverVersion = version;
}

void FakeMiddleware::setKeepTraceAnswer(const QString &answer)
{
    QMutexLocker lock(&m_mutex);
    m_keepTraceAnswer = answer;
}

void FakeMiddleware::setScript(Script script)
{
    QMutexLocker lock(&m_mutex);
    // answer() copies the script under the lock, so replacing it while requests are served does
    // not affect a call already running.
    m_script = std::move(script);
}

void FakeMiddleware::forgetSessions()
{
    QMutexLocker lock(&m_mutex);
    // Tokens issued earlier then get "State lost." errors in serveHttp, while a request without a
    // token still starts a new session.
    m_httpSessions.clear();
}

QList<WireRequest> FakeMiddleware::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<QString> FakeMiddleware::commands() const
{
    QList<QString> texts;
    // Filters one snapshot from requests(), so the lock is taken once and request order is kept.
    for (const WireRequest &request : requests()) {
        if (request.kind == WireRequest::Kind::Command)
            texts.append(request.text);
    }
    return texts;
}

bool FakeMiddleware::waitForCommand(const QString &prefix)
{
    const QDeadlineTimer deadline(kSafetyWaitMs);
    QMutexLocker lock(&m_mutex);
    for (;;) {
        // Requests that arrived before the call also count. The wait releases the mutex while
        // sleeping, answer() wakes all waiters after each append, and the loop rescans after every
        // wakeup; false comes only once the single 20 s deadline has passed.
        for (const WireRequest &request : std::as_const(m_requests)) {
            if (request.kind == WireRequest::Kind::Command && request.text.startsWith(prefix))
                return true;
        }
        if (!m_arrived.wait(&m_mutex, deadline))
            return false;
    }
}

QList<QByteArray> FakeMiddleware::sessionTokensSent() const
{
    QMutexLocker lock(&m_mutex);
    return m_tokensSent;
}

void FakeMiddleware::dropConnections()
{
    // m_connections belongs to the server thread, so the closing runs there as a blocking queued
    // call; the caller resumes only after every socket was closed, and calling this from the
    // server thread itself would deadlock.
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            // Iterates a copy of the keys because closing can emit disconnected, whose handler
            // removes the socket from m_connections.
            const QList<QTcpSocket *> sockets = m_connections.keys();
            for (QTcpSocket *socket : sockets)
                socket->close();
        },
        Qt::BlockingQueuedConnection);
}

void FakeMiddleware::run()
{
    std::unique_ptr<QTcpServer> server;
    // A null certificate selects plain TCP; otherwise TLS with the given certificate and key, not
    // asking clients for certificates.
    if (m_certificate.isNull()) {
        server = std::make_unique<QTcpServer>();
    } else {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificate);
        configuration.setPrivateKey(m_key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        server = std::move(tls);
    }
    // Port 0 lets the system pick a free port, read back right after.
    server->listen(QHostAddress::LocalHost, 0);
    m_server = server.get();
    m_port = server->serverPort();
    const auto accept = [this] {
        // Drains every pending connection; each gets an empty Connection whose buffer and logon
        // flag persist across readyRead calls.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_connections.insert(socket, {});
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { onReadyRead(socket, m_connections[socket]); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_connections.remove(socket);
                socket->deleteLater();
            });
            // Bytes may have arrived during the TLS handshake.
            if (socket->bytesAvailable() > 0)
                onReadyRead(socket, m_connections[socket]);
        }
    };
    // Both signals run the same drain, and the while loop makes a call with nothing pending
    // harmless.
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), accept);
    QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), accept);
    // Released only after m_server and m_port are set, which the constructor waits for.
    m_listening.release();
    exec();
    m_connections.clear();
    // Accepted sockets are children of the server, so resetting it deletes any that remain.
    server.reset();
    // OpenSSL may keep the state of a thread that served TLS handshakes beyond the
    // thread's end, which the leak checker then reports at exit.
    OPENSSL_thread_stop();
}

void FakeMiddleware::onReadyRead(QTcpSocket *socket, Connection &connection)
{
    connection.buffer += socket->readAll();
    // A buffer starting with "POST" sends the connection to HTTP handling; otherwise every
    // complete buffered frame is answered in order, and a frame that does not parse or a script
    // returning nothing closes the connection.
    if (connection.buffer.startsWith("POST")) {
        serveHttp(socket, connection);
        return;
    }
    for (;;) {
        WireFrame::TakeResult taken = WireFrame::take(connection.buffer);
        if (taken.needMore)
            return;
        const WireCodec::Parsed<WireRequest> parsed =
            taken.payload ? WireCodec::parseRequest(*taken.payload) : WireCodec::Parsed<WireRequest>{};
        if (!parsed.message) {
            socket->close();
            return;
        }
        // connection.loggedOn is passed by reference, so logon and logoff change the state of this
        // TCP connection.
        const std::optional<WireResponse> response = answer(*parsed.message, connection.loggedOn);
        if (!response) {
            socket->close();
            return;
        }
        socket->write(frameOf(*response));
    }
}

void FakeMiddleware::serveHttp(QTcpSocket *socket, Connection &connection)
{
    // Returns early, keeping the buffer, until the headers and the full Content-Length body have
    // arrived.
    const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    QByteArray token;
    qsizetype bodyLength = 0;
    for (const QByteArray &line : connection.buffer.left(headerEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            bodyLength = value.toLongLong();
        else if (name == kTokenHeader)
            token = value;
    }
    // Example: a header end at index 100 and Content-Length 20 need at least 124 buffered bytes.
    if (connection.buffer.size() < headerEnd + 4 + bodyLength)
        return;
    QByteArray body = connection.buffer.mid(headerEnd + 4, bodyLength);
    connection.buffer.remove(0, headerEnd + 4 + bodyLength);

    const WireFrame::TakeResult taken = WireFrame::take(body);
    const WireCodec::Parsed<WireRequest> parsed =
        taken.payload ? WireCodec::parseRequest(*taken.payload) : WireCodec::Parsed<WireRequest>{};
    if (!parsed.message) {
        socket->close();
        return;
    }
    QByteArray newToken;
    std::optional<WireResponse> response;
    bool known = false;
    bool loggedOn = false;
    {
        QMutexLocker lock(&m_mutex);
        // Records the token exactly as sent, empty ones included, for sessionTokensSent.
        m_tokensSent.append(token);
        if (token.isEmpty()) {
            // A request without a token opens a new, logged-off session; tokens count up from
            // "token-1".
            newToken = "token-" + QByteArray::number(m_nextToken++);
            token = newToken;
            m_httpSessions.insert(token, false);
        }
        known = m_httpSessions.contains(token);
        loggedOn = m_httpSessions.value(token);
    }
    // answer() runs without the lock; afterwards the logon flag is stored back only if
    // forgetSessions did not remove the token meanwhile.
    if (known) {
        response = answer(*parsed.message, loggedOn);
        QMutexLocker lock(&m_mutex);
        if (m_httpSessions.contains(token))
            m_httpSessions.insert(token, loggedOn);
    } else {
        response = WireResponse::error(u"State lost."_s);
    }
    if (!response) {
        socket->close();
        return;
    }
    const QByteArray frame = frameOf(*response);
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                       + QByteArray::number(frame.size()) + "\r\n";
    // The token header goes only into the reply that created the session.
    if (!newToken.isEmpty())
        reply += "X-Lectern-Session: " + newToken + "\r\n";
    socket->write(reply + "\r\n" + frame);
}

std::optional<WireResponse> FakeMiddleware::answer(const WireRequest &request, bool &loggedOn)
{
    // Copies the script and keep-trace answer under the lock so the script runs unlocked. Commands
    // are checked in order: key request, logon, logged-on check, keep-trace, AUDSID tag,
    // in-transaction query, logoff; anything else that passes gets "OK". Keep-trace needs a logon
    // but no AUDSID tag.
    Script script;
    QString keepTraceAnswer;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        m_arrived.wakeAll();
        script = m_script;
        keepTraceAnswer = m_keepTraceAnswer;
    }
    if (request.kind == WireRequest::Kind::Command) {
        const QString &command = request.text;
        if (command == u"[SESSION_CLIETLOGIN_KEY]"_s)
            return text(kKey);
        if (command.startsWith(u"[SESSION_LOGON]"_s))
            return logon(command, loggedOn);
        if (!loggedOn)
            return WireResponse::error(u"Session disconnected"_s);
        if (command.startsWith(u"[SESSION_KEEPTRACE]"_s))
            return text(keepTraceAnswer);
        if (!command.contains(u"[AUDSID="_s + kAudsid + u']'))
            return WireResponse::error(u"State lost."_s);
        if (command.startsWith(u"[SESSION_IS_INTRANS]"_s))
            return text(u"0"_s);
        // Logoff still replies "OK" after clearing the flag.
        if (command.startsWith(u"[SESSION_LOGOFF]"_s))
            loggedOn = false;
        return text(u"OK"_s);
    }
    // Statements need a logon, and without a script they get an ORA-20901 error naming the
    // statement.
    if (!loggedOn)
        return WireResponse::error(u"Session disconnected"_s);
    if (!script)
        return WireResponse::error(u"ORA-20901: 语句不在目录中："_s + request.text);
    return script(request);
}

QString FakeMiddleware::expectedVerification()
{
    // Concatenates client code, verify text, ':', multiplier, addend and user-name key joined by
    // commas, then kKey, and returns the upper-case hex MD5.
    const CipherKeys &keys = cipherKeys();
    const QByteArray verified = keys.clientCode + keys.clientVerifyText + ':' +
                                QByteArray::number(keys.sessionPair.multiplier) + ',' +
                                QByteArray::number(keys.sessionPair.addend) + ',' +
                                QByteArray::number(keys.sessionUserNameKey) + kKey.toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(verified, QCryptographicHash::Md5).toHex().toUpper());
}

WireResponse FakeMiddleware::logon(const QString &command, bool &loggedOn)
{
    // A wrong or missing CLIENTTYPEVERIFY tag leaves loggedOn unchanged.
    if (!command.contains(u"[CLIENTTYPEVERIFY="_s + expectedVerification() + u']'))
        return WireResponse::error(u"ORA-28040: No matching authentication protocol"_s);
    loggedOn = true;
    QMutexLocker lock(&m_mutex);
    // With the default version "5.2.0" the reply is "4711;VER:5.2.0"; a null version sends kAudsid
    // alone.
    return text(m_serverVersion.isNull() ? kAudsid : kAudsid + u";VER:"_s + m_serverVersion);
}
