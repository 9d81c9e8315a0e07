#pragma once

#include <QDateTime>

class Clock;

// When the program tries to reach the school's server again after an error while a teacher
// is signed in online: the first four attempts at least a second apart, then one every
// twenty seconds, until a logon succeeds.
class ReconnectSchedule
{
public:
    static constexpr int kQuickAttempts = 4;
    static constexpr qint64 kQuickPauseMs = 1001;
    static constexpr qint64 kSlowPauseMs = 20000;

    explicit ReconnectSchedule(const Clock &clock) : m_clock(clock) {}

    // Whether an attempt is due now; when it is, the time is remembered and counted.
    bool attemptDue();
    // A logon succeeded: the next loss starts with quick attempts again.
    void connected() { m_attempts = 0; }
    int attempts() const { return m_attempts; }

private:
    const Clock &m_clock;
    int m_attempts = 0;
    QDateTime m_lastAttempt;
};
