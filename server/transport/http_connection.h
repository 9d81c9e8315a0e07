#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

struct HttpRequest;
class QTcpSocket;
class ServerLog;
class SessionHost;
class SessionRegistry;

// An HTTP(S) client connection: each POST carries one request frame and is answered by
// one response frame. Sessions outlive connections: the first answer names the session
// in X-Lectern-Session and later requests send it back. A connection that goes away while
// its request runs ends that session, rolling its transaction back.
class HttpConnection final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QByteArray path;
        int requestTimeoutMs = 30'000; // for a whole request, from its first byte or the last answer
    };

    HttpConnection(QTcpSocket *socket, SessionRegistry &registry, ServerLog &log, Settings settings,
                   QObject *parent = nullptr);

    static void refuseBusy(QTcpSocket &socket);

private:
    void readRequests();
    void serve(const HttpRequest &request);
    void deliver(const QByteArray &frame, const QString &token);
    void refuse(int status, const QString &reason);
    void timedOut();
    void close();
    void disconnected();

    QTcpSocket *m_socket = nullptr;
    SessionRegistry &m_registry;
    ServerLog &m_log;
    Settings m_settings;
    QString m_peer;
    QByteArray m_buffer;
    QTimer m_requestTimer;
    QPointer<SessionHost> m_waitingOn;
    bool m_waiting = false;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_continueSent = false;
    bool m_closing = false;
};
