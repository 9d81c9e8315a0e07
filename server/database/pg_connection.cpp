/*
 * Runs batches of commands on one libpq connection in pipeline mode. run queues each command
 * through send, syncs once, then reads the results through receive in the same order. Reusable
 * texts are prepared once for each text and list of parameter types and kept in m_named. forget
 * drops a statement so that its next use prepares it again. Any protocol failure sets m_broken,
 * and from then on run answers no results.
 */
#include "server/database/pg_connection.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every connection starts with the formats the value codecs read and write.
constexpr const char *kSessionSetup = "SET DateStyle TO ISO, YMD; SET bytea_output TO hex; SET IntervalStyle TO postgres";

// Named statements are "lectern_1", "lectern_2", ... on each connection.
const QByteArray kNamePrefix = QByteArrayLiteral("lectern_");
// "cached plan must not change result type", among others.
constexpr const char *kPlanChangedState = "0A000";

// Notices (a rollback without a transaction, RAISE NOTICE) are of no use to the client.
void ignoreNotice(void *, const char *) {}

} // namespace

std::unique_ptr<PgConnection> PgConnection::open(const QString &conninfo, QString *error)
{
    const QByteArray info = conninfo.toUtf8();
    // The conninfo goes in as the dbname value, and the 1 (expand_dbname) lets it be a full
    // connection string.
    const char *const keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *const values[] = {info.constData(), "UTF8", "lectern-server", nullptr};
    PGconn *connection = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
    // From here the wrapper owns the connection, so the early return below finishes it through the
    // destructor.
    std::unique_ptr<PgConnection> opened(new PgConnection(connection));
    PgResult setup(PQexec(connection, kSessionSetup));
    if (!succeeded(setup.get())) {
        *error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        return nullptr;
    }
    return opened;
}

PgConnection::PgConnection(PGconn *connection)
    : m_connection(connection), m_canceller(PQgetCancel(connection), PgCancelDeleter{})
{
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

bool PgConnection::isBroken() const
{
    return m_broken || PQstatus(m_connection) != CONNECTION_OK;
}

bool PgConnection::succeeded(const PGresult *result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::vector<PgResult> PgConnection::run(const QList<PgCommand> &commands)
{
    std::vector<PgResult> results;
    if (isBroken() || PQenterPipelineMode(m_connection) != 1) {
        m_broken = true;
        return results;
    }
    std::vector<Sent> sent;
    sent.reserve(size_t(commands.size()));
    for (const PgCommand &command : commands) {
        std::optional<Sent> one = send(command);
        // A command that cannot be queued leaves the pipeline half-sent, so the connection is
        // marked broken and no results are answered.
        if (!one) {
            m_broken = true;
            return results;
        }
        sent.push_back(std::move(*one));
    }
    if (PQpipelineSync(m_connection) != 1) {
        m_broken = true;
        return results;
    }

    // Every command's results are read to keep the stream in step, but those after the first
    // failure are dropped. For example, with three commands where the second fails, the list holds
    // two results.
    bool failed = false;
    for (const Sent &one : sent) {
        PgResult result = receive(one);
        if (!result) {
            m_broken = true;
            return results;
        }
        if (!failed) {
            failed = !succeeded(result.get());
            results.push_back(std::move(result));
        }
    }
    // The sync marker must come after the last result before pipeline mode can be left. Anything
    // else marks the connection broken.
    PgResult sync(PQgetResult(m_connection));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(m_connection) != 1)
        m_broken = true;
    return results;
}

std::optional<PgConnection::Sent> PgConnection::send(const PgCommand &command)
{
    std::vector<Oid> types;
    std::vector<const char *> values;
    types.reserve(size_t(command.params.size()));
    values.reserve(size_t(command.params.size()));
    for (const PgParam &param : command.params) {
        types.push_back(param.type);
        values.push_back(param.text ? param.text->constData() : nullptr);
    }
    const int count = int(types.size());

    Sent sent;
    if (command.reuse) {
        sent.sql = command.sql;
        sent.name = namedStatement(command.sql, types);
        if (sent.name.isEmpty() && m_namedCount < kMaxNamedStatements) {
            // Forgetting a statement does not lower m_namedCount, so the limit caps the names
            // handed out over the connection's life.
            sent.name = kNamePrefix + QByteArray::number(++m_namedCount);
            if (PQsendPrepare(m_connection, sent.name.constData(), command.sql.constData(), count, types.data()) != 1)
                return std::nullopt;
            m_named[command.sql].append({types, sent.name});
            // The prepare and the execution are queued together, so receive must read the
            // preparation's result first.
            sent.preparing = true;
        }
    }
    // Parameters are sent as text (null lengths and formats), and the final 0 asks for text
    // results.
    const int queued = !sent.name.isEmpty() ? PQsendQueryPrepared(m_connection, sent.name.constData(), count,
                                                                  values.data(), nullptr, nullptr, 0)
                                            : PQsendQueryParams(m_connection, command.sql.constData(), count,
                                                                types.data(), values.data(), nullptr, nullptr, 0);
    if (queued != 1)
        return std::nullopt;
    return sent;
}

PgResult PgConnection::receive(const Sent &sent)
{
    if (sent.preparing) {
        PgResult prepared(PQgetResult(m_connection));
        if (!prepared)
            return prepared;
        skipToEnd();
        // When the preparation fails, the server still reports the queued execution, which did not
        // run. That report is read and dropped, the statement is forgotten, and the preparation's
        // error stands as the command's result.
        if (!succeeded(prepared.get())) {
            forget(sent.sql, sent.name);
            PgResult skipped(PQgetResult(m_connection)); // the command itself, not run
            if (!skipped)
                return skipped;
            skipToEnd();
            return prepared;
        }
    }
    PgResult result(PQgetResult(m_connection));
    if (!result)
        return result;
    skipToEnd();
    // A stale plan forgets the named statement, so the next run of the command prepares it again.
    if (!sent.name.isEmpty() && isStalePlan(result.get()))
        forget(sent.sql, sent.name);
    return result;
}

QByteArray PgConnection::namedStatement(const QByteArray &sql, const std::vector<Oid> &types) const
{
    const auto statements = m_named.constFind(sql);
    if (statements == m_named.cend())
        return {};
    for (const NamedStatement &statement : *statements) {
        if (statement.types == types)
            return statement.name;
    }
    return {};
}

void PgConnection::forget(const QByteArray &sql, const QByteArray &name)
{
    const auto statements = m_named.find(sql);
    if (statements == m_named.end())
        return;
    statements->removeIf([&](const NamedStatement &statement) { return statement.name == name; });
    // An emptied list is erased, so namedStatement finds nothing for that text.
    if (statements->isEmpty())
        m_named.erase(statements);
}

void PgConnection::skipToEnd()
{
    // Each command's results end with a null from PQgetResult. Reading up to it moves the stream
    // to the next command.
    while (PGresult *extra = PQgetResult(m_connection))
        PQclear(extra);
}

bool PgConnection::isStalePlan(const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state && qstrcmp(state, kPlanChangedState) == 0;
}

PgResult PgConnection::run(const PgCommand &command)
{
    std::vector<PgResult> results = run(QList<PgCommand>{command});
    // On a broken connection the list is empty, and this answers a null PgResult.
    return results.empty() ? PgResult() : std::move(results.front());
}
