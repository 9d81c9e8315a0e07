#pragma once

#include "core/ole_date.h"

#include <QDateTime>

// The local wall clock, injected so that timing rules are tested without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
