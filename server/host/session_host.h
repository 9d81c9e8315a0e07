#pragma once

#include "server/host/session_thread.h"
#include "server/host/session_worker.h"
#include "server/session/client_session.h"
#include "wire/wire_frame.h"

#include <QHash>
#include <QObject>
#include <QSslConfiguration>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class PgCancelSlot;
class ServerLog;

// One client session as the main thread sees it: the thread the session runs on, and the
// way in for transports whose connections are not the session (HTTP). Its requests are
// answered in order; replies come back on the main thread.
class SessionHost final : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const QByteArray &frame)>;

    // closed runs on the session's thread once the session is closed.
    SessionHost(quint64 audsid, SessionSettings settings, ServerLog &log, SessionWorker::Timeouts timeouts,
                std::function<void()> closed, QObject *parent = nullptr);
    ~SessionHost() override;

    quint64 audsid() const { return m_audsid; }
    // The HTTP transport's name for the session: random, not guessable.
    const QString &token() const { return m_token; }
    bool isEnding() const { return m_ending; }
    // Set on the session's thread once its logon has been accepted.
    bool isLoggedOn() const { return m_loggedOn; }

    // Hands an accepted TCP (or TLS) connection to the session's thread.
    void adoptConnection(qintptr descriptor, const std::optional<QSslConfiguration> &tls);
    // The client's address, for transports whose connection is not the session (HTTP).
    void setPeerAddress(const QString &address);
    // Queues one request frame's payload; reply receives the answer frame.
    void submit(const QByteArray &payload, WireFrame::Format format, Reply reply);
    // Cancels a running statement, rolls back and disconnects; finished() follows.
    void end(const QString &reason);

signals:
    // The session's thread has stopped.
    void finished();

private:
    void deliver(quint64 request, const QByteArray &frame);
    void workerFinished();

    quint64 m_audsid = 0;
    QString m_token;
    std::shared_ptr<PgCancelSlot> m_cancelSlot;
    SessionThread m_thread;
    SessionWorker *m_worker = nullptr; // lives on m_thread; deleted once that has stopped
    QHash<quint64, Reply> m_waiting; // replies of submitted requests, by request number
    quint64 m_lastRequest = 0;
    // Set on the session's thread too, before an answer that ends the session is delivered,
    // so that no later request finds the session.
    std::atomic_bool m_ending = false;
    std::atomic_bool m_loggedOn = false;
};
