#pragma once

#include "server/database/pg_connection.h"

#include <QStringList>

// The session's transaction on its connection: opened by the first statement or savepoint,
// ended by commit or rollback. Every statement runs behind a savepoint of its own, so that
// a failing statement undoes only itself. Failures throw LecternError with the
// Oracle-form text.
class SessionTransaction
{
public:
    static constexpr int kMaxSavepointNameLength = 63;

    explicit SessionTransaction(PgConnection &connection) : m_connection(connection) {}

    PgResult runStatement(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds);
    void commit();
    void rollback();
    // Names are letters, digits and underscores, compared without regard to case.
    void savepoint(const QString &name);
    void rollbackTo(const QString &name);

    // Uncommitted changes or row locks, as [SESSION_IS_INTRANS] reports them.
    bool hasChanges() const { return m_open && m_changed; }
    // Ends a transaction that changed nothing and holds no savepoint of the client, so
    // that an idle session keeps no locks.
    void endIfUnchanged();

private:
    bool runsCleanly(const QList<PgCommand> &commands);
    void reset();
    // After a failure that leaves the transaction unusable: everything is undone.
    void abandon();
    [[noreturn]] void fail(const PGresult *result);

    PgConnection &m_connection;
    bool m_open = false;
    bool m_changed = false;
    QStringList m_savepoints; // the client's, oldest first
};
