#pragma once

#include <QMutex>
#include <QObject>

#include <deque>
#include <functional>

// Calls handed over from any thread and run on the thread of the inbox, in the order they
// came, at most kMaxCallsPerTurn or kTurnBudgetMs in one turn of that thread's event loop:
// a flood of requests leaves timers and painting their turns in between.
class BoundedInbox final : public QObject
{
public:
    using Call = std::function<void()>;

    static constexpr int kMaxCallsPerTurn = 32;
    static constexpr int kTurnBudgetMs = 10;

    explicit BoundedInbox(QObject *parent = nullptr);

    // Any thread.
    void post(Call call);
    // Calls not yet run; any thread.
    qsizetype size() const;

private:
    void runTurn();

    mutable QMutex m_mutex;
    std::deque<Call> m_calls;
    bool m_turnScheduled = false;
};
