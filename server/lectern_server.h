#pragma once

#include "server/host/session_registry.h"
#include "server/server_config.h"

#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <optional>

class ConnectionListener;
class HttpService;
class ServerLog;
class StatementCatalogue;

// lectern-server: the listening ports of both transports, in the clear and over TLS, in
// front of the sessions.
class LecternServer final : public QObject
{
    Q_OBJECT

public:
    LecternServer(const ServerConfig &config, const StatementCatalogue &catalogue, ServerLog &log,
                  QObject *parent = nullptr);

    // Opens every configured port; false with the reason when one cannot be opened.
    bool listen(QString *error);
    // The bound ports as "tcp=N", "http=N", "tls=N", "https=N" lines (the configured ones).
    QStringList portLines() const;

    // Ends every session; stopped() once all are rolled back and disconnected.
    void stop();

signals:
    void stopped();

private:
    enum class Transport { Frames, Http };

    struct Port
    {
        QString name;
        ConnectionListener *listener = nullptr; // frames
        HttpService *http = nullptr;
        quint16 number() const;
    };

    bool open(const QString &name, quint16 port, Transport transport, bool tls, QString *error);
    bool openFrames(Port &port, quint16 number, QString *error);
    bool openHttp(Port &port, quint16 number, bool tls, QString *error);
    void accept(qintptr descriptor, const QString &name, bool tls);

    ServerConfig m_config;
    ServerLog &m_log;
    SessionRegistry m_registry;
    std::optional<QSslConfiguration> m_tls;
    QList<Port> m_ports;
    QObject m_connections; // parent of the client connections, which go before the sessions
};
