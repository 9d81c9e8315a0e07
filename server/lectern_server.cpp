#include "server/lectern_server.h"

#include "server/host/session_host.h"
#include "server/host/session_worker.h"
#include "server/database/shared_connection.h"
#include "server/server_log.h"
#include "server/session/logon_checker.h"
#include "server/session/session_limits.h"
#include "server/transport/connection_listener.h"
#include "server/transport/frame_connection.h"
#include "server/transport/http_connection.h"
#include "server/transport/tls_settings.h"
#include "wire/statement_catalogue.h"

#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

SessionSettings sessionSettings(const ServerConfig &config, const StatementCatalogue &catalogue)
{
    SessionSettings settings;
    settings.connection = config.connection;
    settings.version = config.version;
    settings.catalogue = &catalogue;
    settings.sessionRole = config.sessionRole;
    settings.logons = std::make_shared<LogonChecker>(config.connection, *catalogue.find(ClientSession::kLogonStatement));
    settings.limits = std::make_shared<SessionLimits>(
        SessionLimits::Settings{config.maxSessions, config.sessionsPerAccount, config.logonsPerMinute});
    settings.ownTransactions = std::make_shared<SharedConnection>(config.connection);
    settings.allocationFailureStatement = config.allocationFailureStatement;
    return settings;
}

} // namespace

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
    return (!plain || open(u"tcp"_s, m_config.port, Transport::Frames, false, error))
        && (!plain || !m_config.httpPort || open(u"http"_s, *m_config.httpPort, Transport::Http, false, error))
        && (!m_config.tlsPort || open(u"tls"_s, *m_config.tlsPort, Transport::Frames, true, error))
        && (!m_config.httpsPort || open(u"https"_s, *m_config.httpsPort, Transport::Http, true, error));
}

bool LecternServer::open(const QString &name, quint16 port, Transport transport, bool tls, QString *error)
{
    auto *listener = new ConnectionListener(this);
    if (!listener->listen(m_config.address, port)) {
        *error = u"cannot listen for %1 on %2:%3: %4"_s.arg(name, m_config.address.toString())
                     .arg(port)
                     .arg(listener->errorString());
        delete listener;
        return false;
    }
    connect(listener, &ConnectionListener::accepted, this,
            [this, name, transport, tls](qintptr descriptor) { accept(descriptor, name, transport, tls); });
    m_ports.append({name, listener});
    m_log.write(u"listening for %1 on %2:%3"_s.arg(name, m_config.address.toString()).arg(listener->serverPort()));
    return true;
}

QStringList LecternServer::portLines() const
{
    QStringList lines;
    for (const Port &port : m_ports)
        lines.append(port.name + u'=' + QString::number(port.listener->serverPort()));
    return lines;
}

void LecternServer::accept(qintptr descriptor, const QString &name, Transport transport, bool tls)
{
    const std::optional<QSslConfiguration> configuration = tls ? m_tls : std::nullopt;
    if (transport == Transport::Frames) {
        // The connection is the session: it is served on the session's thread.
        if (SessionHost *session = m_registry.open(name + u" connection"_s)) {
            session->adoptConnection(descriptor, configuration);
            return;
        }
        if (QTcpSocket *socket = ConnectionListener::makeSocket(descriptor, configuration, m_log, nullptr))
            new FrameConnection(socket, nullptr, m_log, &m_connections);
        return;
    }
    QTcpSocket *socket = ConnectionListener::makeSocket(descriptor, configuration, m_log, &m_connections);
    if (!socket)
        return;
    if (m_httpConnections >= m_config.maxSessions + m_config.maxPendingLogons) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        HttpConnection::refuseBusy(*socket);
        return;
    }
    const HttpConnection::Settings settings{m_config.httpPath.toUtf8(),
                                            m_config.requestTimeoutSeconds * SessionWorker::kMillisecondsPerSecond};
    auto *connection = new HttpConnection(socket, m_registry, m_log, settings, &m_connections);
    ++m_httpConnections;
    connect(connection, &QObject::destroyed, this, [this] { --m_httpConnections; });
}

void LecternServer::stop()
{
    for (const Port &port : std::as_const(m_ports))
        port.listener->close();
    m_log.write(u"stopping: ending %1 sessions"_s.arg(m_registry.count()));
    m_registry.endAll(u"server stopped"_s);
}
