/*
 * Serves one fixed HTTP body on a loopback port through the calling thread's event loop and
 * records the first line of each request in requestLines.
 */
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

// Serves one fixed body to every GET on a loopback port and remembers the request lines.
class ListServer
{
public:
    explicit ListServer(QByteArray body) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }

    QString url(const QString &path) const
    {
        // The path is appended verbatim, so it should begin with '/'.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QList<QByteArray> requestLines;

private:
    void serve(QTcpSocket *socket)
    {
        // Peeking keeps a partial request buffered until the blank line ending the headers
        // arrives; a request body is not waited for.
        const QByteArray request = socket->peek(socket->bytesAvailable());
        if (!request.contains("\r\n\r\n"))
            return;
        socket->readAll();
        requestLines.append(request.left(request.indexOf("\r\n")));
        // Each connection is answered once and then closed.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                      "\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
};
