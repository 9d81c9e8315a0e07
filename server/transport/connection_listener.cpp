/*
 * Builds the socket for a descriptor accepted by ConnectionListener, on whichever thread calls
 * makeSocket. For TLS it also sends certificate and handshake errors to the server log before
 * starting the server handshake.
 */
#include "server/transport/connection_listener.h"

#include "server/server_log.h"

#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;

QTcpSocket *ConnectionListener::makeSocket(qintptr descriptor, const std::optional<QSslConfiguration> &tls,
                                           ServerLog &log, QObject *parent)
{
    QTcpSocket *socket = tls ? new QSslSocket(parent) : new QTcpSocket(parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    // Nagle is turned off so that small answer frames leave at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto *secure = qobject_cast<QSslSocket *>(socket);
    if (!secure)
        return socket;

    secure->setSslConfiguration(*tls);
    // The peer is read once now, while the socket is connected, for use in later log lines.
    const QString peer = secure->peerAddress().toString() + u':' + QString::number(secure->peerPort());
    // The lambdas hold log by reference, so the ServerLog must outlive the socket. sslErrors are
    // only logged, not ignored, so Qt ends such a handshake.
    QObject::connect(secure, &QSslSocket::sslErrors, secure, [&log, peer](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            log.write(u"TLS with "_s + peer + u": "_s + error.errorString());
    });
    QObject::connect(secure, &QAbstractSocket::errorOccurred, secure,
                     [&log, secure, peer](QAbstractSocket::SocketError error) {
                         // Once encrypted, and for a peer that simply hangs up, errors are not
                         // logged here.
                         if (!secure->isEncrypted() && error != QAbstractSocket::RemoteHostClosedError)
                             log.write(u"TLS handshake with "_s + peer + u" failed: "_s + secure->errorString());
                     });
    secure->startServerEncryption();
    return socket;
}
