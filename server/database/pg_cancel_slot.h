#pragma once

#include <QMutex>

#include <libpq-fe.h>

#include <memory>

// Lets the thread that owns the sockets interrupt the statement a session's worker is
// waiting on, when the client goes away or the server stops.
class PgCancelSlot
{
public:
    void set(std::shared_ptr<PGcancel> canceller);
    void clear() { set({}); }
    // Asks the database to cancel whatever the connection runs now; nothing without one.
    void cancel();

private:
    QMutex m_mutex;
    std::shared_ptr<PGcancel> m_canceller;
};
