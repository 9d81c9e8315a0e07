#pragma once

#include "wire/wire_message.h"

#include <QByteArrayView>

#include <libpq-fe.h>

class LobStore;

// Result values from libpq's text format to wire values. Integers and booleans become
// Integer, float and numeric Float, date and timestamps Date, bytea Blob, everything
// else String; arrays of these are recognised by their type.
namespace ValueDecoder {

inline constexpr qsizetype kInlineBlobBytes = 32 * 1024;

struct ColumnType
{
    WireType type = WireType::String;
    bool isArray = false;
};
ColumnType columnType(Oid oid);

// A bytea longer than kInlineBlobBytes becomes a large object of the session.
WireValue decode(WireType type, QByteArrayView text, LobStore &lobs);
// The elements of an array column's value; nothing when it is not an array.
std::optional<QList<WireValue>> decodeArray(WireType elementType, QByteArrayView text, LobStore &lobs);

} // namespace ValueDecoder
