#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QTcpSocket;
class ServerLog;

// A listening port. Accepted connections come out as socket descriptors, so that each can
// be turned into a socket on the thread that will serve it.
class ConnectionListener final : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

    // The socket of an accepted connection, on the calling thread; with a TLS configuration
    // the server handshake has started (data flows once it is done). Nullptr when the
    // descriptor is unusable.
    static QTcpSocket *makeSocket(qintptr descriptor, const std::optional<QSslConfiguration> &tls, ServerLog &log,
                                  QObject *parent);

signals:
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override { emit accepted(descriptor); }
};
