#pragma once

#include "server/database/pg_connection.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// One database connection of the server's own that the sessions' threads take in turn:
// opened on first use, and again after it broke.
class SharedConnection
{
public:
    explicit SharedConnection(QString conninfo) : m_conninfo(std::move(conninfo)) { }

    // Runs work on the connection while no other thread uses it; false with the reason when
    // the database cannot be reached.
    bool use(const std::function<void(PgConnection &)> &work, QString *error);

private:
    QString m_conninfo;
    QMutex m_mutex;
    std::unique_ptr<PgConnection> m_connection;
};
