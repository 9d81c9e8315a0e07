#pragma once

#include <QString>

// The state of a class session as the window shows it and the intake reads it.
enum class RunKind {
    Interactive = 0, // one question per screen ("随堂互动")
    Test = 1,        // every question at once ("随堂测试")
    MultiPerScreen = 2,
    Presentation = 3, // slides with embedded questions
};

enum class SessionView {
    StartPage = 0,
    TestOverview = 1,
    Question = 2,
    RollCall = 3,
    FullContent = 4,
};

enum class RunState {
    Stopped = 0,
    Running = 1,
    Paused = 2,
};

// What the session's timer does on its next tick.
enum class PendingAction {
    None,
    PreRun, // right after creation: go to the start page
    CurrentQuestion,
    CheckIn, // enter roll call
};

namespace SessionLimits {
// QuestionLimit of a question without a time limit.
inline constexpr int kNoLimit = 9999999;
} // namespace SessionLimits
