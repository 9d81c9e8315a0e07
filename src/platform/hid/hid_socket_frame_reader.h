#pragma once

#include "platform/hid/hid_socket_message.h"

#include <QByteArray>

#include <optional>

// Cuts the messages of the simulator socket (see HidSocketMessage) off the bytes as they
// arrive. Once a frame is malformed the reader stays failed and gives nothing more.
class HidSocketFrameReader
{
public:
    void append(const QByteArray &bytes);
    // The next complete message; std::nullopt when more bytes are needed or after a failure.
    std::optional<HidSocketMessage> next();
    bool failed() const { return m_failed; }

private:
    static constexpr int kPrefixBytes = 4;

    QByteArray m_buffer;
    bool m_failed = false;
};
