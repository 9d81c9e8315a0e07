/*
 * Holds the session's temporary large objects as byte arrays under rising handles. A running byte
 * total lets adopt and append refuse growth past kMaxSessionBytes before they change anything;
 * free and clear give bytes back to that total.
 */
#include "server/session/lob_store.h"

#include "core/lectern_error.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

qint64 LobStore::create()
{
    return adopt({});
}

qint64 LobStore::adopt(const QByteArray &bytes)
{
    if (m_objects.size() >= kMaxObjects)
        throw LecternError(u"ORA-01652: unable to extend temp segment (too many large objects)"_s);
    // Both limits are checked before the handle is taken, so a refused adopt leaves the store and
    // the next handle unchanged.
    reserve(bytes.size());
    const qint64 handle = m_nextHandle++;
    m_objects.insert(handle, bytes);
    m_totalBytes += bytes.size();
    return handle;
}

void LobStore::append(qint64 handle, const QByteArray &data)
{
    // Called only for its throw: an unknown handle fails before any bytes are counted.
    find(handle);
    reserve(data.size());
    m_objects[handle] += data;
    m_totalBytes += data.size();
}

QByteArray LobStore::read(qint64 handle, qint64 offset, qint32 count) const
{
    const QByteArray &bytes = find(handle);
    if (offset >= bytes.size())
        return {};
    // count is capped by kMaxReadBytes and by the bytes left, so asking for 10 bytes at offset 95
    // of a 100-byte object gives 5.
    return bytes.mid(offset, std::min<qint64>(std::min(count, kMaxReadBytes), bytes.size() - offset));
}

const QByteArray &LobStore::bytes(qint64 handle) const
{
    return find(handle);
}

void LobStore::free(qint64 handle)
{
    const auto it = m_objects.constFind(handle);
    if (it == m_objects.constEnd())
        return;
    m_totalBytes -= it->size();
    m_objects.erase(it);
}

void LobStore::clear()
{
    m_objects.clear();
    m_totalBytes = 0;
}

const QByteArray &LobStore::find(qint64 handle) const
{
    const auto it = m_objects.constFind(handle);
    if (it == m_objects.constEnd())
        throw LecternError(u"ORA-22922: nonexistent LOB value"_s);
    return *it;
}

void LobStore::reserve(qint64 bytes) const
{
    // Comparing against the room left avoids adding to the total; with 255 MiB held, a 2 MiB
    // request is refused.
    if (bytes > kMaxSessionBytes - m_totalBytes)
        throw LecternError(u"ORA-01652: unable to extend temp segment (large objects exceed 256 MiB)"_s);
}
