#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <vector>

// One parameter in libpq's text format, typed by its OID; no text is SQL NULL.
struct PgParam
{
    Oid type = 0;
    std::optional<QByteArray> text;
};

struct PgCommand
{
    QByteArray sql;
    QList<PgParam> params;
};

struct PgResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

struct PgCancelDeleter
{
    void operator()(PGcancel *cancel) const { PQfreeCancel(cancel); }
};

// One PostgreSQL connection, used by one thread at a time.
class PgConnection
{
public:
    // Connects in UTF-8 with ISO dates and hex bytea; nullptr and the reason when it cannot.
    static std::unique_ptr<PgConnection> open(const QString &conninfo, QString *error);

    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // True once the server connection is gone; nothing further can run.
    bool isBroken() const;

    // Sends the commands in one round trip. Answers one result for each command that ran:
    // a failing command ends the list, the commands after it did not run.
    std::vector<PgResult> run(const QList<PgCommand> &commands);
    PgResult run(const PgCommand &command);

    // What another thread needs to cancel the command running now.
    std::shared_ptr<PGcancel> canceller() const { return m_canceller; }

    static bool succeeded(const PGresult *result);

private:
    explicit PgConnection(PGconn *connection);

    PGconn *m_connection = nullptr;
    std::shared_ptr<PGcancel> m_canceller;
    bool m_broken = false;
};
