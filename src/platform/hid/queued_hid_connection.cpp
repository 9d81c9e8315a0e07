/*
 * Hands reports that a backend pushes to one reading thread through a mutex-guarded queue and
 * condition variable. Writes go straight to the backend's writer callback.
 */
#include "platform/hid/queued_hid_connection.h"

#include <chrono>

HidWriteResult QueuedHidConnection::write(const QByteArray &report)
{
    return m_writer(report);
}

HidReadResult QueuedHidConnection::read(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [this] { return !m_pending.empty() || m_failure || m_interrupted; });
    // The interrupt flag is used up by this read, so each interrupt cuts short one wait.
    m_interrupted = false;
    // Queued reports are returned before a failure, so data pushed before fail() still gets
    // through.
    if (!m_pending.empty()) {
        HidReadResult result = std::move(m_pending.front());
        m_pending.pop_front();
        return result;
    }
    if (m_failure)
        return {HidReadResult::Status::Failed, 0, {}, *m_failure};
    return {};
}

void QueuedHidConnection::interrupt()
{
    {
        const std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_wake.notify_all();
}

void QueuedHidConnection::push(quint8 reportId, const QByteArray &data)
{
    {
        const std::lock_guard lock(m_mutex);
        // Reports pushed after a failure are dropped.
        if (m_failure)
            return;
        m_pending.push_back({HidReadResult::Status::Report, reportId, data, {}});
    }
    m_wake.notify_all();
}

void QueuedHidConnection::fail(const HidError &error)
{
    {
        const std::lock_guard lock(m_mutex);
        // Only the first failure is kept; later calls do not replace its error.
        if (!m_failure)
            m_failure = error;
    }
    m_wake.notify_all();
}
