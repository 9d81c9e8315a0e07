#pragma once

#include <atomic>

// Whether an activity runs in this process: set by the session at start, cleared at stop,
// read by other windows and threads. main.cpp makes the one of the process.
class ActivityRunningFlag
{
public:
    void set(bool running) { m_running.store(running); }
    bool isSet() const { return m_running.load(); }

private:
    std::atomic<bool> m_running = false;
};
