/*
 * Opens the configured listening ports and routes what they accept into sessions. listen loads the
 * TLS material first, then opens the ports in a fixed order and stops at the first failure. Frame
 * ports pass each accepted descriptor to accept, which opens a session and hands the connection to
 * it; HTTP ports are given the registry instead. stop closes the ports and asks the registry to
 * end every session, and the registry's allFinished is forwarded as stopped.
 */
#include "server/lectern_server.h"

#include "server/host/session_host.h"
#include "server/database/shared_connection.h"
#include "server/server_log.h"
#include "server/session/logon_checker.h"
#include "server/session/session_limits.h"
#include "server/transport/connection_listener.h"
#include "server/transport/frame_connection.h"
#include "server/transport/http_service.h"
#include "server/transport/tls_settings.h"
#include "wire/statement_catalogue.h"

#include <QFile>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each session gets a copy of these settings. The logon checker, limits and shared connection sit
// behind shared pointers, so every session uses the same ones.
SessionSettings sessionSettings(const ServerConfig &config, const StatementCatalogue &catalogue)
{
    SessionSettings settings;
    settings.connection = config.connection;
    settings.version = config.version;
    settings.catalogue = &catalogue;
    settings.sessionRole = config.sessionRole;
    // Dereferenced unchecked: main refuses to start when the catalogue lacks the logon statement.
    settings.logons = std::make_shared<LogonChecker>(config.connection, *catalogue.find(ClientSession::kLogonStatement));
    settings.limits = std::make_shared<SessionLimits>(
        SessionLimits::Settings{config.maxSessions, config.sessionsPerAccount, config.logonsPerMinute});
    // Built here without connecting; its connection opens on first use.
    settings.ownTransactions = std::make_shared<SharedConnection>(config.connection);
    settings.allocationFailureStatement = config.allocationFailureStatement;
    return settings;
}

} // namespace

// The registry admits maxSessions plus maxPendingLogons. For example, 100 and 20 give 120 open
// sessions, with the extra 20 for clients still logging on.
LecternServer::LecternServer(const ServerConfig &config, const StatementCatalogue &catalogue, ServerLog &log,
                             QObject *parent)
    : QObject(parent),
      m_config(config),
      m_log(log),
      m_registry(sessionSettings(config, catalogue),
                 SessionRegistry::Limits{config.maxSessions + config.maxPendingLogons,
                                         {config.logonTimeoutSeconds, config.idleTimeoutSeconds}},
                 log)
{
    connect(&m_registry, &SessionRegistry::allFinished, this, &LecternServer::stopped);
}

bool LecternServer::listen(QString *error)
{
    if (m_config.usesTls()) {
        const TlsSettings::Loaded tls = TlsSettings::load(m_config.certificateFile, m_config.privateKeyFile);
        if (!tls.configuration) {
            *error = tls.error;
            return false;
        }
        m_tls = tls.configuration;
    }
    // With TLS required the plain ports stay closed.
    const bool plain = !m_config.requireTls;
    // Each && stops at the first failure, with error already set; ports opened before it stay
    // open. With requireTls the first two terms are true without opening anything. An unset
    // httpPort, tlsPort or httpsPort skips that port.
    return (!plain || open(u"tcp"_s, m_config.port, Transport::Frames, false, error))
        && (!plain || !m_config.httpPort || open(u"http"_s, *m_config.httpPort, Transport::Http, false, error))
        && (!m_config.tlsPort || open(u"tls"_s, *m_config.tlsPort, Transport::Frames, true, error))
        && (!m_config.httpsPort || open(u"https"_s, *m_config.httpsPort, Transport::Http, true, error));
}

bool LecternServer::open(const QString &name, quint16 port, Transport transport, bool tls, QString *error)
{
    Port opened{name};
    const bool ok = transport == Transport::Frames ? openFrames(opened, port, error) : openHttp(opened, port, tls, error);
    if (!ok) {
        *error = u"cannot listen for %1 on %2:%3: %4"_s.arg(name, m_config.address.toString()).arg(port).arg(*error);
        return false;
    }
    // Only frame ports feed accept; the HttpService is not connected here.
    if (transport == Transport::Frames)
        connect(opened.listener, &ConnectionListener::accepted, this,
                [this, name, tls](qintptr descriptor) { accept(descriptor, name, tls); });
    m_ports.append(opened);
    // Logs the port reported by the listener or service, not the number that was requested.
    m_log.write(u"listening for %1 on %2:%3"_s.arg(name, m_config.address.toString()).arg(opened.number()));
    return true;
}

bool LecternServer::openFrames(Port &port, quint16 number, QString *error)
{
    port.listener = new ConnectionListener(this);
    if (port.listener->listen(m_config.address, number))
        return true;
    *error = port.listener->errorString();
    // A failed listener is deleted, and open then discards the Port without adding it.
    delete port.listener;
    return false;
}

bool LecternServer::openHttp(Port &port, quint16 number, bool tls, QString *error)
{
    // Uses the same session cap as the registry. The two PEM fields stay empty unless TLS is
    // wanted.
    HttpService::Settings settings{m_config.address,
                                   number,
                                   m_config.httpPath.toUtf8(),
                                   m_config.maxSessions + m_config.maxPendingLogons,
                                   m_config.requestTimeoutSeconds,
                                   {},
                                   {}};
    if (tls) {
        QFile certificate(m_config.certificateFile);
        QFile key(m_config.privateKeyFile);
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            *error = u"cannot read the certificate or its key"_s;
            return false;
        }
        settings.certificatePem = certificate.readAll();
        settings.privateKeyPem = key.readAll();
    }
    port.http = new HttpService(m_registry, m_log, std::move(settings), this);
    if (port.http->start(error))
        return true;
    delete port.http;
    return false;
}

quint16 LecternServer::Port::number() const
{
    // A Port that open keeps has only one of the two pointers set: a listener for frames,
    // otherwise the HTTP service.
    return listener ? listener->serverPort() : http->port();
}

QStringList LecternServer::portLines() const
{
    QStringList lines;
    for (const Port &port : m_ports)
        lines.append(port.name + u'=' + QString::number(port.number()));
    return lines;
}

void LecternServer::accept(qintptr descriptor, const QString &name, bool tls)
{
    // m_tls is set only when listen loaded TLS settings.
    const std::optional<QSslConfiguration> configuration = tls ? m_tls : std::nullopt;
    // The connection is the session: it is served on the session's thread.
    if (SessionHost *session = m_registry.open(name + u" connection"_s)) {
        session->adoptConnection(descriptor, configuration);
        return;
    }
    // A refused connection gets no session and belongs to m_connections. A null socket means the
    // peer was already gone.
    if (QTcpSocket *socket = ConnectionListener::makeSocket(descriptor, configuration, m_log, nullptr))
        new FrameConnection(socket, nullptr, m_log, &m_connections);
}

void LecternServer::stop()
{
    // The ports close before the sessions end, so no new connection arrives meanwhile.
    for (const Port &port : std::as_const(m_ports)) {
        if (port.listener)
            port.listener->close();
        else
            port.http->stop();
    }
    // count() leaves out sessions that are closed but whose thread is still winding down.
    m_log.write(u"stopping: ending %1 sessions"_s.arg(m_registry.count()));
    m_registry.endAll(u"server stopped"_s);
}
