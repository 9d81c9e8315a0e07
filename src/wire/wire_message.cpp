/*
 * Encodes and decodes the middleware's request and response messages as little-endian bytes, and
 * builds and converts the typed WireValue. A private Writer appends fields in call order:
 * fixed-width integers, doubles by bit pattern, and byte or UTF-8 fields prefixed with an i32
 * length. A Reader walks a borrowed byte array by position and throws BadMessage when a field runs
 * past the end, a count leaves its range, or decoded data would exceed a memory budget. The two
 * parse functions catch that exception and return an empty message with a "Malformed ..." reason,
 * so no exception leaves the codec. Values nest in binds, binds in Execute requests and Result
 * responses, and rows of values in Result and Rows responses; each parse also requires that every
 * byte was consumed.
 */
#include "wire/wire_message.h"

#include <QLocale>
#include <QtEndian>

#include <bit>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// These flags travel in the second byte of every encoded value. With the null flag set, no payload
// follows. With the handle flag set, two i64 fields (handle, then size) follow instead of inline
// data. readValue refuses any other bit.
constexpr quint8 kNullFlag = 0x01;
constexpr quint8 kHandleFlag = 0x02;

// Only the Reader and the read functions throw this, and only parseRequest and parseResponse catch
// it; reason becomes the tail of their error text.
struct BadMessage
{
    QString reason;
};

// Relies on WireType being contiguous, with Integer lowest and Blob highest, so one range check
// covers all six types.
bool isWireType(quint8 value)
{
    return value >= quint8(WireType::Integer) && value <= quint8(WireType::Blob);
}

} // namespace

// Every other factory starts from this, so m_null is true and m_handle is 0 until the factory
// changes them.
WireValue WireValue::null(WireType type)
{
    WireValue value;
    value.m_type = type;
    return value;
}

WireValue WireValue::integer(qint64 v)
{
    WireValue value = null(WireType::Integer);
    value.m_null = false;
    value.m_integer = v;
    return value;
}

WireValue WireValue::number(double v)
{
    WireValue value = null(WireType::Float);
    value.m_null = false;
    value.m_float = v;
    return value;
}

// A null QString gives a null value, while an empty non-null string gives a non-null empty value;
// on the wire the null flag keeps the two apart.
WireValue WireValue::string(const QString &v)
{
    WireValue value = null(WireType::String);
    value.m_null = v.isNull();
    value.m_text = v;
    return value;
}

// The day count shares m_float with Float values, so toFloat, write and readValue treat Date and
// Float the same way.
WireValue WireValue::date(OleDate v)
{
    WireValue value = null(WireType::Date);
    value.m_null = false;
    value.m_float = v.days;
    return value;
}

WireValue WireValue::clob(const QString &text)
{
    WireValue value = null(WireType::Clob);
    value.m_null = text.isNull();
    value.m_text = text;
    return value;
}

WireValue WireValue::blob(const QByteArray &bytes)
{
    WireValue value = null(WireType::Blob);
    value.m_null = bytes.isNull();
    value.m_bytes = bytes;
    return value;
}

// m_integer carries the object's size here. isLobHandle tests handle > 0, and readValue refuses a
// handle that is not positive, so only a positive handle makes this a handle value.
WireValue WireValue::lob(WireType type, qint64 handle, qint64 size)
{
    WireValue value = null(type);
    value.m_null = false;
    value.m_handle = handle;
    value.m_integer = size;
    return value;
}

// Float and Date truncate toward zero: 2.9 gives 2 and -2.9 gives -2. The other types parse m_text
// and give 0 when it is no integer; a Blob leaves m_text empty, so it gives 0. A null value
// returns the stored defaults and is not refused.
qint64 WireValue::toInteger() const
{
    switch (m_type) {
    case WireType::Integer:
        return m_integer;
    case WireType::Float:
    case WireType::Date:
        return qint64(m_float);
    default:
        return m_text.toLongLong();
    }
}

// Integer widens to double; text types parse m_text and give 0.0 when the text is no number.
double WireValue::toFloat() const
{
    switch (m_type) {
    case WireType::Integer:
        return double(m_integer);
    case WireType::Float:
    case WireType::Date:
        return m_float;
    default:
        return m_text.toDouble();
    }
}

// Float uses the shortest text that reads back to the same double: 0.1 gives "0.1". A Date goes
// through OleDate to a date-time string, and Blob bytes are read as UTF-8.
QString WireValue::toString() const
{
    if (m_null)
        return {};
    switch (m_type) {
    case WireType::Integer:
        return QString::number(m_integer);
    case WireType::Float:
        return QString::number(m_float, 'g', QLocale::FloatingPointShortest);
    case WireType::Date:
        return OleDate{m_float}.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    case WireType::Blob:
        return QString::fromUtf8(m_bytes);
    default:
        return m_text;
    }
}

// Integer values count as whole days. Every other type reads m_float, so text types give day 0.
OleDate WireValue::toDate() const
{
    return OleDate{m_type == WireType::Integer ? double(m_integer) : m_float};
}

// Only a Blob gives its own bytes. Every other type gives the UTF-8 of m_text, which stays empty
// for Integer, Float and Date and is not their toString form.
QByteArray WireValue::toBytes() const
{
    return m_type == WireType::Blob ? m_bytes : m_text.toUtf8();
}

// Nothing in the bytes names a field, so each encoder must call these methods in exactly the order
// the matching reader calls the Reader's.
class WireCodec::Writer
{
public:
    // Most messages are short: one allocation holds them whole.
    static constexpr qsizetype kInitialBytes = 512;

    Writer() { m_bytes.reserve(kInitialBytes); }

    void u8(quint8 value) { m_bytes.append(char(value)); }
    void i32(qint32 value) { append(value); }
    void i64(qint64 value) { append(value); }
    // bit_cast keeps the exact bit pattern, so NaN payloads and -0.0 survive the round trip.
    void f64(double value) { append(std::bit_cast<quint64>(value)); }
    // The field is the i32 length followed by the raw bytes: "abc" becomes 03 00 00 00 61 62 63.
    void bytes(const QByteArray &value)
    {
        i32(qint32(value.size()));
        m_bytes += value;
    }
    // The length prefix counts UTF-8 bytes, not characters.
    void text(const QString &value) { bytes(value.toUtf8()); }
    QByteArray result() const { return m_bytes; }

private:
    // qToLittleEndian makes the output the same on any host byte order.
    template <typename T>
    void append(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_bytes.append(raw, sizeof(T));
    }

    QByteArray m_bytes;
};

// m_bytes is a reference, so the array passed in must outlive the Reader; both parse functions
// keep the two on their own stack.
class WireCodec::Reader
{
public:
    // The default budget means no limit; parseResponse relies on it.
    explicit Reader(const QByteArray &bytes, qsizetype memoryBudget = std::numeric_limits<qsizetype>::max())
        : m_bytes(bytes), m_budget(memoryBudget)
    {
    }

    // Counts what a decoded part takes in memory against the budget.
    void charge(qsizetype bytes)
    {
        // The check comes before the subtraction, so the budget never goes negative. A part that
        // uses up exactly what is left passes, and any later nonzero charge fails.
        if (bytes > m_budget)
            throw BadMessage{u"the request takes more memory than allowed"_s};
        m_budget -= bytes;
    }

    // take throws before anything is indexed, so reading past the end gives "message is cut short"
    // and never reads outside the array.
    quint8 u8() { return quint8(take(1)[0]); }
    qint32 i32() { return qFromLittleEndian<qint32>(take(4).data()); }
    qint64 i64() { return qFromLittleEndian<qint64>(take(8).data()); }
    double f64() { return std::bit_cast<double>(qFromLittleEndian<quint64>(take(8).data())); }
    QByteArray bytes() { return sized().toByteArray(); }
    QString text()
    {
        const QByteArrayView utf8 = sized();
        // sized() has already charged the raw bytes, and this adds two bytes per UTF-8 byte as a
        // bound on the decoded QString. A 10-byte field therefore costs 10 + 20 = 30.
        charge(utf8.size() * qsizetype(sizeof(QChar)));
        return QString::fromUtf8(utf8);
    }
    // A count that must fit the limit; every counted item takes at least one byte.
    int count(int limit)
    {
        const qint32 value = i32();
        // Checking against the bytes left stops a forged count from driving a long loop or a large
        // reserve. With 20 bytes left, a count of 21 is refused even when it is under the limit.
        if (value < 0 || value > limit || value > m_bytes.size() - m_position)
            throw BadMessage{u"count out of range"_s};
        return value;
    }
    void expectEnd() const
    {
        if (m_position != m_bytes.size())
            throw BadMessage{u"trailing bytes"_s};
    }

private:
    // The bytes of a length-prefixed field, charged against the budget.
    QByteArrayView sized()
    {
        const qint32 size = i32();
        if (size < 0)
            throw BadMessage{u"negative length"_s};
        charge(size);
        return take(size);
    }
    QByteArrayView take(qsizetype size)
    {
        // Comparing with the remaining length instead of adding to m_position cannot overflow for
        // any nonnegative size.
        if (size > m_bytes.size() - m_position)
            throw BadMessage{u"message is cut short"_s};
        const QByteArrayView part(m_bytes.constData() + m_position, size);
        m_position += size;
        return part;
    }

    const QByteArray &m_bytes;
    qsizetype m_position = 0;
    qsizetype m_budget = 0;
};

// The layout is a type byte, a flags byte, then the payload. For example, integer 5 is 01 00
// followed by 05 and seven zero bytes; a null string is just 03 01. A handle value writes the
// handle and size as two i64 whatever its type.
void WireCodec::write(Writer &out, const WireValue &value)
{
    out.u8(quint8(value.m_type));
    out.u8((value.m_null ? kNullFlag : 0) | (value.isLobHandle() ? kHandleFlag : 0));
    if (value.m_null)
        return;
    if (value.isLobHandle()) {
        out.i64(value.m_handle);
        out.i64(value.m_integer);
        return;
    }
    switch (value.m_type) {
    case WireType::Integer:
        out.i64(value.m_integer);
        break;
    case WireType::Float:
    case WireType::Date:
        out.f64(value.m_float);
        break;
    case WireType::String:
    case WireType::Clob:
        out.text(value.m_text);
        break;
    case WireType::Blob:
        out.bytes(value.m_bytes);
        break;
    }
}

WireValue WireCodec::readValue(Reader &in)
{
    // The object is charged before anything is read, so even a 2-byte null counts a whole
    // WireValue. This bounds messages made of many tiny values.
    in.charge(sizeof(WireValue));
    const quint8 type = in.u8();
    const quint8 flags = in.u8();
    if (!isWireType(type) || (flags & ~(kNullFlag | kHandleFlag)))
        throw BadMessage{u"bad value"_s};
    WireValue value = WireValue::null(WireType(type));
    // When both flag bits are set, null wins and the handle fields are not read.
    if (flags & kNullFlag)
        return value;
    value.m_null = false;
    if (flags & kHandleFlag) {
        // A handle is accepted only for Clob and Blob, and only when positive, which matches
        // isLobHandle. The size is not checked.
        if (type != quint8(WireType::Clob) && type != quint8(WireType::Blob))
            throw BadMessage{u"bad value"_s};
        value.m_handle = in.i64();
        value.m_integer = in.i64();
        if (value.m_handle <= 0)
            throw BadMessage{u"bad value"_s};
        return value;
    }
    switch (value.m_type) {
    case WireType::Integer:
        value.m_integer = in.i64();
        break;
    case WireType::Float:
    case WireType::Date:
        value.m_float = in.f64();
        break;
    case WireType::String:
    case WireType::Clob:
        value.m_text = in.text();
        break;
    case WireType::Blob:
        value.m_bytes = in.bytes();
        break;
    }
    return value;
}

void WireCodec::write(Writer &out, const WireBind &bind)
{
    out.text(bind.name);
    out.u8(quint8(bind.type));
    out.u8(quint8(bind.direction));
    out.u8(bind.isArray ? 1 : 0);
    out.i32(qint32(bind.values.size()));
    for (const WireValue &value : bind.values)
        write(out, value);
}

// The name must be non-empty, the direction 1 to 3 and the array byte 0 or 1. A scalar must carry
// exactly one value, and an array 0 to kMaxArrayElements. The values' own types are not compared
// with bind.type.
WireBind WireCodec::readBind(Reader &in)
{
    in.charge(sizeof(WireBind));
    WireBind bind;
    bind.name = in.text();
    const quint8 type = in.u8();
    const quint8 direction = in.u8();
    const quint8 isArray = in.u8();
    if (!isWireType(type) || direction < 1 || direction > 3 || isArray > 1 || bind.name.isEmpty())
        throw BadMessage{u"bad bind"_s};
    bind.type = WireType(type);
    bind.direction = WireBind::Direction(direction);
    bind.isArray = isArray;
    const int count = in.count(kMaxArrayElements);
    if (!bind.isArray && count != 1)
        throw BadMessage{u"a scalar bind has one value"_s};
    for (int i = 0; i < count; ++i)
        bind.values.append(readValue(in));
    return bind;
}

// Each kind writes only its own fields after the kind byte. Fields a kind does not use are not
// sent and come back as defaults after parsing.
QByteArray WireCodec::encode(const WireRequest &request)
{
    Writer out;
    out.u8(quint8(request.kind));
    switch (request.kind) {
    case WireRequest::Kind::Command:
        out.text(request.text);
        break;
    case WireRequest::Kind::Execute:
        out.text(request.text);
        out.i32(request.prefetchRows);
        out.i32(qint32(request.binds.size()));
        for (const WireBind &bind : request.binds)
            write(out, bind);
        break;
    case WireRequest::Kind::Fetch:
        out.i64(request.handle);
        out.i32(request.prefetchRows);
        break;
    case WireRequest::Kind::CloseCursor:
    case WireRequest::Kind::LobFree:
        out.i64(request.handle);
        break;
    case WireRequest::Kind::LobCreate:
        out.u8(quint8(request.lobType));
        break;
    case WireRequest::Kind::LobWrite:
        out.i64(request.handle);
        out.bytes(request.data);
        break;
    case WireRequest::Kind::LobRead:
        out.i64(request.handle);
        out.i64(request.offset);
        out.i32(request.count);
        break;
    }
    return out.result();
}

WireCodec::Parsed<WireRequest> WireCodec::parseRequest(const QByteArray &bytes, qsizetype memoryBudget)
{
    try {
        Reader in(bytes, memoryBudget);
        WireRequest request;
        const quint8 kind = in.u8();
        // Accepts 1 up to the value of LobFree, so it relies on LobFree being the highest kind.
        if (kind < 1 || kind > quint8(WireRequest::Kind::LobFree))
            throw BadMessage{u"unknown request"_s};
        request.kind = WireRequest::Kind(kind);
        switch (request.kind) {
        case WireRequest::Kind::Command:
            request.text = in.text();
            break;
        case WireRequest::Kind::Execute: {
            request.text = in.text();
            request.prefetchRows = in.i32();
            const int count = in.count(kMaxBinds);
            for (int i = 0; i < count; ++i)
                request.binds.append(readBind(in));
            break;
        }
        case WireRequest::Kind::Fetch:
            request.handle = in.i64();
            request.prefetchRows = in.i32();
            break;
        case WireRequest::Kind::CloseCursor:
        case WireRequest::Kind::LobFree:
            request.handle = in.i64();
            break;
        case WireRequest::Kind::LobCreate: {
            const quint8 type = in.u8();
            if (type != quint8(WireType::Clob) && type != quint8(WireType::Blob))
                throw BadMessage{u"bad large object type"_s};
            request.lobType = WireType(type);
            break;
        }
        case WireRequest::Kind::LobWrite:
            request.handle = in.i64();
            request.data = in.bytes();
            break;
        case WireRequest::Kind::LobRead:
            request.handle = in.i64();
            request.offset = in.i64();
            request.count = in.i32();
            if (request.offset < 0 || request.count < 0)
                throw BadMessage{u"bad range"_s};
            break;
        }
        // This check runs for every kind, but only Execute and Fetch read prefetchRows; for the
        // others it is still 0.
        if (request.prefetchRows < 0 || request.prefetchRows > kMaxRows)
            throw BadMessage{u"bad row count"_s};
        in.expectEnd();
        return {request, {}};
    } catch (const BadMessage &bad) {
        return {std::nullopt, u"Malformed request: "_s + bad.reason};
    }
}

// Result writes columns, outputs and rowsAffected, then falls through into the Rows layout. A
// Result therefore ends with the same handle, end flag and rows as a Rows response.
QByteArray WireCodec::encode(const WireResponse &response)
{
    Writer out;
    out.u8(quint8(response.kind));
    switch (response.kind) {
    case WireResponse::Kind::Text:
    case WireResponse::Kind::Error:
        out.text(response.text);
        break;
    case WireResponse::Kind::Result:
        out.i32(qint32(response.columns.size()));
        for (const WireColumn &column : response.columns) {
            out.text(column.name);
            out.u8(quint8(column.type));
        }
        out.i32(qint32(response.outputs.size()));
        for (const WireBind &bind : response.outputs)
            write(out, bind);
        out.i64(response.rowsAffected);
        [[fallthrough]];
    case WireResponse::Kind::Rows:
        out.i64(response.handle);
        out.u8(response.endOfRows ? 1 : 0);
        out.i32(qint32(response.rows.size()));
        // Every row carries its own width, so rows need not match the column count.
        for (const WireRow &row : response.rows) {
            out.i32(qint32(row.size()));
            for (const WireValue &value : row)
                write(out, value);
        }
        break;
    case WireResponse::Kind::Ok:
        break;
    case WireResponse::Kind::Lob:
        out.i64(response.handle);
        break;
    case WireResponse::Kind::Data:
        out.bytes(response.data);
        break;
    }
    return out.result();
}

// No memory budget is passed here; only the counts and lengths bound a response.
WireCodec::Parsed<WireResponse> WireCodec::parseResponse(const QByteArray &bytes)
{
    try {
        Reader in(bytes);
        WireResponse response;
        const quint8 kind = in.u8();
        if (kind < 1 || kind > quint8(WireResponse::Kind::Error))
            throw BadMessage{u"unknown response"_s};
        response.kind = WireResponse::Kind(kind);
        switch (response.kind) {
        case WireResponse::Kind::Text:
        case WireResponse::Kind::Error:
            response.text = in.text();
            break;
        case WireResponse::Kind::Result: {
            const int columns = in.count(kMaxColumns);
            for (int i = 0; i < columns; ++i) {
                // The column name is read before its type byte, matching the order encode writes
                // them.
                WireColumn column{in.text(), WireType::String};
                const quint8 type = in.u8();
                if (!isWireType(type))
                    throw BadMessage{u"bad column type"_s};
                column.type = WireType(type);
                response.columns.append(column);
            }
            const int outputs = in.count(kMaxBinds);
            for (int i = 0; i < outputs; ++i)
                response.outputs.append(readBind(in));
            response.rowsAffected = in.i64();
            [[fallthrough]];
        }
        // A Result arrives here after its fall-through and reads the same tail as a Rows response.
        // Each row's width is checked against kMaxColumns but not against the number of columns.
        case WireResponse::Kind::Rows: {
            response.handle = in.i64();
            response.endOfRows = in.u8() != 0;
            const int rows = in.count(kMaxRows);
            for (int r = 0; r < rows; ++r) {
                const int width = in.count(kMaxColumns);
                WireRow row;
                row.reserve(width);
                for (int c = 0; c < width; ++c)
                    row.append(readValue(in));
                response.rows.append(row);
            }
            break;
        }
        case WireResponse::Kind::Ok:
            break;
        case WireResponse::Kind::Lob:
            response.handle = in.i64();
            break;
        case WireResponse::Kind::Data:
            response.data = in.bytes();
            break;
        }
        in.expectEnd();
        return {response, {}};
    } catch (const BadMessage &bad) {
        return {std::nullopt, u"Malformed response: "_s + bad.reason};
    }
}
