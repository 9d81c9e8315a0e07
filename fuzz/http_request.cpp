// What a client sends to lectern-server's HTTP transport: requests taken one after the other
// from the front of the connection's buffer, as the connection takes them.
#include "server/transport/http_request.h"
#include "wire/wire_frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const HttpRequest::Limits kLimits{QByteArrayLiteral("/scripts/jzisaproxy.dll"),
                                              qint64(WireFrame::kHeaderSize) + WireFrame::kMaxPayloadBytes};
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    while (HttpRequest::take(buffer, kLimits).request) {
    }
    return 0;
}
