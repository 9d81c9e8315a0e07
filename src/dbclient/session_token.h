#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <QThread>

// Exclusive use of the database session by one thread at a time. The holder may take it
// again; it is free when every take is given back.
class SessionToken
{
public:
    static constexpr int kWaitForever = -1;

    // False when another thread still holds it after timeoutMs.
    bool acquire(int timeoutMs);
    // For the user-interface thread only: waits as long as it takes and keeps handling
    // the thread's events meanwhile, so that a holder waiting for the window gets served.
    void acquireOnMainThread();
    void release();

    bool heldByCurrentThread() const;
    static bool onMainThread();

private:
    static constexpr int kMainThreadPollMs = 10;

    bool tryTake(int timeoutMs);

    mutable QMutex m_mutex;
    QWaitCondition m_freed;
    Qt::HANDLE m_holder = nullptr;
    int m_depth = 0;
};
