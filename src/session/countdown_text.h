#pragma once

#include "session/session_state.h"

#include <QString>
#include <QtGlobal>

// What the countdown label in the session window's corner says.
struct CountdownInput
{
    SessionView view = SessionView::StartPage;
    RunState runState = RunState::Stopped;
    int elapsed = 0;
    int limit = SessionLimits::kNoLimit;
    bool readOnly = false;
    bool answerShown = false;
    quint8 questionType = 0;
};

struct CountdownText
{
    QString text;
    bool red = false;
};

// "hh:mm:ss" from an hour, "mm:ss" from a minute, else the seconds and "秒".
QString CountdownTime(int seconds);
CountdownText CountdownTextOf(const CountdownInput &input);
