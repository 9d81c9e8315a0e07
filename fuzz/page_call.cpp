// The text a hosted page hands to the program with each window.external.ExecCmd call (a
// JSON array in a prompt), read as the main window's pages read it.
#include "app/page_bridge.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    PageBridge::parseCall(PageBridge::kPromptMarker, text);
    return 0;
}
