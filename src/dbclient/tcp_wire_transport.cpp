#include "dbclient/tcp_wire_transport.h"

#include "wire/wire_frame.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;

TcpWireTransport::TcpWireTransport(const LogonAddress &address, const TlsOptions &tls,
                                   const TransportTimeouts &timeouts)
    : m_host(address.host), m_proxy(address.proxy), m_tls(tls), m_timeouts(timeouts)
{
    m_tls.enabled = m_tls.enabled || address.tls;
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimeout(); });
}

TcpWireTransport::~TcpWireTransport()
{
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        delete m_socket;
    }
}

QTcpSocket *TcpWireTransport::newSocket()
{
    QTcpSocket *socket = nullptr;
    if (m_tls.enabled) {
        auto *ssl = new QSslSocket;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!m_tls.caFile.isEmpty())
            configuration.setCaCertificates(QSslCertificate::fromPath(m_tls.caFile, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl->setSslConfiguration(configuration);
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this] { finishOpen({}); });
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        QObject::connect(socket, &QTcpSocket::connected, socket, [this] { finishOpen({}); });
    }
    if (m_proxy)
        socket->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, m_proxy->host, m_proxy->port, m_proxy->user,
                                       m_proxy->password));
    else
        socket->setProxy(QNetworkProxy::NoProxy);
    // Each request goes out whole at once: without this a request longer than one
    // segment would wait for the acknowledgement of the one before.
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { onReadyRead(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this] { onEnded(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { onEnded(); });
    return socket;
}

void TcpWireTransport::open(quint16 port, Opened done)
{
    close();
    m_port = port;
    m_opening = std::move(done);
    m_socket = newSocket();
    m_timer.start(m_timeouts.connectMs);
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
        ssl->connectToHostEncrypted(m_host, port);
    else
        m_socket->connectToHost(m_host, port);
}

void TcpWireTransport::exchange(const QByteArray &frame, Answered done)
{
    if (!m_open) {
        done({}, kConnectionLost);
        return;
    }
    m_answering = std::move(done);
    m_buffer.clear();
    m_timer.start(m_timeouts.requestMs);
    m_socket->write(frame);
}

void TcpWireTransport::close()
{
    m_timer.stop();
    m_opening = nullptr;
    m_answering = nullptr;
    m_open = false;
    m_buffer.clear();
    discardSocket();
}

void TcpWireTransport::onReadyRead()
{
    m_buffer += m_socket->readAll();
    if (!m_answering) {
        m_buffer.clear();
        return;
    }
    takeAnswer();
}

void TcpWireTransport::takeAnswer()
{
    WireFrame::TakeResult taken = WireFrame::take(m_buffer);
    if (taken.needMore)
        return;
    if (!taken.payload) {
        m_open = false;
        discardSocket();
        finishExchange({}, kConnectionLost + u' ' + taken.error);
        return;
    }
    finishExchange(*taken.payload, {});
}

void TcpWireTransport::onEnded()
{
    if (!m_socket)
        return;
    if (m_opening) {
        const QString reason = m_socket->errorString();
        discardSocket();
        finishOpen(reason);
        return;
    }
    const bool wasOpen = m_open;
    // An answer may arrive together with the end of the connection.
    if (m_answering) {
        m_buffer += m_socket->readAll();
        takeAnswer();
    }
    m_open = false;
    discardSocket();
    if (m_answering)
        finishExchange({}, kConnectionLost);
    else if (wasOpen)
        reportDropped();
}

void TcpWireTransport::onTimeout()
{
    if (m_opening) {
        discardSocket();
        finishOpen(u"Connect timed out"_s);
        return;
    }
    m_open = false;
    discardSocket();
    finishExchange({}, u"Request timed out. "_s + kConnectionLost);
}

void TcpWireTransport::finishOpen(const QString &error)
{
    m_timer.stop();
    m_open = error.isEmpty();
    if (Opened done = std::exchange(m_opening, nullptr))
        done(error.isEmpty() ? error : u"Cannot connect to %1:%2: %3"_s.arg(m_host).arg(m_port).arg(error));
}

void TcpWireTransport::finishExchange(const QByteArray &payload, const QString &error)
{
    m_timer.stop();
    if (Answered done = std::exchange(m_answering, nullptr))
        done(payload, error);
}

void TcpWireTransport::discardSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect();
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}
