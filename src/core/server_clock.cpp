/*
 * Derives server time in days from the local clock, as local minus offset plus the tester's shift;
 * measureOffset changes the offset only when a database time comes back.
 */
#include "core/server_clock.h"

#include "core/clock.h"

OleDate ServerClock::localNow() const
{
    return OleDate::fromDateTime(m_local.now());
}

OleDate ServerClock::serverNow() const
{
    return {localNow().days - m_clockOffset + m_simExtraTime};
}

void ServerClock::measureOffset(const std::function<std::optional<OleDate>()> &readDatabaseClock)
{
    const std::optional<OleDate> databaseNow = readDatabaseClock ? readDatabaseClock() : std::nullopt;
    if (databaseNow)
        m_clockOffset = localNow().days - databaseNow->days;
}
