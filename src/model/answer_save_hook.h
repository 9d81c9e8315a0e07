#pragma once

#include <functional>

class TQ8ExamAnswer;

// The process-wide hook that the class session installs around database saves of answers:
// asked with before = true just before an answer is written (false skips that answer) and
// told with before = false afterwards, also when the save failed. Used on the thread that
// saves; the session installs and removes it on the user-interface thread while no save runs.
namespace AnswerSaveHook {

using Callback = std::function<bool(TQ8ExamAnswer &answer, bool before)>;

void install(Callback callback);
void remove();
// True when no hook is installed.
bool before(TQ8ExamAnswer &answer);
void after(TQ8ExamAnswer &answer);

} // namespace AnswerSaveHook
