/*
 * Counts keep-alive ticks since the last request and flags each sending one.
 */
#include "dbclient/keep_alive_schedule.h"

void KeepAliveSchedule::requestDone()
{
    m_ticks = 0;
}

bool KeepAliveSchedule::tick()
{
    ++m_ticks;
    return m_timing.ticksPerSend > 0 && m_ticks % m_timing.ticksPerSend == 0;
}
