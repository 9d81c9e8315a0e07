// The body of one frame on the pod simulator's local socket.
#include "platform/hid/hid_socket_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HidSocketMessage::fromBody(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
