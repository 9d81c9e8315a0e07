#include "database_fault.h"

#include "support/middleware_process.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

DatabaseFault::DatabaseFault()
{
    m_connection = PQconnectdb(MiddlewareProcess::databaseConnection().toUtf8().constData());
    if (PQstatus(m_connection) != CONNECTION_OK)
        m_error = u"cannot connect to the database: "_s + QString::fromUtf8(PQerrorMessage(m_connection));
    else
        exec(u"set client_min_messages = warning; set lock_timeout = '1s'"_s);
}

DatabaseFault::~DatabaseFault()
{
    remove();
    PQfinish(m_connection);
}

QString DatabaseFault::plant(const QString &table, const QString &condition)
{
    remove();
    const QString name = u"lectern_test_fault_%1"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    const QString error = changeSchema(uR"(
        create function %1() returns trigger language plpgsql as $fault$
        declare
            context text;
        begin
            get diagnostics context = pg_context;
            if %2 then
                raise exception '%3';
            end if;
            return new;
        end $fault$;
        create trigger %1 before insert or update on %4 for each row execute function %1();
    )"_s.arg(name, condition, kMessage, table));
    if (error.isEmpty()) {
        m_name = name;
        m_table = table;
    }
    return error;
}

void DatabaseFault::remove()
{
    if (m_name.isEmpty())
        return;
    changeSchema(u"drop trigger if exists %1 on %2; drop function if exists %1();"_s.arg(m_name, m_table));
    m_name.clear();
}

// Tests run side by side: another test's session may hold the table while that test waits
// for a query queued behind this change. Giving up the lock after a second and trying again
// breaks such a wait, which the database cannot see as a deadlock.
QString DatabaseFault::changeSchema(const QString &sql)
{
    static constexpr int kTries = 120;
    QString error;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        error = exec(sql);
        if (!error.contains(u"lock timeout"_s))
            break;
    }
    return error;
}

QString DatabaseFault::exec(const QString &sql)
{
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
        ? QString()
        : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return error;
}
