// A picture stream as a terminal receives it from the send queue.
#include "devices/message/picture_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PictureStream::FromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
