#include "server/session/session_transaction.h"

#include "platform/lectern_error.h"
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
    static const QRegularExpression kValid(u"^[A-Za-z0-9_]{1,%1}$"_s.arg(SessionTransaction::kMaxSavepointNameLength));
    if (!kValid.match(name).hasMatch())
        throw LecternError(u"ORA-20999: invalid savepoint name: "_s + name);
    return name.toUpper();
}

QByteArray quoted(const QString &savepoint)
{
    return '"' + savepoint.toLatin1() + '"';
}

} // namespace

PgResult SessionTransaction::runStatement(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds)
{
    QList<PgCommand> commands;
    if (!m_open)
        commands.append({kBegin, {}});
    const qsizetype savepointAt = commands.size();
    commands.append({kStatementSavepoint, {}});
    commands.append({"SET LOCAL statement_timeout = " + QByteArray::number(timeoutSeconds * kMillisecondsPerSecond), {}});
    const qsizetype statementAt = commands.size();
    commands.append({sql, params});
    commands.append({kReleaseStatement, {}});
    commands.append({kHasChanges, {}});

    std::vector<PgResult> results = m_connection.run(commands);
    if (qsizetype(results.size()) > savepointAt)
        m_open = true;
    if (qsizetype(results.size()) == commands.size() && PgConnection::succeeded(results.back().get())) {
        m_changed = QByteArrayView(PQgetvalue(results.back().get(), 0, 0)) == "t";
        return std::move(results[statementAt]);
    }

    const PgResult failure = results.empty() ? PgResult() : std::move(results.back());
    if (!m_connection.isBroken()) {
        const bool undone =
            qsizetype(results.size()) > savepointAt + 1 && runsCleanly({{kUndoStatement, {}}, {kReleaseStatement, {}}});
        if (!undone)
            abandon();
    }
    fail(failure.get());
}

void SessionTransaction::commit()
{
    if (!m_open)
        return;
    const PgResult result = m_connection.run(PgCommand{kCommit, {}});
    reset();
    if (!PgConnection::succeeded(result.get()))
        fail(result.get());
}

void SessionTransaction::rollback()
{
    if (!m_open)
        return;
    const PgResult result = m_connection.run(PgCommand{kRollback, {}});
    reset();
    if (!PgConnection::succeeded(result.get()))
        fail(result.get());
}

void SessionTransaction::savepoint(const QString &name)
{
    const QString savepoint = checkedSavepoint(name);
    QList<PgCommand> commands;
    if (!m_open)
        commands.append({kBegin, {}});
    commands.append({"SAVEPOINT " + quoted(savepoint), {}});
    std::vector<PgResult> results = m_connection.run(commands);
    if (qsizetype(results.size()) != commands.size() || !PgConnection::succeeded(results.back().get())) {
        const PgResult failure = results.empty() ? PgResult() : std::move(results.back());
        abandon();
        fail(failure.get());
    }
    m_open = true;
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
    m_savepoints.resize(index + 1);
}

void SessionTransaction::endIfUnchanged()
{
    if (m_open && !m_changed && m_savepoints.isEmpty()) {
        m_connection.run(PgCommand{kCommit, {}});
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
    m_savepoints.clear();
}

void SessionTransaction::abandon()
{
    if (!m_connection.isBroken())
        m_connection.run(PgCommand{kRollback, {}});
    reset();
}

void SessionTransaction::fail(const PGresult *result)
{
    throw LecternError(OracleError::fromResult(result));
}
