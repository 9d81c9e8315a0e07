#pragma once

#include "support/middleware_process.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <vector>

// A libpq connection of the test's own to the private database, beside lectern-server: what
// an administrator or another program does behind the middleware's back, and a look at
// what is committed.
class DirectDatabase
{
public:
    DirectDatabase() : m_connection(PQconnectdb(MiddlewareProcess::databaseConnection().toUtf8().constData())) {}
    ~DirectDatabase() { PQfinish(m_connection); }
    DirectDatabase(const DirectDatabase &) = delete;
    DirectDatabase &operator=(const DirectDatabase &) = delete;

    // The first column of the first row, empty for none or null; a failing statement fails
    // the test.
    QString value(const char *sql, const QStringList &params = {})
    {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const QString &param : params)
            texts.push_back(param.toUtf8());
        for (const QByteArray &text : texts)
            values.push_back(text.constData());
        PGresult *result =
            PQexecParams(m_connection, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            << sql << ": " << PQerrorMessage(m_connection);
        const QString answer = status == PGRES_TUPLES_OK && PQntuples(result) > 0
            ? QString::fromUtf8(PQgetvalue(result, 0, 0))
            : QString();
        PQclear(result);
        return answer;
    }

private:
    PGconn *m_connection;
};
