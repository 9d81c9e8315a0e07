/*
 * Queues calls from any thread under a mutex and runs them in order on the inbox's thread, in
 * runTurn. m_turnScheduled lets at most one queued runTurn be pending at a time. Each turn runs
 * calls until a limit is reached and schedules another turn if calls remain. Only finding the
 * queue empty clears the flag.
 */
#include "core/bounded_inbox.h"

#include <QElapsedTimer>

BoundedInbox::BoundedInbox(QObject *parent) : QObject(parent) {}

void BoundedInbox::post(Call call)
{
    const QMutexLocker lock(&m_mutex);
    m_calls.push_back(std::move(call));
    // A turn already pending will reach this call, so each post does not add its own event.
    if (m_turnScheduled)
        return;
    m_turnScheduled = true;
    QMetaObject::invokeMethod(this, &BoundedInbox::runTurn, Qt::QueuedConnection);
}

qsizetype BoundedInbox::size() const
{
    const QMutexLocker lock(&m_mutex);
    return qsizetype(m_calls.size());
}

void BoundedInbox::runTurn()
{
    QElapsedTimer spent;
    spent.start();
    // Time is checked before each call, so one slow call can run past the budget; a turn that
    // reaches 10 ms after 3 calls stops there.
    for (int count = 0; count < kMaxCallsPerTurn && spent.elapsed() < kTurnBudgetMs; ++count) {
        Call call;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_calls.empty()) {
                m_turnScheduled = false;
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        // The call runs outside the lock, so it may post further calls without deadlocking on the
        // mutex.
        call();
    }
    // Posted now, the rest runs in a later turn of the event loop, after the timers and
    // events that wait.
    QMetaObject::invokeMethod(this, &BoundedInbox::runTurn, Qt::QueuedConnection);
}
