#pragma once

#include "wire/wire_message.h"

#include <QByteArray>

class TOracleSession;

// A large object: a temporary one of the server session, made to be bound, or the value
// of a field or output variable. A small value travels inline and is read without a
// request; a larger one is a handle the server reads out in pieces.
class OracleLob
{
public:
    static constexpr int kReadPieceBytes = 1024 * 1024;

    static OracleLob createTemporary(TOracleSession &session, WireType type);
    OracleLob(TOracleSession &session, const WireValue &value);

    // Appends to a large object the server holds.
    void append(const QByteArray &data);
    QByteArray read(qint64 offset, int count) const;
    QByteArray readAll() const;
    qint64 size() const;
    // Frees the server's object; an inline value has nothing to free.
    void free();

    // The value to bind.
    const WireValue &value() const { return m_value; }

private:
    TOracleSession *m_session;
    WireValue m_value;
};
