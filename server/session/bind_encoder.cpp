/*
 * Turns one wire bind into a libpq text parameter. typeOf picks the OID, and valueText builds the
 * text of each value, with a null value giving no text (SQL NULL). Every value is first charged to
 * the statement's BindBudget by an upper-bound estimate, so an oversized bind throws before its
 * text is built. Array binds format their element texts through ArrayLiteral.
 */
#include "server/session/bind_encoder.h"

#include "core/lectern_error.h"
#include "server/database/array_literal.h"
#include "server/session/lob_store.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Dates from 0100-01-01 to 9999-12-31, as days since 1899-12-30.
constexpr double kFirstDay = -657434.0;
// Exclusive bound: the first day after 9999-12-31.
constexpr double kDayAfterLast = 2958466.0;

bool isText(WireType type)
{
    return type == WireType::String || type == WireType::Clob;
}

bool isNumber(WireType type)
{
    return type == WireType::Integer || type == WireType::Float;
}

[[noreturn]] void refuse(const WireBind &bind, const QString &why)
{
    throw LecternError(u"ORA-06502: PL/SQL: numeric or value error: bind "_s + bind.name + u": "_s + why);
}

// NaN, Infinity and -Infinity are the spellings float8 accepts. Finite values use the shortest
// text that reads back to the same double.
QByteArray floatText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray dateText(const WireBind &bind, double days)
{
    // Out-of-range or non-finite day counts throw before any conversion is tried.
    if (!std::isfinite(days) || days < kFirstDay || days >= kDayAfterLast)
        throw LecternError(u"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"_s);
    const QDateTime dateTime = OleDate{days}.toDateTime();
    if (!dateTime.isValid())
        refuse(bind, u"invalid date"_s);
    return dateTime.toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s).toLatin1();
}

QByteArray textOf(const WireBind &bind, const WireValue &value, const LobStore &lobs)
{
    // A LOB handle takes the stored bytes as they are; any other value is encoded as UTF-8.
    const QByteArray text = value.isLobHandle() ? lobs.bytes(value.handle()) : value.toString().toUtf8();
    // PostgreSQL text cannot hold a NUL byte, so such a value is refused here.
    if (text.contains('\0'))
        throw LecternError(u"ORA-20999: invalid byte sequence for encoding \"UTF8\": 0x00 (bind "_s + bind.name + u')');
    return text;
}

QByteArray blobOf(const WireValue &value, const LobStore &lobs)
{
    const QByteArray &bytes = value.isLobHandle() ? lobs.bytes(value.handle()) : value.toBytes();
    // bytea hex input: bytes 0x01 0xFF become "\x01ff".
    return "\\x" + bytes.toHex();
}

// An upper bound of the text a value makes, times copies.
qint64 textBytes(const WireBind &bind, const WireValue &value, const LobStore &lobs)
{
    constexpr qint64 kNumberBytes = 32;
    constexpr qint64 kUtf8BytesPerChar = 3;
    // LOB bytes are counted once, or twice for a Blob's hex digits.
    if (value.isLobHandle())
        return qint64(lobs.bytes(value.handle()).size()) * (bind.type == WireType::Blob ? 2 : 1);
    switch (bind.type) {
    case WireType::Blob:
        // Two hex digits per byte plus the two-character "\x" prefix: 10 bytes give 22.
        return 2 * qint64(value.toBytes().size()) + 2;
    case WireType::String:
    case WireType::Clob:
        // At most three UTF-8 bytes per UTF-16 unit, so 100 units count as 300.
        return kUtf8BytesPerChar * qint64(value.toString().size());
    default:
        return kNumberBytes;
    }
}

std::optional<QByteArray> valueText(const WireBind &bind, const WireValue &value, const LobStore &lobs,
                                    BindBudget &budget, int copies)
{
    if (value.isNull())
        return std::nullopt;
    // Charged before the type check and before any text is built. Example: an array bind of a
    // 100-character string charges 3 × 300 = 900 bytes.
    budget.charge(copies * textBytes(bind, value, lobs));
    // A String value may fill a Clob bind and the reverse, and Integer and Float are
    // interchangeable; any other pairing must match exactly.
    const bool compatible = value.type() == bind.type || (isText(value.type()) && isText(bind.type))
        || (isNumber(value.type()) && isNumber(bind.type));
    if (!compatible)
        refuse(bind, u"value of another type"_s);
    switch (bind.type) {
    case WireType::Integer:
        return QByteArray::number(value.toInteger());
    case WireType::Float:
        return floatText(value.toFloat());
    case WireType::Date:
        return dateText(bind, value.toDate().days);
    case WireType::String:
    case WireType::Clob:
        return textOf(bind, value, lobs);
    case WireType::Blob:
        return blobOf(value, lobs);
    }
    // Reached only for a type value outside the enum's cases.
    refuse(bind, u"unknown type"_s);
}

} // namespace

void BindBudget::charge(qint64 bytes)
{
    // Strictly greater, so a charge equal to what is left passes and leaves zero.
    if (bytes > m_left)
        throw LecternError(u"ORA-04030: out of process memory when trying to allocate the binds of the statement"_s);
    m_left -= bytes;
}

namespace BindEncoder {

// The numbers are PostgreSQL's built-in OIDs for int8, float8, timestamp, bytea and text, each
// with its array type. String, Clob and any value outside the cases get text.
Oid typeOf(WireType type, bool isArray)
{
    switch (type) {
    case WireType::Integer:
        return isArray ? 1016 : 20;
    case WireType::Float:
        return isArray ? 1022 : 701;
    case WireType::Date:
        return isArray ? 1115 : 1114;
    case WireType::Blob:
        return isArray ? 1001 : 17;
    case WireType::String:
    case WireType::Clob:
        break;
    }
    return isArray ? 1009 : 25;
}

PgParam encode(const WireBind &bind, const LobStore &lobs, BindBudget &budget)
{
    PgParam param{typeOf(bind.type, bind.isArray), std::nullopt};
    // A scalar bind uses only its first value; with no values at all, it stays SQL NULL.
    if (!bind.isArray) {
        if (!bind.values.isEmpty())
            param.text = valueText(bind, bind.values.front(), lobs, budget, 1);
        return param;
    }
    // An element's text, then its quoted copy in the array literal (up to twice as long).
    constexpr int kArrayCopies = 3;
    ArrayLiteral::Elements elements;
    elements.reserve(bind.values.size());
    for (const WireValue &value : bind.values)
        elements.append(valueText(bind, value, lobs, budget, kArrayCopies));
    param.text = ArrayLiteral::format(elements);
    return param;
}

} // namespace BindEncoder
