#pragma once

#include "core/ole_date.h"

#include <atomic>
#include <functional>
#include <optional>

class Clock;

// The time of the school's server as the program sees it: local now − the measured clock
// offset + a tester's shift. It stamps every log line and record. Safe from any thread.
class ServerClock
{
public:
    // The local clock is not owned and must outlive this one.
    explicit ServerClock(const Clock &local) : m_local(local) {}

    // Local clock minus database clock, in days.
    void setClockOffset(double days) { m_clockOffset = days; }
    double clockOffset() const { return m_clockOffset; }
    // A tester's shift of the program's clock, in days.
    void setSimExtraTime(double days) { m_simExtraTime = days; }

    OleDate localNow() const;
    OleDate serverNow() const;

    // Measures the clock offset from the database's clock; does nothing without one
    // (the reader answers nothing when the database session is not connected).
    void measureOffset(const std::function<std::optional<OleDate>()> &readDatabaseClock);

private:
    const Clock &m_local;
    std::atomic<double> m_clockOffset = 0.0;
    std::atomic<double> m_simExtraTime = 0.0;
};
