#pragma once

#include "core/ole_date.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <optional>

// The messages of the database middleware: a client request and the server's response,
// carried one per frame. Values are typed as the database binds them; a large object is
// either carried inline or referred to by the handle of a server-side object.

enum class WireType : quint8 { Integer = 1, Float = 2, String = 3, Date = 4, Clob = 5, Blob = 6 };

class WireValue
{
public:
    WireValue() = default; // a null string

    static WireValue null(WireType type);
    static WireValue integer(qint64 value);
    static WireValue number(double value);
    static WireValue string(const QString &value);
    static WireValue date(OleDate value);
    static WireValue clob(const QString &text);
    static WireValue blob(const QByteArray &bytes);
    // A large object held by the server session, read or written piecewise.
    static WireValue lob(WireType type, qint64 handle, qint64 size);

    WireType type() const { return m_type; }
    bool isNull() const { return m_null; }
    bool isLobHandle() const { return m_handle > 0; }
    qint64 handle() const { return m_handle; }
    qint64 lobSize() const { return m_integer; }

    qint64 toInteger() const;
    double toFloat() const;
    QString toString() const;
    OleDate toDate() const;
    QByteArray toBytes() const;

    friend bool operator==(const WireValue &, const WireValue &) = default;

private:
    WireType m_type = WireType::String;
    bool m_null = true;
    qint64 m_integer = 0; // integer value, or the size of a handled large object
    double m_float = 0.0; // float and date values
    QString m_text;
    QByteArray m_bytes;
    qint64 m_handle = 0;

    friend class WireCodec;
};

struct WireBind
{
    enum class Direction : quint8 { In = 1, Out = 2, InOut = 3 };

    QString name;
    WireType type = WireType::String;
    Direction direction = Direction::In;
    bool isArray = false;
    QList<WireValue> values; // one for a scalar

    friend bool operator==(const WireBind &, const WireBind &) = default;
};

struct WireColumn
{
    QString name;
    WireType type = WireType::String;

    friend bool operator==(const WireColumn &, const WireColumn &) = default;
};

using WireRow = QList<WireValue>;

struct WireRequest
{
    enum class Kind : quint8 {
        Command = 1,     // a session command text
        Execute = 2,     // a catalogue statement with binds
        Fetch = 3,       // more rows of a cursor
        CloseCursor = 4,
        LobCreate = 5,   // a temporary large object
        LobWrite = 6,    // appends data
        LobRead = 7,     // count bytes from offset
        LobFree = 8,
    };

    Kind kind = Kind::Command;
    QString text;          // Command: the command; Execute: the statement key
    QList<WireBind> binds; // Execute
    qint32 prefetchRows = 0; // Execute, Fetch
    qint64 handle = 0;     // cursor or large object
    WireType lobType = WireType::Blob; // LobCreate
    qint64 offset = 0;     // LobRead
    qint32 count = 0;      // LobRead
    QByteArray data;       // LobWrite

    friend bool operator==(const WireRequest &, const WireRequest &) = default;
};

struct WireResponse
{
    enum class Kind : quint8 {
        Text = 1,   // answer to a command
        Result = 2, // statement result: columns, first rows, outputs, cursor
        Rows = 3,   // more rows
        Ok = 4,
        Lob = 5,    // a created large object
        Data = 6,   // read bytes
        Error = 7,  // database or middleware error text ("ORA-nnnnn: ..." for database errors)
    };

    Kind kind = Kind::Ok;
    QString text;                // Text, Error
    QList<WireColumn> columns;   // Result
    QList<WireRow> rows;         // Result, Rows
    QList<WireBind> outputs;     // Result
    qint64 rowsAffected = 0;     // Result
    qint64 handle = 0;           // Result: the cursor while rows remain; Lob: the object
    bool endOfRows = true;       // Result, Rows
    QByteArray data;             // Data

    static WireResponse error(const QString &text)
    {
        WireResponse response;
        response.kind = Kind::Error;
        response.text = text;
        return response;
    }

    friend bool operator==(const WireResponse &, const WireResponse &) = default;
};

// Byte form of the messages. Parsing checks every count and length against the bytes
// left and the limits below, and answers nothing (with the reason) for a bad message.
class WireCodec
{
public:
    static constexpr int kMaxBinds = 1000;
    static constexpr int kMaxArrayElements = 100'000;
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxRows = 100'000;

    static QByteArray encode(const WireRequest &request);
    static QByteArray encode(const WireResponse &response);

    template <typename Message>
    struct Parsed
    {
        std::optional<Message> message;
        QString error;
    };
    // memoryBudget bounds what the decoded values may take in memory (every value and bind
    // counts its object as well as its text or bytes); a request beyond it is refused.
    static Parsed<WireRequest> parseRequest(const QByteArray &bytes,
                                            qsizetype memoryBudget = std::numeric_limits<qsizetype>::max());
    static Parsed<WireResponse> parseResponse(const QByteArray &bytes);

private:
    class Writer;
    class Reader;
    static void write(Writer &out, const WireValue &value);
    static void write(Writer &out, const WireBind &bind);
    static WireValue readValue(Reader &in);
    static WireBind readBind(Reader &in);
};
