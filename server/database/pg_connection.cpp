#include "server/database/pg_connection.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every connection starts with the formats the value codecs read and write.
constexpr const char *kSessionSetup = "SET DateStyle TO ISO, YMD; SET bytea_output TO hex; SET IntervalStyle TO postgres";

// Notices (a rollback without a transaction, RAISE NOTICE) are of no use to the client.
void ignoreNotice(void *, const char *) {}

} // namespace

std::unique_ptr<PgConnection> PgConnection::open(const QString &conninfo, QString *error)
{
    const QByteArray info = conninfo.toUtf8();
    const char *const keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *const values[] = {info.constData(), "UTF8", "lectern-server", nullptr};
    PGconn *connection = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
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
    for (const PgCommand &command : commands) {
        std::vector<Oid> types;
        std::vector<const char *> values;
        for (const PgParam &param : command.params) {
            types.push_back(param.type);
            values.push_back(param.text ? param.text->constData() : nullptr);
        }
        if (PQsendQueryParams(m_connection, command.sql.constData(), int(types.size()), types.data(), values.data(),
                              nullptr, nullptr, 0)
            != 1) {
            m_broken = true;
            return results;
        }
    }
    if (PQpipelineSync(m_connection) != 1) {
        m_broken = true;
        return results;
    }

    bool failed = false;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        PgResult result(PQgetResult(m_connection));
        if (!result) {
            m_broken = true;
            return results;
        }
        // Each command's results end with a null.
        while (PGresult *extra = PQgetResult(m_connection))
            PQclear(extra);
        if (!failed) {
            failed = !succeeded(result.get());
            results.push_back(std::move(result));
        }
    }
    PgResult sync(PQgetResult(m_connection));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(m_connection) != 1)
        m_broken = true;
    return results;
}

PgResult PgConnection::run(const PgCommand &command)
{
    std::vector<PgResult> results = run(QList<PgCommand>{command});
    return results.empty() ? PgResult() : std::move(results.front());
}
