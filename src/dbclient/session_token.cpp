#include "dbclient/session_token.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace Qt::Literals::StringLiterals;

bool SessionToken::acquire(int timeoutMs)
{
    return tryTake(timeoutMs);
}

void SessionToken::acquireOnMainThread()
{
    if (!onMainThread())
        throw LecternError(u"TWaitMutex.MainThreadAcquire called from a thread which is NOT the main thread"_s);
    while (!tryTake(kMainThreadPollMs))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SessionToken::release()
{
    QMutexLocker lock(&m_mutex);
    if (m_holder != QThread::currentThreadId() || m_depth == 0) {
        WriteLog(u"The database session token was released by a thread that does not hold it"_s);
        return;
    }
    if (--m_depth == 0) {
        m_holder = nullptr;
        m_freed.wakeAll();
    }
}

bool SessionToken::heldByCurrentThread() const
{
    QMutexLocker lock(&m_mutex);
    return m_holder == QThread::currentThreadId();
}

bool SessionToken::onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

bool SessionToken::tryTake(int timeoutMs)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    QMutexLocker lock(&m_mutex);
    while (m_holder != nullptr && m_holder != self) {
        if (!m_freed.wait(&m_mutex, deadline) && m_holder != nullptr && m_holder != self)
            return false;
    }
    m_holder = self;
    ++m_depth;
    return true;
}
