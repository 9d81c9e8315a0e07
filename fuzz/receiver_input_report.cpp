// The data bytes of one input report of the radio receiver.
#include "devices/usb/receiver_input_report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReceiverInputReport::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
