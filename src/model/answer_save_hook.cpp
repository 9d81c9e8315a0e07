#include "model/answer_save_hook.h"

#include <QMutex>
#include <QMutexLocker>

namespace AnswerSaveHook {

namespace {

QMutex &mutex()
{
    static QMutex m;
    return m;
}

Callback &installed()
{
    static Callback callback;
    return callback;
}

// A copy, so that the hook runs without the lock held.
Callback current()
{
    QMutexLocker lock(&mutex());
    return installed();
}

} // namespace

void install(Callback callback)
{
    QMutexLocker lock(&mutex());
    installed() = std::move(callback);
}

void remove()
{
    install({});
}

bool before(TQ8ExamAnswer &answer)
{
    const Callback callback = current();
    return !callback || callback(answer, true);
}

void after(TQ8ExamAnswer &answer)
{
    if (const Callback callback = current())
        callback(answer, false);
}

} // namespace AnswerSaveHook
