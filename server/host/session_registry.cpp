/*
 * Keeps the open sessions by token and refuses new ones past the limit or once endAll has begun.
 * It emits allFinished when stopping and the last host's thread has ended. The open count is a
 * shared atomic that each session's closed callback lowers on its own thread, so a slot frees as
 * soon as the session closes.
 */
#include "server/host/session_registry.h"

#include "server/host/session_host.h"
#include "server/server_log.h"

using namespace Qt::Literals::StringLiterals;

SessionRegistry::SessionRegistry(SessionSettings settings, Limits limits, ServerLog &log, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_limits(limits), m_log(log)
{
}

SessionRegistry::~SessionRegistry()
{
    // Each host rolls its session back and waits for its thread.
    const QList<SessionHost *> sessions = m_sessions.values();
    m_sessions.clear();
    qDeleteAll(sessions);
}

SessionHost *SessionRegistry::open(const QString &origin)
{
    if (m_stopping)
        return nullptr;
    if (count() >= m_limits.maxOpen) {
        m_log.write(u"refused a session for "_s + origin + u": "_s + QString::number(m_limits.maxOpen)
                    + u" sessions are open"_s);
        return nullptr;
    }
    // Counted before the host exists. The callback holds its own share of the counter, so the
    // counter stays valid even if the registry is gone first.
    ++*m_open;
    auto *host = new SessionHost(m_nextAudsid++, m_settings, m_log, m_limits.timeouts,
                                 [open = m_open] { --*open; }, this);
    m_sessions.insert(host->token(), host);
    connect(host, &SessionHost::finished, this, [this, host] {
        m_sessions.remove(host->token());
        host->deleteLater();
        if (m_stopping && m_sessions.isEmpty())
            emit allFinished();
    });
    m_log.write(host->audsid(), u"session opened for "_s + origin);
    return host;
}

SessionHost *SessionRegistry::find(const QString &token) const
{
    SessionHost *host = m_sessions.value(token);
    return host && !host->isEnding() ? host : nullptr;
}

void SessionRegistry::endAll(const QString &reason)
{
    // From here on open refuses, and each finished host checks whether it was the last.
    m_stopping = true;
    if (m_sessions.isEmpty()) {
        emit allFinished();
        return;
    }
    const QList<SessionHost *> sessions = m_sessions.values();
    for (SessionHost *host : sessions)
        host->end(reason);
}
