#pragma once

#include "server/database/pg_connection.h"
#include "wire/wire_message.h"

class LobStore;

// A wire bind as a libpq text parameter, typed by the bind's wire type: Integer int8,
// Float float8, String and Clob text, Date timestamp, Blob bytea, arrays the array types.
// A Clob or Blob value may name a large object of the session.
// What the bind texts of one statement may take in memory, charged before each text is
// made: a large object counts each time a value names it.
class BindBudget
{
public:
    explicit BindBudget(qint64 bytes) : m_left(bytes) {}

    // Throws LecternError once the binds would take more than the budget.
    void charge(qint64 bytes);

private:
    qint64 m_left = 0;
};

namespace BindEncoder {

Oid typeOf(WireType type, bool isArray);

// Throws LecternError with the Oracle-form text for a value that cannot be bound.
PgParam encode(const WireBind &bind, const LobStore &lobs, BindBudget &budget);

} // namespace BindEncoder
