/*
 * Runs one statement on the shared connection as a single batch of BEGIN, identity bind, local
 * timeout, statement and COMMIT. The role, identity and timeout therefore last only for that
 * transaction. The statement's result is returned, and any failure is rolled back and thrown.
 */
#include "server/session/own_transaction.h"

#include "core/lectern_error.h"
#include "server/database/oracle_error.h"
#include "server/database/shared_connection.h"
#include "server/session/session_errors.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMillisecondsPerSecond = 1000;

} // namespace

OwnTransaction::OwnTransaction(std::shared_ptr<SharedConnection> connection, QString role, SessionIdentity identity)
    : m_connection(std::move(connection)), m_role(std::move(role)), m_identity(std::move(identity))
{
}

PgResult OwnTransaction::run(const QByteArray &sql, const QList<PgParam> &params, int timeoutSeconds)
{
    const QList<PgCommand> commands = {
        {"BEGIN", {}, true},
        m_identity.bindCommand(m_role, true),
        {"SET LOCAL statement_timeout = " + QByteArray::number(timeoutSeconds * kMillisecondsPerSecond), {}},
        {sql, params, true},
        {"COMMIT", {}, true},
    };
    // Position of the statement in the batch above; it must move if commands are added before it.
    constexpr qsizetype kStatementAt = 3;
    PgResult answer;
    QString failure;
    QString error;
    const bool reached = m_connection->use(
        [&](PgConnection &connection) {
            std::vector<PgResult> results = connection.run(commands);
            // Only a full set of results ending in a successful COMMIT counts; the statement's
            // result is then moved out of its slot.
            if (qsizetype(results.size()) == commands.size() && PgConnection::succeeded(results.back().get())) {
                answer = std::move(results[kStatementAt]);
                return;
            }
            // The last result returned is taken as the failing one; no results at all gives a null
            // result to the error text.
            failure = OracleError::fromResult(results.empty() ? nullptr : results.back().get());
            if (!connection.isBroken())
                connection.run(PgCommand {"ROLLBACK", {}, true});
        },
        &error);
    if (!reached)
        throw LecternError(SessionErrors::kDatabaseUnavailable);
    // An empty answer means the database was reached but the batch failed.
    if (!answer)
        throw LecternError(failure);
    return answer;
}
