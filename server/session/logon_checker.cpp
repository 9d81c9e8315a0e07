/*
 * Runs the catalogue's logon statement on a connection of the checker's own, with the logon's
 * fields as text parameters chosen and ordered by the statement's bind names. The answer becomes
 * Accepted with the account's identity, Refused when no row comes back, or Unavailable when the
 * binds, the statement or the database fail.
 */
#include "server/session/logon_checker.h"

#include "server/database/oracle_error.h"
#include "server/session/logon_request.h"
#include "wire/statement_catalogue.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Oid kTextOid = 25;

// Reads the named column of the first row; a column the result lacks and a null value both give a
// null QString.
QString column(const PGresult *result, const char *name)
{
    const int index = PQfnumber(result, name);
    return index < 0 || PQgetisnull(result, 0, index) ? QString() : QString::fromUtf8(PQgetvalue(result, 0, index));
}

} // namespace

LogonChecker::LogonChecker(const QString &conninfo, const CatalogueStatement &statement)
    : m_connection(conninfo), m_statement(statement)
{
}

LogonChecker::Outcome LogonChecker::check(const LogonRequest &logon)
{
    const QHash<QString, QString> values = {
        {u"username"_s, logon.userName},       {u"password"_s, logon.password}, {u"machinename"_s, logon.machineName},
        {u"windowsuser"_s, logon.windowsUser}, {u"appname"_s, logon.appName},
    };
    PgCommand query {m_statement.positionalSql().toUtf8(), {}, true};
    for (const QString &bind : m_statement.bindNames()) {
        // A bind name outside the five known fields ends the check as Unavailable before the
        // database is reached.
        if (!values.contains(bind))
            return {Verdict::Unavailable, {}, u"the logon statement uses an unknown bind :"_s + bind};
        query.params.append(PgParam {kTextOid, values.value(bind).toUtf8()});
    }
    Outcome outcome;
    QString error;
    const bool reached = m_connection.use(
        [&](PgConnection &connection) {
            const PgResult result = connection.run(query);
            if (!PgConnection::succeeded(result.get())) {
                outcome = {Verdict::Unavailable,
                           {},
                           u"the logon statement failed: "_s + OracleError::fromResult(result.get())};
            } else if (PQntuples(result.get()) == 0) {
                outcome = {Verdict::Refused, {}, u"wrong name or password, or not an account of the program"_s};
            } else {
                const PGresult *row = result.get();
                outcome = {
                    Verdict::Accepted, {column(row, "userid"), column(row, "orgid"), column(row, "schoolid")}, {}};
                // An Accepted outcome thus always carries a non-empty staff id; a row with an
                // empty or null userid counts as Unavailable, not Refused.
                if (outcome.identity.staffId.isEmpty())
                    outcome = {Verdict::Unavailable, {}, u"the logon statement answers no userid"_s};
            }
        },
        &error);
    // use answers false when it could not run the callback at all; the error text it fills goes
    // into the reason.
    if (!reached)
        return {Verdict::Unavailable, {}, u"database unavailable: "_s + error};
    return outcome;
}
