/*
 * Sizes a run of bytes for the stream ciphers and digests and reads or writes exactly that many,
 * throwing LecternError on any short transfer.
 */
#include "app/cipher/stream_io.h"

#include "platform/lectern_error.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace CipherIo {

qint64 bytesToProcess(QIODevice &source, qint64 count, bool wholeStream)
{
    if (wholeStream) {
        // A whole-stream request fails when the device cannot be rewound.
        if (!source.seek(0))
            throw LecternError(u"Stream read error"_s);
        return source.size();
    }
    // A position past the end counts as zero bytes left; e.g. size 100, position 90 and count 50
    // give 10.
    const qint64 left = std::max<qint64>(source.size() - source.pos(), 0);
    return std::clamp<qint64>(count, 0, left);
}

QByteArray readExactly(QIODevice &source, qint64 size)
{
    QByteArray data = source.read(size);
    if (data.size() != size)
        throw LecternError(u"Stream read error"_s);
    return data;
}

void writeAll(QIODevice &target, const QByteArray &data)
{
    if (target.write(data) != data.size())
        throw LecternError(u"Stream write error"_s);
}

} // namespace CipherIo
