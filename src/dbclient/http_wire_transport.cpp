/*
 * Sends each frame as one HTTP POST to the URL chosen in open, carrying the session token the
 * server returned in earlier replies. open makes no network call; a later reply with no HTTP
 * status is what marks the transport closed. One reply is outstanding at a time, and its finished
 * handler unframes the body and hands the payload or error to the stored callback.
 */
#include "dbclient/http_wire_transport.h"

#include "wire/wire_frame.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

using namespace Qt::Literals::StringLiterals;

HttpWireTransport::HttpWireTransport(const LogonAddress &address, const TlsOptions &tls,
                                     const TransportTimeouts &timeouts)
    : m_address(address), m_tls(tls), m_timeouts(timeouts)
{
    if (address.proxy)
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, address.proxy->host, address.proxy->port,
                                         address.proxy->user, address.proxy->password));
    else
        m_manager.setProxy(QNetworkProxy::NoProxy);
}

HttpWireTransport::~HttpWireTransport()
{
    abortReply();
}

void HttpWireTransport::open(quint16 port, Opened done)
{
    m_url = m_address.httpUrl(port);
    m_open = true;
    // Opening only builds the URL and reports success at once, so connection errors first appear
    // at the next exchange.
    done({});
}

void HttpWireTransport::exchange(const QByteArray &frame, Answered done)
{
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
    // The token from the latest reply that carried one is sent on every request until close clears
    // it.
    if (!m_token.isEmpty())
        request.setRawHeader(kSessionHeader, m_token);
    request.setTransferTimeout(m_timeouts.requestMs);
    // A CA file replaces the default CA list, and only for HTTPS; without one the default
    // configuration applies.
    if (m_address.transport == LogonAddress::Transport::Https && !m_tls.caFile.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(QSslCertificate::fromPath(m_tls.caFile, QSsl::Pem));
        request.setSslConfiguration(configuration);
    }
    m_answering = std::move(done);
    m_reply = m_manager.post(request, frame);
    QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { onFinished(); });
}

void HttpWireTransport::close()
{
    abortReply();
    m_answering = nullptr;
    m_open = false;
    m_token.clear();
}

void HttpWireTransport::onFinished()
{
    // The reply is taken out first so that abortReply and the next exchange no longer see it;
    // deleteLater keeps it readable for the rest of this handler.
    QNetworkReply *reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    if (const QByteArray token = reply->rawHeader(kSessionHeader); !token.isEmpty())
        m_token = token;

    QString error;
    QByteArray payload;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived, as with a refused connection or a time-out; the error
    // starts with kConnectionLost, so TDoaRemoteConnect::fail marks the session disconnected.
    if (status == 0) {
        m_open = false;
        error = kConnectionLost + u' ' + reply->errorString();
    } else if (status != 200) {
        error = u"HTTP %1 %2"_s.arg(status).arg(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        QByteArray body = reply->readAll();
        WireFrame::TakeResult taken = WireFrame::take(body);
        if (taken.payload)
            payload = *taken.payload;
        else
            error = u"Malformed answer: "_s + (taken.needMore ? u"the frame is cut short"_s : taken.error);
    }
    // The callback is cleared before it runs, so each exchange is answered at most once.
    if (Answered done = std::exchange(m_answering, nullptr))
        done(payload, error);
}

void HttpWireTransport::abortReply()
{
    if (!m_reply)
        return;
    // Disconnecting first keeps the finished signal from the abort from reaching onFinished.
    m_reply->disconnect();
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}
