/*
 * Frames a payload for the wire: a header of magic, one flag byte and three little-endian 32-bit
 * fields (payload length, stored length, CRC-32 of the stored bytes), then the stored bytes. The
 * stored bytes are zlib-compressed when the zipped format is chosen and the payload is long
 * enough. take pulls whole frames off the front of a receive buffer, using parseHeader to check
 * the header and decodePayload to verify and inflate the body.
 */
#include "wire/wire_frame.h"

#include <QtEndian>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kMagic = QByteArrayLiteral("LWF1");
constexpr quint8 kCompressedFlag = 0x01;
constexpr quint8 kZippedFormatFlag = 0x02;
constexpr qsizetype kFlagsOffset = 4;
// Compressing a short payload costs more time than sending its few bytes saves.
constexpr qsizetype kMinCompressedBytes = 1024;

quint32 crcOf(const QByteArray &bytes)
{
    // crc32_z(0, Z_NULL, 0) gives zlib's starting CRC value.
    return quint32(crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                           size_t(bytes.size())));
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

namespace WireFrame {

Format formatFromName(const QString &name)
{
    // Any other name, empty included, selects Zipped.
    return name.compare(u"BINARY"_s, Qt::CaseInsensitive) == 0 ? Format::Binary : Format::Zipped;
}

QByteArray encode(const QByteArray &payload, Format format)
{
    QByteArray stored = payload;
    bool compressed = false;
    // Payloads under 1024 bytes are stored as they are, even in the zipped format.
    if (format == Format::Zipped && payload.size() >= kMinCompressedBytes) {
        uLongf size = compressBound(uLong(payload.size()));
        QByteArray packed(qsizetype(size), Qt::Uninitialized);
        // When compression fails, the payload is stored plain and the compressed flag stays clear.
        if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                      reinterpret_cast<const Bytef *>(payload.constData()), uLong(payload.size()), Z_BEST_SPEED)
            == Z_OK) {
            packed.resize(qsizetype(size));
            stored = packed;
            compressed = true;
        }
    }
    QByteArray frame;
    frame.reserve(kHeaderSize + stored.size());
    frame += kMagic;
    // A 2000-byte zipped payload that compresses gets flags 0x03; a 100-byte zipped one gets 0x02;
    // any binary payload gets 0.
    frame += char((compressed ? kCompressedFlag : 0) | (format == Format::Zipped ? kZippedFormatFlag : 0));
    appendU32(frame, quint32(payload.size()));
    appendU32(frame, quint32(stored.size()));
    appendU32(frame, crcOf(stored));
    frame += stored;
    return frame;
}

Format formatOf(const QByteArray &frame)
{
    // Either flag counts, so a short zipped-format frame is still answered as Zipped.
    const bool zipped = frame.startsWith(kMagic) && frame.size() > kFlagsOffset
                        && (quint8(frame[kFlagsOffset]) & (kCompressedFlag | kZippedFormatFlag));
    return zipped ? Format::Zipped : Format::Binary;
}

HeaderResult parseHeader(const QByteArray &bytes)
{
    if (bytes.size() < kHeaderSize)
        return {std::nullopt, u"Frame header is incomplete"_s};
    if (!bytes.startsWith(kMagic))
        return {std::nullopt, u"Not a Lectern wire frame"_s};
    const quint8 flags = quint8(bytes[kFlagsOffset]);
    if (flags & ~(kCompressedFlag | kZippedFormatFlag))
        return {std::nullopt, u"Unknown frame flags"_s};
    Header header;
    header.compressed = flags & kCompressedFlag;
    // Offsets 5, 9 and 13 follow the 4-byte magic and the flag byte.
    header.payloadLength = qFromLittleEndian<quint32>(bytes.constData() + 5);
    header.storedLength = qFromLittleEndian<quint32>(bytes.constData() + 9);
    header.crc = qFromLittleEndian<quint32>(bytes.constData() + 13);
    // The limit is checked before decodePayload allocates payloadLength bytes.
    if (header.payloadLength > kMaxPayloadBytes || header.storedLength > kMaxPayloadBytes)
        return {std::nullopt, u"Frame is too large"_s};
    if (!header.compressed && header.storedLength != header.payloadLength)
        return {std::nullopt, u"Frame lengths disagree"_s};
    return {header, {}};
}

PayloadResult decodePayload(const Header &header, const QByteArray &stored)
{
    // The CRC covers the stored bytes, compressed or not, as encode computed it.
    if (quint32(stored.size()) != header.storedLength || crcOf(stored) != header.crc)
        return {std::nullopt, u"Transfer verification failed"_s};
    if (!header.compressed)
        return {stored, {}};
    QByteArray payload(qsizetype(header.payloadLength), Qt::Uninitialized);
    uLongf size = header.payloadLength;
    const int status = uncompress(reinterpret_cast<Bytef *>(payload.data()), &size,
                                  reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size()));
    // The inflated size must equal the header's payload length exactly.
    if (status != Z_OK || size != header.payloadLength)
        return {std::nullopt, u"Transfer verification failed"_s};
    return {payload, {}};
}

TakeResult take(QByteArray &buffer)
{
    if (buffer.size() < kHeaderSize) {
        // With fewer bytes than a header, those so far must start the magic: "LW" waits for more,
        // while "XY" fails at once.
        if (!kMagic.startsWith(buffer.left(kMagic.size())))
            return {std::nullopt, u"Not a Lectern wire frame"_s, false};
        return {std::nullopt, {}, true};
    }
    const HeaderResult header = parseHeader(buffer);
    if (!header.header)
        return {std::nullopt, header.error, false};
    const qsizetype total = kHeaderSize + qsizetype(header.header->storedLength);
    if (buffer.size() < total)
        return {std::nullopt, {}, true};
    const PayloadResult payload = decodePayload(*header.header, buffer.mid(kHeaderSize, total - kHeaderSize));
    // The frame is removed even when its payload fails, so the next call starts at the following
    // frame.
    buffer.remove(0, total);
    return {payload.payload, payload.error, false};
}

} // namespace WireFrame
