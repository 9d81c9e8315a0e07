#pragma once

#include <QMutex>

#include <functional>

class TQ8ExamAnswer;

// The hook that the class session installs around database saves of answers: asked with
// before = true just before an answer is written (false skips that answer) and told with
// before = false afterwards, also when the save failed. The program's main makes the one
// of the process and the answer lists hand it to their saves. Asked and told on the thread
// that saves; the session installs and removes the callback on the user-interface thread
// while no save runs.
class AnswerSaveHook
{
public:
    using Callback = std::function<bool(TQ8ExamAnswer &answer, bool before)>;

    AnswerSaveHook() = default;
    AnswerSaveHook(const AnswerSaveHook &) = delete;
    AnswerSaveHook &operator=(const AnswerSaveHook &) = delete;

    void install(Callback callback);
    void remove();
    // True when no callback is installed.
    bool before(TQ8ExamAnswer &answer) const;
    void after(TQ8ExamAnswer &answer) const;

private:
    // A copy, so that the callback runs without the lock held.
    Callback current() const;

    mutable QMutex m_mutex;
    Callback m_callback;
};
