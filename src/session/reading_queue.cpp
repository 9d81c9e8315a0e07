/*
 * Carries device readings from any thread to the session's thread through a queue with a size cap,
 * guarded by one mutex. A watchdog thread checks the queue's size on a fixed interval and posts a
 * drain event to the session while readings wait. push and take share the lock. The dropped
 * counter is atomic, so push can count an oversized reading before it takes the lock.
 */
#include "session/reading_queue.h"

#include "core/diagnostic_log.h"
#include "session/session_event.h"

#include <QCoreApplication>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

bool ReadingQueue::push(TQ8ReadData reading)
{
    // Oversized text is rejected before the lock is taken, so such a reading never waits on the
    // session's take.
    if (reading.podText.size() > kMaxTextChars || reading.dataText.size() > kMaxTextChars) {
        ++m_dropped;
        return false;
    }
    const std::lock_guard guard(m_lock);
    // After close every push fails, even when there is room left.
    if (m_closed || m_items.size() >= kMaxItems) {
        ++m_dropped;
        return false;
    }
    m_items.push_back(std::move(reading));
    return true;
}

std::vector<TQ8ReadData> ReadingQueue::take(std::size_t maxItems)
{
    const std::lock_guard guard(m_lock);
    const std::size_t count = std::min(maxItems, m_items.size());
    // Moves the first count readings out in their order. A maxItems of 0, or an empty queue, gives
    // an empty vector.
    std::vector<TQ8ReadData> taken(std::make_move_iterator(m_items.begin()),
                                   std::make_move_iterator(m_items.begin() + std::ptrdiff_t(count)));
    m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(count));
    return taken;
}

std::size_t ReadingQueue::size() const
{
    const std::lock_guard guard(m_lock);
    return m_items.size();
}

void ReadingQueue::close()
{
    const std::lock_guard guard(m_lock);
    m_closed = true;
    // Clearing frees whatever was queued, so every later take returns an empty vector.
    m_items.clear();
}

TQ8OnDataThread::TQ8OnDataThread(const ReadingQueue &queue, QObject *target)
    : m_queue(queue), m_target(target), m_thread([this](std::stop_token stop) { run(stop); })
{
}

TQ8OnDataThread::~TQ8OnDataThread()
{
    stop();
}

void TQ8OnDataThread::stop()
{
    m_thread.request_stop();
    m_wake.notify_all();
    // After the join, run no longer reads m_queue or m_target. A second stop, such as the one in
    // the destructor, finds the thread not joinable and skips the join.
    if (m_thread.joinable())
        m_thread.join();
}

void TQ8OnDataThread::run(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    while (!stop.stop_requested()) {
        // The predicate never holds, so the wait ends only when the interval runs out or a stop is
        // requested. m_lock exists only so the condition variable has a lock to wait with.
        m_wake.wait_for(lock, stop, std::chrono::milliseconds(kIntervalMs), [] { return false; });
        if (stop.stop_requested())
            return;
        const std::size_t waiting = m_queue.size();
        if (waiting == 0)
            continue;
        // One line per wake, not per reading: a flood must not flood the log too.
        WriteLog(u"Q8OnDataThread: "_s + QString::number(waiting) + u" readings waiting"_s);
        // Posts on every wake while readings wait, even if the session already has a drain event
        // pending. The session takes them in bounded batches.
        QCoreApplication::postEvent(m_target, new SessionEvent(SessionEvent::ReadingQueued));
    }
}
