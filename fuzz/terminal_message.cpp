// A terminal's datagram or line as the terminal service reads it: UTF-8 bytes made text.
#include "core/lectern_error.h"
#include "devices/message/terminal_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TQ8CMsg message;
    try {
        message.FromText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const LecternError &) {
    }
    return 0;
}
