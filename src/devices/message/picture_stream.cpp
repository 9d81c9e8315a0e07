/*
 * Packs a picture into its wire bytes and reads it back. ToBytes writes the header fields in
 * order, each integer little-endian, then appends the file. FromBytes accepts the bytes only when
 * the first byte equals the header size and the stored file size matches exactly what follows the
 * header.
 */
#include "devices/message/picture_stream.h"

#include <QtEndian>

namespace {

template <typename T>
void append(QByteArray &bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

template <typename T>
T read(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

QByteArray PictureStream::ToBytes() const
{
    QByteArray bytes;
    bytes.reserve(kHeaderSize + File.size());
    bytes.append(char(kHeaderSize));
    append(bytes, quint32(File.size()));
    bytes.append(char(Kind));
    append(bytes, SheetId);
    append(bytes, CoursewareNo);
    append(bytes, Number);
    return bytes + File;
}

std::optional<PictureStream> PictureStream::FromBytes(const QByteArray &bytes)
{
    if (bytes.size() < kHeaderSize || quint8(bytes.at(0)) != kHeaderSize)
        return std::nullopt;
    const quint32 size = read<quint32>(bytes, 1);
    // The sizes are compared in 64 bits, so one byte more or fewer than the header announces
    // refuses the stream.
    if (size != quint64(bytes.size() - kHeaderSize))
        return std::nullopt;
    PictureStream stream;
    stream.Kind = quint8(bytes.at(5));
    stream.SheetId = read<qint32>(bytes, 6);
    stream.CoursewareNo = read<qint32>(bytes, 10);
    stream.Number = read<qint32>(bytes, 14);
    stream.File = bytes.mid(kHeaderSize);
    return stream;
}
