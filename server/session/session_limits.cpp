/*
 * Counts logged-on sessions overall and per account, and logon attempts per address over a sliding
 * one-minute window. Each method holds the one mutex for its whole run.
 */
#include "server/session/session_limits.h"

SessionLimits::SessionLimits(Settings settings) : m_settings(settings)
{
    m_clock.start();
}

bool SessionLimits::admitLogon(const QString &address)
{
    const QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    // Addresses whose attempts are all older than the window are forgotten.
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        // An attempt exactly kLogonWindowMs old is already dropped. A refused attempt is not
        // recorded, so it does not lengthen the wait.
        while (!it->isEmpty() && it->front() <= now - kLogonWindowMs)
            it->removeFirst();
        it = it->isEmpty() ? m_attempts.erase(it) : std::next(it);
    }
    QList<qint64> &attempts = m_attempts[address];
    if (attempts.size() >= m_settings.logonsPerMinute)
        return false;
    attempts.append(now);
    return true;
}

bool SessionLimits::acquire(const QString &account)
{
    const QMutexLocker lock(&m_mutex);
    int &sessions = m_perAccount[account];
    if (m_loggedOn >= m_settings.maxSessions || sessions >= m_settings.sessionsPerAccount) {
        // operator[] has just added a zero entry for a new account. Removing it means that
        // releasing an account that never acquired finds nothing.
        if (sessions == 0)
            m_perAccount.remove(account);
        return false;
    }
    ++sessions;
    ++m_loggedOn;
    return true;
}

void SessionLimits::release(const QString &account)
{
    const QMutexLocker lock(&m_mutex);
    const auto it = m_perAccount.find(account);
    if (it == m_perAccount.end())
        return;
    --m_loggedOn;
    if (--*it == 0)
        m_perAccount.erase(it);
}
