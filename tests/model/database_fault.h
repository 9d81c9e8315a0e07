#pragma once

#include <QString>

#include <libpq-fe.h>

// Faults planted in the private database for a test: triggers that raise an error when a
// row the test marks is written. They are created and dropped through a connection of the
// test's own as the database owner, outside lectern-server, and only the rows the
// condition names fail, so that other tests running at the same time are not touched.
class DatabaseFault
{
public:
    static inline const QString kMessage = QStringLiteral("planted fault");

    DatabaseFault();
    ~DatabaseFault();
    DatabaseFault(const DatabaseFault &) = delete;
    DatabaseFault &operator=(const DatabaseFault &) = delete;

    // Empty when connected; else what went wrong.
    const QString &error() const { return m_error; }

    // Makes inserts and updates of the table fail while the condition holds. The condition
    // is PL/pgSQL over the written row `new` and `context`, the call stack of the write.
    // Answers an error text, empty on success.
    QString plant(const QString &table, const QString &condition);
    // Drops the fault planted last; nothing when there is none.
    void remove();

private:
    QString changeSchema(const QString &sql);
    QString exec(const QString &sql);

    PGconn *m_connection = nullptr;
    QString m_error;
    QString m_name;
    QString m_table;
};
