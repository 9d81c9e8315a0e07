#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline constexpr int kWaitTimeoutMs = 10'000;

// Runs the event loop in short slices until condition holds; false when it never did.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
