#pragma once

#include "server/host/session_worker.h"
#include "server/session/client_session.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

class ServerLog;
class SessionHost;

// The open sessions, by their HTTP token; at most maxOpen at once, whether logged on or not
// yet (the session limits decide how many may log on). Each gets an
// AUDSID unique for the life of the server.
class SessionRegistry final : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maxOpen = 1200; // logged on or not yet
        SessionWorker::Timeouts timeouts;
    };

    SessionRegistry(SessionSettings settings, Limits limits, ServerLog &log, QObject *parent = nullptr);
    ~SessionRegistry() override;

    // A new session, named in the log by where it comes from; nullptr when maxOpen are
    // open or the server stops.
    SessionHost *open(const QString &origin);
    // The session with that token while it takes requests.
    SessionHost *find(const QString &token) const;
    // Sessions not yet closed: a session whose thread is still winding down is not counted.
    int count() const { return *m_open; }

    // Ends every session; allFinished() once all have stopped.
    void endAll(const QString &reason);

signals:
    void allFinished();

private:
    SessionSettings m_settings;
    Limits m_limits;
    ServerLog &m_log;
    QHash<QString, SessionHost *> m_sessions;
    std::shared_ptr<std::atomic_int> m_open = std::make_shared<std::atomic_int>(0);
    quint64 m_nextAudsid = 1;
    bool m_stopping = false;
};
