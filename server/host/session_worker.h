#pragma once

#include "server/session/client_session.h"
#include "wire/wire_frame.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FrameConnection;
class ServerLog;

// The side of a session that lives on the session's own thread: the client session, its
// timers and, for the TCP transport, its connection. Requests are answered here, so that a
// session's blocking database calls hold up nothing else. A session without a request for
// the idle timeout ends, as does one that has not logged on within the logon timeout,
// whatever it sends meanwhile.
class SessionWorker final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMillisecondsPerSecond = 1000;

    struct Timeouts
    {
        int logonSeconds = 15;
        int idleSeconds = 900;
    };
    // A transaction that changed nothing ends this long after the last answer: a burst of
    // reads pays no commit each, and an idle session keeps no locks.
    static constexpr int kTidyDelayMs = 200;

    // closed runs on the session's thread once the session is closed, before its connection is.
    SessionWorker(std::unique_ptr<ClientSession> session, ServerLog &log, Timeouts timeouts,
                  std::function<void()> closed);
    ~SessionWorker() override;

    // The rest runs on the session's thread.
    void start();
    // Takes over an accepted TCP (or TLS) connection: the session answers its frames.
    void adoptConnection(qintptr descriptor, const std::optional<QSslConfiguration> &tls);
    ClientSession::Answer serve(const QByteArray &payload, WireFrame::Format format);
    // The client's address, for transports whose connection is not the session.
    void setPeerAddress(const QString &address);
    // Closes the session (rolling back) and ends the thread.
    void finish(const QString &reason);
    // Before the logon a request frame may be this long at most.
    quint32 maxFrameBytes() const;

    // From any thread: later requests are answered "Session disconnected" unserved.
    void refuseRequests() { m_refusing = true; }

signals:
    // The session is closed; emitted on the session's thread.
    void finished();

private:
    ClientSession::Answer safeAnswer(const QByteArray &payload, WireFrame::Format format);
    // The timers are not restarted by every answer: one that fires early starts again for
    // what is left since the last answer.
    void idleTimeout();
    void tidyTimeout();
    int idleMs() const { return m_timeouts.idleSeconds * kMillisecondsPerSecond; }

    std::unique_ptr<ClientSession> m_session;
    ServerLog &m_log;
    std::function<void()> m_closed;
    Timeouts m_timeouts;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_tidyTimer = nullptr;
    QElapsedTimer m_lastAnswer; // once logged on
    FrameConnection *m_connection = nullptr;
    std::atomic_bool m_refusing = false;
    bool m_loggedOn = false;
    bool m_finished = false;
};
