#pragma once

#include "core/lectern_error.h"

#include <QByteArray>
#include <QIODevice>

// Exact transfers on streams; a short one is the error every stored format reports.
namespace StreamIo {

[[noreturn]] inline void throwReadError()
{
    throw LecternError(QStringLiteral("Stream read error"));
}

[[noreturn]] inline void throwWriteError()
{
    throw LecternError(QStringLiteral("Stream write error"));
}

inline QByteArray readExactly(QIODevice &source, qint64 size)
{
    QByteArray data = source.read(size);
    if (data.size() != size)
        throwReadError();
    return data;
}

inline void writeAll(QIODevice &target, const QByteArray &data)
{
    if (target.write(data) != data.size())
        throwWriteError();
}

} // namespace StreamIo
