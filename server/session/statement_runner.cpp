/*
 * Turns one catalogue request into a wire answer. execute looks the statement up and encodes its
 * binds by name, in the order the positional SQL wants them. It then runs the statement in the
 * session's transaction or, when marked, apart in an own transaction, and returns the first rows.
 * Rows left over stay in the cursor table under a handle that fetch drains. Prepared SQL and bind
 * lists are built once per statement key and kept for the runner's life.
 */
#include "server/session/statement_runner.h"

#include "core/lectern_error.h"
#include "server/session/bind_encoder.h"
#include "server/session/cursor_table.h"
#include "server/session/own_transaction.h"
#include "server/session/result_set.h"
#include "server/session/session_transaction.h"
#include "wire/statement_catalogue.h"

#include <new>

using namespace Qt::Literals::StringLiterals;

StatementRunner::StatementRunner(const StatementCatalogue &catalogue, SessionTransaction &transaction,
                                 OwnTransaction &ownTransactions, LobStore &lobs, CursorTable &cursors,
                                 QString allocationFailureStatement)
    : m_catalogue(catalogue),
      m_transaction(transaction),
      m_ownTransactions(ownTransactions),
      m_allocationFailureStatement(std::move(allocationFailureStatement)),
      m_lobs(lobs),
      m_cursors(cursors)
{
}

WireResponse StatementRunner::execute(const WireRequest &request)
{
    // A text under the server-only prefix is refused even when the catalogue holds it, with the
    // same error as an unknown statement.
    const CatalogueStatement *statement =
        request.text.startsWith(kServerOnlyPrefix) ? nullptr : m_catalogue.find(request.text);
    if (!statement)
        throw LecternError(u"ORA-20901: 语句不在目录中："_s + request.text);
    const Prepared &sql = prepared(*statement);

    // Bind names match without regard to case; when a name is given twice, the first occurrence
    // wins. Binds the statement does not use are ignored.
    QHash<QString, const WireBind *> given;
    for (const WireBind &bind : request.binds) {
        const QString name = bind.name.toLower();
        if (!given.contains(name))
            given.insert(name, &bind);
    }
    // The named statement fails after lookup, before any bind is encoded or the database is
    // touched.
    if (!m_allocationFailureStatement.isEmpty() && statement->key == m_allocationFailureStatement)
        throw std::bad_alloc();
    QList<PgParam> params;
    // One budget is shared by all binds of the statement, so the limit holds for their sum rather
    // than for each bind.
    BindBudget budget(kMaxBindBytes);
    for (const QString &name : sql.binds) {
        const WireBind *bind = given.value(name);
        if (!bind)
            throw LecternError(u"ORA-01008: not all variables bound"_s);
        params.append(BindEncoder::encode(*bind, m_lobs, budget));
    }
    m_cursors.ensureRoom();

    auto result = std::make_unique<ResultSet>(
        statement->ownTransaction ? m_ownTransactions.run(sql.sql, params, statement->timeoutSeconds)
                                  : m_transaction.runStatement(sql.sql, params, statement->timeoutSeconds));
    WireResponse response;
    response.kind = WireResponse::Kind::Result;
    response.columns = result->columns();
    response.rowsAffected = result->rowsAffected();
    for (const QString &output : statement->outputs)
        response.outputs.append(result->output(output, m_lobs));
    response.rows = result->take(request.prefetchRows, m_lobs);
    response.endOfRows = result->atEnd();
    // Only an unfinished result moves into the cursor table; a finished one is freed when execute
    // returns, and the answer carries no handle.
    if (!response.endOfRows)
        response.handle = m_cursors.open(std::move(result));
    return response;
}

WireResponse StatementRunner::fetch(const WireRequest &request)
{
    ResultSet &result = m_cursors.find(request.handle);
    WireResponse response;
    response.kind = WireResponse::Kind::Rows;
    response.rows = result.take(request.prefetchRows, m_lobs);
    response.endOfRows = result.atEnd();
    // The cursor closes as soon as its last rows are sent; the handle is given back only while
    // rows remain.
    if (response.endOfRows)
        m_cursors.close(request.handle);
    else
        response.handle = request.handle;
    return response;
}

const StatementRunner::Prepared &StatementRunner::prepared(const CatalogueStatement &statement)
{
    auto it = m_prepared.find(statement.key);
    if (it == m_prepared.end())
        it = m_prepared.insert(statement.key, Prepared{statement.positionalSql().toUtf8(), statement.bindNames()});
    return *it;
}
