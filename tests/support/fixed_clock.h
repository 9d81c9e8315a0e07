#pragma once

#include "core/clock.h"

#include <QDateTime>

// A clock that stands still at the time it is given.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};
