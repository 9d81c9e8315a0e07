// A frame's payload read as the server reads requests and the program reads responses.
#include "wire/wire_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    WireCodec::parseRequest(payload);
    WireCodec::parseResponse(payload);
    return 0;
}
