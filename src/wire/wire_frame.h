#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One frame of the database middleware's wire format, in both directions and on both
// transports: a fixed header, then the payload, zlib-compressed in the zipped stream
// format when it is 1 KiB or longer. The header carries both lengths and a CRC-32 of the stored bytes, so that a
// damaged or cut transfer is refused before anything is allocated for it.
//
//   offset 0  "LWF1"
//          4  flags (bit 0: payload is zlib-compressed; bit 1: the sender speaks the
//             zipped stream format, which its answers should use too)
//          5  payload length before compression, u32 little-endian
//          9  stored length, u32 little-endian
//         13  CRC-32 of the stored bytes, u32 little-endian
//         17  stored bytes
namespace WireFrame {

inline constexpr int kHeaderSize = 17;
inline constexpr quint32 kMaxPayloadBytes = 64u * 1024 * 1024;

enum class Format { Zipped, Binary };

// The stream format named on the command line ("ZIPPED" unless another is named).
Format formatFromName(const QString &name);

QByteArray encode(const QByteArray &payload, Format format);
// The stream format a frame's sender speaks (Binary for bytes that are no frame).
Format formatOf(const QByteArray &frame);

struct Header
{
    bool compressed = false;
    quint32 payloadLength = 0;
    quint32 storedLength = 0;
    quint32 crc = 0;
};

// Reads a header; an error text when it is not one of ours or announces too much.
struct HeaderResult
{
    std::optional<Header> header;
    QString error;
};
HeaderResult parseHeader(const QByteArray &bytes);

// Checks and unpacks the stored bytes that follow a header.
struct PayloadResult
{
    std::optional<QByteArray> payload;
    QString error;
};
PayloadResult decodePayload(const Header &header, const QByteArray &stored);

// Takes one whole frame from the front of buffer when it holds one. Answers nothing
// while more bytes are needed; an error when the bytes cannot be a frame.
struct TakeResult
{
    std::optional<QByteArray> payload;
    QString error;
    bool needMore = false;
};
TakeResult take(QByteArray &buffer);

} // namespace WireFrame
