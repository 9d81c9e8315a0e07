// A middleware frame: its header, then the stored bytes that follow it.
#include "wire/wire_frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const WireFrame::HeaderResult header = WireFrame::parseHeader(bytes);
    if (header.header)
        WireFrame::decodePayload(*header.header, bytes.mid(WireFrame::kHeaderSize));
    return 0;
}
