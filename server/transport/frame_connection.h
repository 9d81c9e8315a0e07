#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;
class ServerLog;
class SessionWorker;

// A TCP (or TLS) client connection, which is its session: request frames back to back,
// each answered in turn on the session's thread. A frame that cannot be read is answered
// with an error and ends the session; a connection that goes away ends it too, rolling its
// transaction back. Without a session (the server is full) the first frame is refused.
class FrameConnection final : public QObject
{
    Q_OBJECT

public:
    // What the socket may buffer while a request is being answered.
    static constexpr qint64 kSocketBufferBytes = 1024 * 1024;
    // A refused connection gets this long to send its first frame.
    static constexpr int kRefusedGraceMs = 10'000;
    static constexpr int kFlushTimeoutMs = 5'000;

    FrameConnection(QTcpSocket *socket, SessionWorker *session, ServerLog &log, QObject *parent = nullptr);

private:
    void readFrames();
    // False (and the connection refused) when the frame in front is longer than allowed.
    bool admitsFrame();
    void refuse(const QString &error);
    // Writes what is pending, then closes; the thread may stop right after.
    void flushAndClose();
    void disconnected();

    QTcpSocket *m_socket = nullptr;
    SessionWorker *m_session = nullptr;
    ServerLog &m_log;
    QString m_peer;
    QByteArray m_buffer;
    QTimer m_refusedTimer;
    bool m_closing = false;
};
