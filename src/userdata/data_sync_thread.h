#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// What the synchronisation thread does in a round; the data sync answers it.
class SyncRounds
{
public:
    virtual ~SyncRounds() = default;
    virtual bool signedIn() const = 0;
    virtual bool connected() const = 0;
    // Logs the synchronisation's session on; false when the session was busy. Throws the
    // logon's error.
    virtual bool logOn() = 0;
    // One round's saves; answers the answers written, or nothing when nothing was written.
    // Ends early (with nothing) when stop is requested.
    virtual std::optional<int> step(std::stop_token stop) = 0;
    virtual void flushClientLog() = 0;
};

// The background thread that saves the running activity and looks for offline data that
// has not been uploaded, every 90 s or at once when asked. Every wait ends when the thread
// is asked to stop. After a failed logon later rounds try again.
class TQ8DataSyncThread
{
public:
    struct Timing
    {
        int roundWaitMs = 180 * 500;
        int signedOutSleepMs = 6000;
    };
    // Diagnostic lines of the round are written on the first round and every 300th.
    static constexpr int kDiagnosticRounds = 300;

    TQ8DataSyncThread(SyncRounds &rounds, Timing timing);
    // Stops and waits.
    ~TQ8DataSyncThread();
    TQ8DataSyncThread(const TQ8DataSyncThread &) = delete;
    TQ8DataSyncThread &operator=(const TQ8DataSyncThread &) = delete;

    // Ends the current wait at once.
    void RequestSync();
    void Stop();
    int roundCount() const { return m_roundCount; }

private:
    void run(std::stop_token stop);
    void round(std::stop_token stop, bool diagnostics);
    // False when stop was requested.
    bool wait(std::stop_token stop, int timeoutMs, bool endOnRequest);

    SyncRounds &m_work;
    const Timing m_timing;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false; // guarded by m_mutex
    bool m_uploadedLastRound = false;
    std::atomic<int> m_roundCount = 0; // rounds run, for tests
    std::jthread m_thread; // last: started when everything else is ready
};
