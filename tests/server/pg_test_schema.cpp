/*
 * Gives each test program a schema of its own in the database named by the connection variable,
 * and drops it afterwards. The constructor connects, then creates the pgcrypto extension, a
 * randomly named schema, its tables, a raising function and the grants to lectern_teacher. The
 * schema name and the server's conninfo are stored only when all of that succeeds, so the
 * destructor drops only a schema that was actually made. exec and value run SQL on the one libpq
 * connection, which the destructor closes.
 */
#include "server/pg_test_schema.h"

#include <QRandomGenerator>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// Backslashes are doubled before quotes are escaped, so the added backslashes are not escaped a
// second time; a value a'b becomes 'a\'b'.
QString quotedValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
    return u"'"_s + escaped + u"'"_s;
}

// The conninfo with the search path set, as key='value' pairs whatever form it came in.
QString withSearchPath(const QString &conninfo, const QString &searchPath)
{
    char *error = nullptr;
    // PQconninfoParse accepts both the key=value form and the URI form, so the result is rebuilt
    // as pairs whichever was given. On a parse failure the error text is freed and an empty string
    // is returned.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return {};
    }
    QStringList pairs;
    QString extraOptions;
    // Only options that carry a value are kept. An existing options value is saved and placed
    // before the search path setting, so both reach the server.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        if (keyword == u"options"_s)
            extraOptions = QString::fromUtf8(option->val) + u' ';
        else
            pairs.append(keyword + u'=' + quotedValue(QString::fromUtf8(option->val)));
    }
    PQconninfoFree(options);
    // For example, given options -cstatement_timeout=0 and search path s,public, the last pair
    // becomes options='-cstatement_timeout=0 -csearch_path=s,public'.
    pairs.append(u"options="_s + quotedValue(extraOptions + u"-csearch_path="_s + searchPath));
    return pairs.join(u' ');
}

} // namespace

PgTestSchema::PgTestSchema()
{
    // createSchema runs only on a live connection; either step leaves its failure text in m_error.
    if (connect())
        createSchema();
}

PgTestSchema::~PgTestSchema()
{
    // cascade takes the tables and the function along with the schema. m_schema is set only after
    // the setup succeeded.
    if (!m_schema.isEmpty())
        exec(u"drop schema if exists %1 cascade"_s.arg(m_schema));
    PQfinish(m_connection);
}

bool PgTestSchema::connect()
{
    const char *conninfo = std::getenv(kConnectionVariable);
    if (!conninfo || !*conninfo) {
        m_error = u"set LECTERN_PG_CONNECTION to the libpq conninfo of a database for the tests"_s;
        return false;
    }
    m_connection = PQconnectdb(conninfo);
    if (PQstatus(m_connection) != CONNECTION_OK) {
        m_error = u"cannot connect to LECTERN_PG_CONNECTION: "_s + QString::fromUtf8(PQerrorMessage(m_connection));
        return false;
    }
    // Keeps notices, such as those from "if not exists" statements, out of the test output.
    exec(u"set client_min_messages = warning"_s);
    return true;
}

bool PgTestSchema::createSchema()
{
    // Two test runs may create the extension at the same moment: one of them loses the race.
    if (!exec(u"create extension if not exists pgcrypto"_s).isEmpty())
        exec(u"create extension if not exists pgcrypto"_s);
    const QString cryptoSchema =
        value(u"select extnamespace::regnamespace::text from pg_extension where extname = 'pgcrypto'"_s);
    if (cryptoSchema.isEmpty()) {
        m_error = u"pgcrypto is not available"_s;
        return false;
    }
    // generate64 is printed as 16 hex digits padded with zeros, so every name has the same length
    // and two runs are unlikely to pick the same one.
    const QString schema = u"lx_test_%1"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    const QString setup = uR"(
        create schema %1;
        set search_path = %1, %2;
        create table "工作人员" ("工号" bigint primary key, "登录名" text unique not null, "密码" text not null);
        insert into "工作人员" values (7, '张老师', crypt('密码!x]', gen_salt('bf', 4))),
                                   (8, '欧阳〇·明', crypt('口令-8', gen_salt('bf', 4)));
        create table items (id bigserial primary key, name text unique not null, qty integer not null default 0);
        create table docs (id bigint primary key, data bytea);
        create table shapes (id bigint primary key);
        create function raise_app(message text) returns integer language plpgsql as $$
        begin
            raise exception '%', message;
        end $$;
        grant usage on schema %1 to lectern_teacher;
        grant select, insert, update, delete on all tables in schema %1 to lectern_teacher;
        grant usage on all sequences in schema %1 to lectern_teacher;
    )"_s.arg(schema, cryptoSchema);
    // All the statements run in one PQexec. The set search_path inside it makes the unqualified
    // names land in the new schema and lets crypt be found in the extension's schema.
    m_error = exec(setup);
    if (!m_error.isEmpty())
        return false;
    m_schema = schema;
    // The server gets the same database, with the new schema first on its search path and then the
    // pgcrypto schema for crypt.
    m_serverConnection = withSearchPath(QString::fromUtf8(std::getenv(kConnectionVariable)), schema + u',' + cryptoSchema);
    return true;
}

QString PgTestSchema::exec(const QString &sql)
{
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    // Statements without rows and queries both count as success. Any other status, including that
    // of a null result, gives the trimmed error text.
    const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
        ? QString()
        : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return error;
}

QString PgTestSchema::value(const QString &sql)
{
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    // Empty for a failed query and for no rows. PQgetvalue gives an empty string for null, so null
    // and empty look the same here.
    const QString text = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0
        ? QString::fromUtf8(PQgetvalue(result, 0, 0))
        : QString();
    PQclear(result);
    return text;
}
