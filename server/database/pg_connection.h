#pragma once

#include <QByteArray>
#include <QHash>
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
    // Run as a named statement that the connection parses and plans once, for the fixed
    // texts that come again and again (the catalogue's and the transaction's own).
    bool reuse = false;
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

    // Beyond this many named statements a connection runs further texts unnamed, so that
    // a client cannot make the database keep an unbounded number of them.
    static constexpr int kMaxNamedStatements = 256;

    // Sends the commands in one round trip. Answers one result for each command that ran:
    // a failing command ends the list, the commands after it did not run.
    std::vector<PgResult> run(const QList<PgCommand> &commands);
    PgResult run(const PgCommand &command);

    // What another thread needs to cancel the command running now.
    std::shared_ptr<PGcancel> canceller() const { return m_canceller; }

    static bool succeeded(const PGresult *result);
    // The failure of a named statement whose tables changed shape since it was prepared;
    // the connection prepares it afresh, so running it again may succeed.
    static bool isStalePlan(const PGresult *result);

private:
    // How one command of a pipeline went out.
    struct Sent
    {
        QByteArray sql;         // of a named statement
        QByteArray name;        // empty: run unnamed
        bool preparing = false; // its statement is prepared in the same pipeline
    };
    // A named statement is for one text with one list of parameter types.
    struct NamedStatement
    {
        std::vector<Oid> types;
        QByteArray name;
    };

    explicit PgConnection(PGconn *connection);
    // Nothing when the command could not be queued.
    std::optional<Sent> send(const PgCommand &command);
    // The result of one command, nothing when the connection failed; for a statement
    // prepared on the way, a failed preparation stands for the command's result.
    PgResult receive(const Sent &sent);
    // Reads up to the null that ends a command's results.
    void skipToEnd();
    // The name of the statement prepared for the text and types; empty when there is none.
    QByteArray namedStatement(const QByteArray &sql, const std::vector<Oid> &types) const;
    // The statement is prepared afresh when next used.
    void forget(const QByteArray &sql, const QByteArray &name);

    PGconn *m_connection = nullptr;
    QHash<QByteArray, QList<NamedStatement>> m_named; // by text
    int m_namedCount = 0;
    std::shared_ptr<PGcancel> m_canceller;
    bool m_broken = false;
};
