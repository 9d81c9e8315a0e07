/*
 * Drives the session's own transaction on one connection. It tracks whether a transaction is open,
 * whether it changed anything, the timeout in force and the client's savepoints. Once work could
 * be lost, each statement is wrapped in its own savepoint so that a failure undoes only that
 * statement; otherwise the whole transaction is abandoned. Failures throw LecternError with ORA-
 * text.
 */
#include "server/session/session_transaction.h"

#include "core/lectern_error.h"
#include "server/database/oracle_error.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kBegin = QByteArrayLiteral("BEGIN");
const QByteArray kCommit = QByteArrayLiteral("COMMIT");
const QByteArray kRollback = QByteArrayLiteral("ROLLBACK");
const QByteArray kStatementSavepoint = QByteArrayLiteral("SAVEPOINT lectern_statement");
const QByteArray kReleaseStatement = QByteArrayLiteral("RELEASE SAVEPOINT lectern_statement");
const QByteArray kUndoStatement = QByteArrayLiteral("ROLLBACK TO SAVEPOINT lectern_statement");
// True once the transaction wrote something or locked a row.
const QByteArray kHasChanges = QByteArrayLiteral("SELECT txid_current_if_assigned() IS NOT NULL");

constexpr int kMillisecondsPerSecond = 1000;

// Client savepoint names go into SQL only after this check, upper-cased and quoted.
QString checkedSavepoint(const QString &name)
{
    // Accepts 1 to kMaxSavepointNameLength letters, digits or underscores. Upper-casing makes sp1
    // and SP1 the same savepoint.
    static const QRegularExpression kValid(u"^[A-Za-z0-9_]{1,%1}$"_s.arg(SessionTransaction::kMaxSavepointNameLength));
    if (!kValid.match(name).hasMatch())
        throw LecternError(u"ORA-20999: invalid savepoint name: "_s + name);
    return name.toUpper();
}

// The transaction's own commands: few texts, run again and again.
PgCommand fixed(const QByteArray &sql)
{
    return {sql, {}, true};
}

QByteArray quoted(const QString &savepoint)
{
    // Quoting keeps the upper case that the database would otherwise fold to lower case.
    return '"' + savepoint.toLatin1() + '"';
}

} // namespace

PgResult SessionTransaction::runStatement(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds)
{
    Failure failure;
    if (std::optional<PgResult> result = attempt(sql, params, timeoutSeconds, &failure))
        return std::move(*result);
    // The statement was prepared before one of its tables changed shape: when undoing it
    // lost nothing else, it runs once more, prepared afresh.
    if (failure.undoneAlone && PgConnection::isStalePlan(failure.result.get()) && !m_connection.isBroken()) {
        if (std::optional<PgResult> result = attempt(sql, params, timeoutSeconds, &failure))
            return std::move(*result);
    }
    fail(failure.result.get());
}

std::optional<PgResult> SessionTransaction::attempt(const QByteArray &sql, const QList<PgParam> &params,
                                                    int timeoutSeconds, Failure *failure)
{
    // Until the transaction has changed something, a failing statement may end it whole:
    // there is nothing else to lose, so the statement needs no savepoint of its own.
    const bool guarded = m_changed || !m_savepoints.isEmpty();
    // 30 seconds become 30000 ms; SET LOCAL is sent only when this differs from the timeout
    // already in force.
    const int timeoutMs = timeoutSeconds * kMillisecondsPerSecond;
    QList<PgCommand> commands;
    if (!m_open)
        commands.append(fixed(kBegin));
    const qsizetype savepointAt = commands.size();
    if (guarded)
        commands.append(fixed(kStatementSavepoint));
    if (timeoutMs != m_timeoutMs)
        commands.append(fixed("SET LOCAL statement_timeout = " + QByteArray::number(timeoutMs)));
    const qsizetype statementAt = commands.size();
    commands.append({sql, params, true});
    if (guarded)
        commands.append(fixed(kReleaseStatement));
    // Once changed, a transaction stays changed until it ends.
    if (!m_changed)
        commands.append(fixed(kHasChanges));

    std::vector<PgResult> results = m_connection.run(commands);
    // Only a full set of results ending in success marks the transaction open and records its
    // timeout.
    if (qsizetype(results.size()) == commands.size() && PgConnection::succeeded(results.back().get())) {
        m_open = true;
        m_timeoutMs = timeoutMs;
        if (!m_changed)
            m_changed = QByteArrayView(PQgetvalue(results.back().get(), 0, 0)) == "t";
        return std::move(results[statementAt]);
    }

    // The last result returned is taken as the failing one.
    failure->result = results.empty() ? PgResult() : std::move(results.back());
    // Undoing to the statement's savepoint also undoes its timeout setting.
    const bool undone = guarded && !m_connection.isBroken() && qsizetype(results.size()) > savepointAt + 1
                        && runsCleanly({fixed(kUndoStatement), fixed(kReleaseStatement)});
    // Undoing needs the savepoint to have run and a later command to have been reached. Otherwise,
    // or on a broken connection, the whole transaction is rolled back and its state reset.
    if (!undone)
        abandon();
    // Only an unguarded statement, or one undone to its savepoint, lost nothing else; this is what
    // allows runStatement to retry a stale plan.
    failure->undoneAlone = undone || !guarded;
    return std::nullopt;
}

void SessionTransaction::commit()
{
    if (!m_open)
        return;
    const PgResult result = m_connection.run(fixed(kCommit));
    // State is reset before the result is checked, so a failed COMMIT still leaves no open
    // transaction.
    reset();
    if (!PgConnection::succeeded(result.get()))
        fail(result.get());
}

void SessionTransaction::rollback()
{
    if (!m_open)
        return;
    const PgResult result = m_connection.run(fixed(kRollback));
    reset();
    if (!PgConnection::succeeded(result.get()))
        fail(result.get());
}

void SessionTransaction::savepoint(const QString &name)
{
    const QString savepoint = checkedSavepoint(name);
    QList<PgCommand> commands;
    if (!m_open)
        commands.append(fixed(kBegin));
    commands.append({"SAVEPOINT " + quoted(savepoint), {}});
    std::vector<PgResult> results = m_connection.run(commands);
    // A failed SAVEPOINT aborts the database transaction, so it is rolled back whole before
    // throwing.
    if (qsizetype(results.size()) != commands.size() || !PgConnection::succeeded(results.back().get())) {
        const PgResult failure = results.empty() ? PgResult() : std::move(results.back());
        abandon();
        fail(failure.get());
    }
    m_open = true;
    // Savepoints are kept in order and a name may appear more than once; rollbackTo uses the
    // latest.
    m_savepoints.append(savepoint);
}

void SessionTransaction::rollbackTo(const QString &name)
{
    const QString savepoint = checkedSavepoint(name);
    const qsizetype index = m_savepoints.lastIndexOf(savepoint);
    if (index < 0) {
        throw LecternError(u"ORA-01086: savepoint '"_s + savepoint
                           + u"' never established in this session or is invalid"_s);
    }
    const PgResult result = m_connection.run(PgCommand{"ROLLBACK TO SAVEPOINT " + quoted(savepoint), {}});
    if (!PgConnection::succeeded(result.get())) {
        abandon();
        fail(result.get());
    }
    // Later savepoints are dropped and the target stays: rolling back to B in [A, B, C] leaves [A,
    // B].
    m_savepoints.resize(index + 1);
    m_timeoutMs = 0; // a timeout set after the savepoint is undone with it
}

void SessionTransaction::endIfUnchanged()
{
    // A transaction that changed nothing and holds no client savepoints is committed and
    // forgotten.
    if (m_open && !m_changed && m_savepoints.isEmpty()) {
        m_connection.run(fixed(kCommit));
        reset();
    }
}

bool SessionTransaction::runsCleanly(const QList<PgCommand> &commands)
{
    const std::vector<PgResult> results = m_connection.run(commands);
    return qsizetype(results.size()) == commands.size() && PgConnection::succeeded(results.back().get());
}

void SessionTransaction::reset()
{
    m_open = false;
    m_changed = false;
    m_timeoutMs = 0;
    m_savepoints.clear();
}

void SessionTransaction::abandon()
{
    // No ROLLBACK is sent on a broken connection; the local state is reset either way.
    if (!m_connection.isBroken())
        m_connection.run(fixed(kRollback));
    reset();
}

void SessionTransaction::fail(const PGresult *result)
{
    throw LecternError(OracleError::fromResult(result));
}
