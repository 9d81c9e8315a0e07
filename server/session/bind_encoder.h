#pragma once

#include "server/database/pg_connection.h"
#include "wire/wire_message.h"

class LobStore;

// A wire bind as a libpq text parameter, typed by the bind's wire type: Integer int8,
// Float float8, String and Clob text, Date timestamp, Blob bytea, arrays the array types.
// A Clob or Blob value may name a large object of the session.
namespace BindEncoder {

Oid typeOf(WireType type, bool isArray);

// Throws LecternError with the Oracle-form text for a value that cannot be bound.
PgParam encode(const WireBind &bind, const LobStore &lobs);

} // namespace BindEncoder
