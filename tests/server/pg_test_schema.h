#pragma once

#include <QString>
#include <QStringList>

#include <libpq-fe.h>

// A schema of its own, with a random name, in the database that LECTERN_PG_CONNECTION
// names: the staff table with bcrypt passwords and the tables the tests use. Dropped at
// the end.
class PgTestSchema
{
public:
    static constexpr const char *kConnectionVariable = "LECTERN_PG_CONNECTION";

    PgTestSchema();
    ~PgTestSchema();
    PgTestSchema(const PgTestSchema &) = delete;
    PgTestSchema &operator=(const PgTestSchema &) = delete;

    // Empty when the schema is ready; else what went wrong.
    const QString &error() const { return m_error; }
    // The conninfo for lectern-server: the test database with the schema on the search path.
    const QString &serverConnection() const { return m_serverConnection; }

    // Runs SQL directly, outside lectern-server; answers the error text or nothing.
    QString exec(const QString &sql);
    // The first column of the first row (empty for none or null).
    QString value(const QString &sql);

private:
    bool connect();
    bool createSchema();

    PGconn *m_connection = nullptr;
    QString m_schema;
    QString m_serverConnection;
    QString m_error;
};
