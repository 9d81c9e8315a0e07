/*
 * Serialises all use of one connection behind a mutex. The connection is opened on first use and
 * replaced once broken. The call answers false, with the error, when it cannot connect.
 */
#include "server/database/shared_connection.h"

bool SharedConnection::use(const std::function<void(PgConnection &)> &work, QString *error)
{
    const QMutexLocker lock(&m_mutex);
    if (m_connection && m_connection->isBroken())
        m_connection.reset();
    if (!m_connection)
        m_connection = PgConnection::open(m_conninfo, error);
    if (!m_connection)
        return false;
    work(*m_connection);
    return true;
}
