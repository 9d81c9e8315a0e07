#pragma once

#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/server_clock.h"

#include <QString>

// A log of the test's own, installed as the process log for its lifetime: lines go to
// filePath (none when empty), stamped by the given local clock.
class TestLog
{
public:
    explicit TestLog(const QString &filePath = {}, const Clock &local = systemClock())
        : m_clock(local), m_log(filePath, m_clock), m_scope(m_log)
    {
    }

    ServerClock &clock() { return m_clock; }
    DiagnosticLog &log() { return m_log; }

    static const Clock &systemClock()
    {
        static const SystemClock clock;
        return clock;
    }

private:
    ServerClock m_clock;
    DiagnosticLog m_log;
    ProcessLog::Scope m_scope;
};
