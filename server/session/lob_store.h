#pragma once

#include <QByteArray>
#include <QHash>

// The session's temporary large objects: created empty and appended to by the client, or
// made from a large result value; read in pieces; gone when freed or with the session.
class LobStore
{
public:
    static constexpr qint64 kMaxSessionBytes = 256LL * 1024 * 1024;
    static constexpr qint32 kMaxReadBytes = 1024 * 1024;
    static constexpr int kMaxObjects = 100'000;

    qint64 create();
    qint64 adopt(const QByteArray &bytes);
    void append(qint64 handle, const QByteArray &data);
    // At most kMaxReadBytes from offset; empty past the end.
    QByteArray read(qint64 handle, qint64 offset, qint32 count) const;
    const QByteArray &bytes(qint64 handle) const;
    // Freeing an object that is already gone does nothing.
    void free(qint64 handle);
    void clear();

private:
    const QByteArray &find(qint64 handle) const;
    void reserve(qint64 bytes) const;

    QHash<qint64, QByteArray> m_objects;
    qint64 m_totalBytes = 0;
    qint64 m_nextHandle = 1;
};
