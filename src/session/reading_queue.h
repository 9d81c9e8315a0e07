#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// One reading as a device reported it, waiting for the user-interface thread.
struct TQ8ReadData
{
    bool fromReceiver = false; // else the network service
    QString podText;
    QString dataText;
    quint8 retryByte = 0; // the receiver's retry count of the press (eighth raw report byte)
};

// The session's readings in arrival order. Devices append from any thread; the session
// takes them on its own thread. A reading beyond the caps is dropped and counted, so that
// a flood of network input costs memory only up to the caps.
class ReadingQueue
{
public:
    static constexpr std::size_t kMaxItems = 100'000;
    static constexpr qsizetype kMaxTextChars = 16 * 1024;

    // False when the reading was dropped (closed queue, caps).
    bool push(TQ8ReadData reading);
    // At most maxItems from the front, in order.
    std::vector<TQ8ReadData> take(std::size_t maxItems);
    std::size_t size() const;
    // Every later push is dropped.
    void close();
    quint64 dropped() const { return m_dropped.load(); }

private:
    mutable std::mutex m_lock;
    std::deque<TQ8ReadData> m_items;
    bool m_closed = false;
    std::atomic<quint64> m_dropped = 0;
};

// Looks at the queue every half second and, while readings wait, posts one drain request
// to the session, so that a lost request never strands a reading. Stopped and joined by
// its destructor.
class TQ8OnDataThread
{
public:
    static constexpr int kIntervalMs = 500;

    // The queue and target must outlive the thread; target receives SessionEvent::ReadingQueued.
    TQ8OnDataThread(const ReadingQueue &queue, QObject *target);
    ~TQ8OnDataThread();
    TQ8OnDataThread(const TQ8OnDataThread &) = delete;
    TQ8OnDataThread &operator=(const TQ8OnDataThread &) = delete;

    void stop();

private:
    void run(std::stop_token stop);

    const ReadingQueue &m_queue;
    QObject *const m_target; // outlives the thread: its owner stops the thread first
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::jthread m_thread; // last: joined before the members it uses go
};
