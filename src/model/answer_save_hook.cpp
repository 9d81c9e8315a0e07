/*
 * Keeps one callback behind a mutex; before and after copy it under the lock, then call it without
 * the lock.
 */
#include "model/answer_save_hook.h"

#include <QMutexLocker>

void AnswerSaveHook::install(Callback callback)
{
    QMutexLocker lock(&m_mutex);
    m_callback = std::move(callback);
}

void AnswerSaveHook::remove()
{
    // remove installs an empty function, the same state as a newly made hook.
    install({});
}

AnswerSaveHook::Callback AnswerSaveHook::current() const
{
    QMutexLocker lock(&m_mutex);
    return m_callback;
}

bool AnswerSaveHook::before(TQ8ExamAnswer &answer) const
{
    const Callback callback = current();
    return !callback || callback(answer, true);
}

void AnswerSaveHook::after(TQ8ExamAnswer &answer) const
{
    if (const Callback callback = current())
        callback(answer, false);
}
