#pragma once

#include "dbclient/logon_address.h"
#include "dbclient/wire_transport.h"

#include <QTimer>

class QTcpSocket;

// Frames back to back on one TCP connection, optionally inside TLS, optionally through a
// SOCKS5 proxy. The connection is the server session.
class TcpWireTransport final : public WireTransport
{
public:
    TcpWireTransport(const LogonAddress &address, const TlsOptions &tls, const TransportTimeouts &timeouts);
    ~TcpWireTransport() override;

    void open(quint16 port, Opened done) override;
    void exchange(const QByteArray &frame, Answered done) override;
    void close() override;
    bool isOpen() const override { return m_open; }

private:
    QTcpSocket *newSocket();
    void onReadyRead();
    void takeAnswer();
    void onEnded();
    void onTimeout();
    void finishOpen(const QString &error);
    void finishExchange(const QByteArray &payload, const QString &error);
    // Safe inside the socket's own signals.
    void discardSocket();

    QString m_host;
    std::optional<LogonProxy> m_proxy;
    TlsOptions m_tls;
    TransportTimeouts m_timeouts;
    quint16 m_port = 0;
    QTcpSocket *m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_buffer;
    Opened m_opening;
    Answered m_answering;
    bool m_open = false;
};
