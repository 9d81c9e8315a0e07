/*
 * Lets an attempt through by the time since the last one, the fifth onward needing over 20
 * seconds; the first attempt is always due.
 */
#include "app/reconnect_schedule.h"

#include "core/clock.h"

bool ReconnectSchedule::attemptDue()
{
    const QDateTime now = m_clock.now();
    const qint64 sinceLast = m_lastAttempt.isValid() ? m_lastAttempt.msecsTo(now) : kSlowPauseMs + 1;
    const bool due = m_attempts < kQuickAttempts ? sinceLast >= kQuickPauseMs : sinceLast > kSlowPauseMs;
    if (due) {
        m_lastAttempt = now;
        ++m_attempts;
    }
    return due;
}
