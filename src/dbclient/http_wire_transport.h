#pragma once

#include "dbclient/logon_address.h"
#include "dbclient/wire_transport.h"

#include <QNetworkAccessManager>
#include <QUrl>

class QNetworkReply;

// One POST per request to the middleware's web proxy, optionally through an HTTP proxy.
// The server session is the token the first answer hands out.
class HttpWireTransport final : public WireTransport
{
public:
    static constexpr char kSessionHeader[] = "X-Lectern-Session";

    HttpWireTransport(const LogonAddress &address, const TlsOptions &tls, const TransportTimeouts &timeouts);
    ~HttpWireTransport() override;

    // Nothing travels until the first request; reopening keeps the server session.
    void open(quint16 port, Opened done) override;
    void exchange(const QByteArray &frame, Answered done) override;
    void close() override;
    bool isOpen() const override { return m_open; }

private:
    void onFinished();
    void abortReply();

    LogonAddress m_address;
    TlsOptions m_tls;
    TransportTimeouts m_timeouts;
    QNetworkAccessManager m_manager;
    QUrl m_url;
    QByteArray m_token;
    QNetworkReply *m_reply = nullptr;
    Answered m_answering;
    bool m_open = false;
};
