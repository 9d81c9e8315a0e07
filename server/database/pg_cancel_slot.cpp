/*
 * cancel copies the canceller under the mutex and calls PQcancel outside it, so set and clear do
 * not wait for the cancel request while it runs.
 */
#include "server/database/pg_cancel_slot.h"

void PgCancelSlot::set(std::shared_ptr<PGcancel> canceller)
{
    const QMutexLocker lock(&m_mutex);
    m_canceller = std::move(canceller);
}

void PgCancelSlot::cancel()
{
    std::shared_ptr<PGcancel> canceller;
    {
        const QMutexLocker lock(&m_mutex);
        canceller = m_canceller;
    }
    if (!canceller)
        return;
    char error[256];
    PQcancel(canceller.get(), error, int(sizeof error));
}
