/*
 * Runs one catalogue statement on a fresh query of the session and hands the executed query to the
 * caller, who reads rows or output variables from it; runAndCommit adds a session commit after it.
 * The field helpers read a column of the current row as text or as an integer.
 */
#include "storage/statement_runner.h"

#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "storage/variant_binds.h"

std::unique_ptr<OracleQuery> StatementRunner::run(const QString &statement, const QStringList &bindNames,
                                                  const QVariantList &bindValues) const
{
    auto query = m_session.NewQuery(true);
    query->SetSQL(statement);
    for (qsizetype i = 0; i < bindNames.size() && i < bindValues.size(); ++i)
        bindVariant(*query, bindNames[i], bindValues[i]);
    query->Execute();
    return query;
}

void StatementRunner::runAndCommit(const QString &statement, const QStringList &bindNames,
                                   const QVariantList &bindValues) const
{
    run(statement, bindNames, bindValues);
    m_session.Commit();
}

QString fieldText(const OracleQuery &query, const QString &field)
{
    return query.Field(field).toString();
}

qint64 fieldInteger(const OracleQuery &query, const QString &field)
{
    return query.Field(field).toInteger();
}
