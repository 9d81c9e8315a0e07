#pragma once

#include "server/database/pg_connection.h"

#include <QStringList>

#include <optional>

// The session's transaction on its connection: opened by the first statement or savepoint,
// ended by commit or rollback. A failing statement undoes only itself: once the transaction
// holds changes or savepoints of the client, every statement runs behind a savepoint of its
// own; before that, a failure ends the transaction, which loses nothing else. Failures
// throw LecternError with the Oracle-form text.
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
    struct Failure
    {
        PgResult result;
        bool undoneAlone = false; // nothing else of the transaction was lost with the statement
    };

    // Runs the statement once; nothing and the failure when it failed and has been undone.
    std::optional<PgResult> attempt(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds,
                                    Failure *failure);
    bool runsCleanly(const QList<PgCommand> &commands);
    void reset();
    // After a failure that leaves the transaction unusable: everything is undone.
    void abandon();
    [[noreturn]] void fail(const PGresult *result);

    PgConnection &m_connection;
    bool m_open = false;
    bool m_changed = false;
    int m_timeoutMs = 0; // the statement time-out set in this transaction; 0 before any
    QStringList m_savepoints; // the client's, oldest first
};
