#pragma once

#include "server/database/pg_connection.h"
#include "server/session/session_identity.h"

#include <memory>

class SharedConnection;

// Runs a statement in a transaction of its own on the server's shared connection, bound to
// the session's account as the session's own connection is: it commits at once or fails
// alone, and leaves the session's transaction as it was.
class OwnTransaction
{
public:
    OwnTransaction(std::shared_ptr<SharedConnection> connection, QString role, SessionIdentity identity);

    // Throws LecternError with the Oracle-form text when the statement fails or cannot commit.
    PgResult run(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds);

private:
    std::shared_ptr<SharedConnection> m_connection;
    QString m_role;
    SessionIdentity m_identity;
};
