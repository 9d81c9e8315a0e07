#pragma once

#include "server/database/shared_connection.h"
#include "server/session/session_identity.h"

struct CatalogueStatement;
struct LogonRequest;

// Checks the name and password of a logon with the catalogue's logon statement, on a
// connection of the server's own: a session gets a database connection only once its
// account is known. The statement answers one row with userid (and orgid, schoolid) for
// an account that may log on, and no row otherwise.
class LogonChecker
{
public:
    enum class Verdict { Accepted, Refused, Unavailable };

    struct Outcome
    {
        Verdict verdict = Verdict::Unavailable;
        SessionIdentity identity;
        QString reason; // for the log
    };

    LogonChecker(const QString &conninfo, const CatalogueStatement &statement);

    Outcome check(const LogonRequest &logon);

private:
    SharedConnection m_connection;
    const CatalogueStatement &m_statement;
};
