#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class OracleQuery;
class TOracleSession;

// Runs one statement of the catalogue on the shared session, each bind typed by its value
// and paired with the name at the same index: what every facade of database operations
// does. Each run makes its own statement object, connecting the session when needed.
class StatementRunner
{
public:
    explicit StatementRunner(TOracleSession &session) : m_session(session) {}

    std::unique_ptr<OracleQuery> run(const QString &statement, const QStringList &bindNames = {},
                                     const QVariantList &bindValues = {}) const;
    void runAndCommit(const QString &statement, const QStringList &bindNames, const QVariantList &bindValues) const;

    TOracleSession &session() const { return m_session; }

private:
    TOracleSession &m_session;
};

// A field of the current row as text or as an integer.
QString fieldText(const OracleQuery &query, const QString &field);
qint64 fieldInteger(const OracleQuery &query, const QString &field);
