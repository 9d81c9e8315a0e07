/*
 * Wraps one large object for reading, appending and freeing. An inline value answers reads from
 * its own bytes, while a server handle routes each call through the session. The wrapped value is
 * rebuilt after each append or free, so its size and handle follow the server's object.
 */
#include "dbclient/oracle_lob.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"

using namespace Qt::Literals::StringLiterals;

OracleLob OracleLob::createTemporary(TOracleSession &session, WireType type)
{
    return OracleLob(session, WireValue::lob(type, session.createLob(type), 0));
}

OracleLob::OracleLob(TOracleSession &session, const WireValue &value) : m_session(&session), m_value(value) {}

void OracleLob::append(const QByteArray &data)
{
    if (!m_value.isLobHandle())
        throw LecternError(u"The large object is not held by the server"_s);
    if (data.isEmpty())
        return;
    m_session->appendLob(m_value.handle(), data);
    // The tracked size grows by the appended bytes without asking the server.
    m_value = WireValue::lob(m_value.type(), m_value.handle(), m_value.lobSize() + data.size());
}

QByteArray OracleLob::read(qint64 offset, int count) const
{
    if (!m_value.isLobHandle())
        return m_value.toBytes().mid(offset, count);
    return m_session->readLob(m_value.handle(), offset, count);
}

QByteArray OracleLob::readAll() const
{
    if (!m_value.isLobHandle())
        return m_value.toBytes();
    QByteArray bytes;
    // Reads 1 MiB pieces until one comes back short or the known size is reached. With a size of
    // 0, only the short piece ends the loop.
    for (;;) {
        const QByteArray piece = read(bytes.size(), kReadPieceBytes);
        bytes += piece;
        if (piece.size() < kReadPieceBytes || (m_value.lobSize() > 0 && bytes.size() >= m_value.lobSize()))
            return bytes;
    }
}

qint64 OracleLob::size() const
{
    return m_value.isLobHandle() ? m_value.lobSize() : m_value.toBytes().size();
}

void OracleLob::free()
{
    if (!m_value.isLobHandle())
        return;
    m_session->freeLob(m_value.handle());
    // The handle is replaced by a null of the same type, so a second free does nothing.
    m_value = WireValue::null(m_value.type());
}
