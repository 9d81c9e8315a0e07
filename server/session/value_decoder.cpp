/*
 * Maps libpq result columns to wire types through a fixed table of type ids, and turns their text
 * form into wire values. The t and f of booleans and integer text become Integer, float text and
 * the NaN and infinity spellings become Float, date and timestamp text becomes an OLE date, and
 * hex bytea becomes a blob or a session large object. Anything else becomes a UTF-8 string. Array
 * values go through ArrayLiteral, and each element is decoded with the element type. Text that
 * does not parse reads as a null of the column's type rather than an error.
 */
#include "server/session/value_decoder.h"

#include "server/database/array_literal.h"
#include "server/session/lob_store.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TypeEntry
{
    Oid oid;
    WireType type;
    bool isArray;
};

// Each entry pairs a type id with the wire type of its values and whether the column holds arrays
// of them; ids not listed fall back to a plain String in columnType.
constexpr TypeEntry kTypes[] = {
    {16, WireType::Integer, false},   {20, WireType::Integer, false},  {21, WireType::Integer, false},
    {23, WireType::Integer, false},   {26, WireType::Integer, false},  {700, WireType::Float, false},
    {701, WireType::Float, false},    {1700, WireType::Float, false},  {1082, WireType::Date, false},
    {1114, WireType::Date, false},    {1184, WireType::Date, false},   {17, WireType::Blob, false},
    {1000, WireType::Integer, true},  {1005, WireType::Integer, true}, {1007, WireType::Integer, true},
    {1016, WireType::Integer, true},  {1028, WireType::Integer, true}, {1021, WireType::Float, true},
    {1022, WireType::Float, true},    {1231, WireType::Float, true},   {1182, WireType::Date, true},
    {1115, WireType::Date, true},     {1185, WireType::Date, true},    {1001, WireType::Blob, true},
    {1009, WireType::String, true},   {1015, WireType::String, true},  {1014, WireType::String, true},
    {1002, WireType::String, true},   {1003, WireType::String, true},  {2951, WireType::String, true},
    {199, WireType::String, true},    {3807, WireType::String, true},
};

WireValue integerValue(QByteArrayView text)
{
    // Booleans arrive as t or f and read as 1 and 0.
    if (text == "t")
        return WireValue::integer(1);
    if (text == "f")
        return WireValue::integer(0);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Text that toLongLong rejects, such as a value past the qint64 range, becomes a null Integer.
    return ok ? WireValue::integer(value) : WireValue::null(WireType::Integer);
}

WireValue floatValue(QByteArrayView text)
{
    if (text == "NaN")
        return WireValue::number(std::numeric_limits<double>::quiet_NaN());
    if (text == "Infinity")
        return WireValue::number(std::numeric_limits<double>::infinity());
    if (text == "-Infinity")
        return WireValue::number(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? WireValue::number(value) : WireValue::null(WireType::Float);
}

// "2024-02-29", or "2024-02-29 13:45:30.25" with a zone offset for timestamptz; the
// offset is dropped, as the client reads wall-clock times. Infinite and BC dates have no
// OLE form and read as null.
WireValue dateValue(QByteArrayView text)
{
    constexpr qsizetype kDateLength = 10;
    constexpr qsizetype kClockLength = 8;
    const QString value = QString::fromLatin1(text);
    const QDate date = QDate::fromString(value.left(kDateLength), u"yyyy-MM-dd"_s);
    QTime time(0, 0);
    if (value.size() > kDateLength) {
        time = value[kDateLength] == u' '
            ? QTime::fromString(value.mid(kDateLength + 1, kClockLength), u"hh:mm:ss"_s)
            : QTime();
        // rest starts after the clock, and min keeps mid in range when the text ends early. For
        // 2024-02-29 13:45:30.25+01 the clock is 13:45:30 and rest is .25+01.
        QStringView rest = QStringView(value).mid(std::min(value.size(), kDateLength + 1 + kClockLength));
        if (rest.startsWith(u'.')) {
            qsizetype digits = 1;
            while (digits < rest.size() && rest[digits].isDigit())
                ++digits;
            // The fraction is padded and cut to three digits: .25 gives 2500, then 250 ms, and
            // .123456 gives 123. rest then becomes +01.
            const QString milliseconds = rest.mid(1, digits - 1).toString() + u"00"_s;
            time = time.addMSecs(milliseconds.left(3).toInt());
            rest = rest.mid(digits);
        }
        // Anything left that is not a sign offset, such as a BC marker, makes the time invalid and
        // so the value null.
        if (!rest.isEmpty() && rest[0] != u'+' && rest[0] != u'-')
            time = QTime();
    }
    if (!date.isValid() || !time.isValid())
        return WireValue::null(WireType::Date);
    return WireValue::date(OleDate::fromDateTime(QDateTime(date, time, Qt::UTC)));
}

WireValue blobValue(QByteArrayView text, LobStore &lobs)
{
    if (!text.startsWith("\\x"))
        return WireValue::null(WireType::Blob);
    // A bare prefix with no hex digits gives an empty, non-null array instead of decoding nothing.
    const QByteArray bytes = text.size() == 2 ? QByteArray("", 0) : QByteArray::fromHex(text.sliced(2).toByteArray());
    // Above kInlineBlobBytes (32 KiB) the bytes go to the session's LobStore, and the value
    // carries what adopt returns plus the length. A 40,000-byte value goes that way; 32,768 bytes
    // stay inline.
    if (bytes.size() > ValueDecoder::kInlineBlobBytes)
        return WireValue::lob(WireType::Blob, lobs.adopt(bytes), bytes.size());
    return WireValue::blob(bytes);
}

} // namespace

namespace ValueDecoder {

ColumnType columnType(Oid oid)
{
    for (const TypeEntry &entry : kTypes) {
        if (entry.oid == oid)
            return {entry.type, entry.isArray};
    }
    return {};
}

WireValue decode(WireType type, QByteArrayView text, LobStore &lobs)
{
    switch (type) {
    case WireType::Integer:
        return integerValue(text);
    case WireType::Float:
        return floatValue(text);
    case WireType::Date:
        return dateValue(text);
    case WireType::Blob:
        return blobValue(text, lobs);
    case WireType::String:
    case WireType::Clob:
        break;
    }
    // String and Clob fall through to UTF-8 text; empty text gives an empty, not null, QString.
    return WireValue::string(text.isEmpty() ? u""_s : QString::fromUtf8(text));
}

std::optional<QList<WireValue>> decodeArray(WireType elementType, QByteArrayView text, LobStore &lobs)
{
    const std::optional<ArrayLiteral::Elements> elements = ArrayLiteral::parse(text);
    if (!elements)
        return std::nullopt;
    QList<WireValue> values;
    values.reserve(elements->size());
    for (const std::optional<QByteArray> &element : *elements)
        values.append(element ? decode(elementType, *element, lobs) : WireValue::null(elementType));
    return values;
}

} // namespace ValueDecoder
