// Middleware frames arriving on a connection in pieces: the first byte of the input sets the
// size of every piece, the rest is the stream; frames are taken as they complete.
#include "wire/wire_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    QByteArray buffer;
    for (size_t at = 1; at < size; at += piece) {
        buffer.append(reinterpret_cast<const char *>(data + at), qsizetype(std::min(piece, size - at)));
        for (;;) {
            const WireFrame::TakeResult taken = WireFrame::take(buffer);
            if (!taken.error.isEmpty())
                return 0; // the connection is dropped
            if (!taken.payload)
                break;
        }
    }
    return 0;
}
