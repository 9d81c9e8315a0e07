#pragma once

#include <QString>

#include <libpq-fe.h>

// Database errors as the client expects them: Oracle-form texts with the code that its
// error handling recognises.
namespace OracleError {

// The text for a failed command's result.
QString fromResult(const PGresult *result);
// The text for a SQLSTATE and the database's primary message.
QString fromState(const QString &sqlState, const QString &message);

} // namespace OracleError
