/*
 * Works out how many bytes a stream cipher or digest reads: a whole-stream request rewinds, any
 * other count is clipped to what remains.
 */
#include "core/cipher/cipher_io.h"

#include "core/stream_io.h"

#include <algorithm>

namespace CipherIo {

qint64 bytesToProcess(QIODevice &source, qint64 count, bool wholeStream)
{
    if (wholeStream) {
        if (!source.seek(0))
            StreamIo::throwReadError();
        return source.size();
    }
    const qint64 left = std::max<qint64>(source.size() - source.pos(), 0);
    return std::clamp<qint64>(count, 0, left);
}

} // namespace CipherIo
