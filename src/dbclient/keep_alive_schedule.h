#pragma once

// When the connection sends its keep-alive command: the first tick comes a while after
// the last request, later ticks more often, and only every few ticks sends.
struct KeepAliveTiming
{
    static constexpr int kFirstTickMs = 60'000;
    static constexpr int kTickMs = 30'000;
    static constexpr int kTicksPerSend = 8;

    int firstTickMs = kFirstTickMs;
    int tickMs = kTickMs;
    int ticksPerSend = kTicksPerSend;
};

class KeepAliveSchedule
{
public:
    explicit KeepAliveSchedule(const KeepAliveTiming &timing = {}) : m_timing(timing) {}

    // A request went through: counting starts again with the first tick.
    void requestDone();
    // Counts a tick; true when this one sends the command.
    bool tick();
    int nextIntervalMs() const { return m_ticks == 0 ? m_timing.firstTickMs : m_timing.tickMs; }

private:
    KeepAliveTiming m_timing;
    int m_ticks = 0;
};
