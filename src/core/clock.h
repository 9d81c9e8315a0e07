#pragma once

#include "core/ole_date.h"

#include <QDateTime>

// The local wall clock, injected so that timing rules are tested without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // now() in milliseconds since the epoch, which a clock may tell without the local time.
    virtual qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    // Without TZ the C library looks at the system's zone file again at every local time it
    // computes (a record per answer read from a data file); naming the file in TZ once lets
    // it keep the zone. Programs call this first; a zone changed while they run shows after
    // a restart.
    static void keepLocalTimeZone()
    {
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", ":/etc/localtime");
    }
};
