#include "storage/binary_ini_file.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/stream_io.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Large values are copied in pieces of this size, so that memory follows the bytes that
// actually arrive and not the length a damaged file claims.
constexpr qint64 kChunkSize = 64 * 1024;
// How long a sequential device may take to deliver the rest of a value.
constexpr int kReadWaitMsecs = 30'000;
// The least growth of bytes in memory.
constexpr qsizetype kMinimumGrowth = 4096;

[[noreturn]] void throwUnsupported()
{
    throw LecternError(u"Unsupported for Binary INI files"_s);
}

[[noreturn]] Q_NEVER_INLINE void throwTooLong(qint64 length)
{
    throw LecternError(u"Stream write error: %1 bytes are too many for one value"_s.arg(length));
}

template <typename ReadChunk, typename WriteChunk>
void copyBytes(qint64 count, ReadChunk readChunk, WriteChunk writeChunk)
{
    for (qint64 copied = 0; copied < count;) {
        const QByteArray chunk = readChunk(std::min(count - copied, kChunkSize));
        writeChunk(chunk);
        copied += chunk.size();
    }
}

} // namespace

TBinaryIniFile::TBinaryIniFile(const QString &fileName, QIODevice::OpenMode mode)
    : IniFile(fileName), m_ownedFile(openFile(fileName, mode)), m_stream(m_ownedFile.get())
{
}

std::unique_ptr<QFileDevice> TBinaryIniFile::openFile(const QString &fileName, QIODevice::OpenMode mode)
{
    const bool writesAnew = (mode & QIODevice::ReadWrite) == QIODevice::WriteOnly && !(mode & QIODevice::Append);
    std::unique_ptr<QFileDevice> file;
    if (writesAnew)
        file = std::make_unique<QSaveFile>(fileName);
    else
        file = std::make_unique<QFile>(fileName);
    if (!file->open(mode))
        throw LecternError(u"无法打开文件："_s + fileName);
    return file;
}

void TBinaryIniFile::UpdateFile()
{
    auto *anew = dynamic_cast<QSaveFile *>(m_ownedFile.get());
    if (anew && anew->isOpen() && !anew->commit())
        StreamIo::throwWriteError();
}

TBinaryIniFile::TBinaryIniFile(QIODevice &stream) : m_stream(&stream) {}

TBinaryIniFile::TBinaryIniFile(QByteArray &bytes, qsizetype position)
    : m_bytes(&bytes), m_position(position), m_end(bytes.size())
{
}

TBinaryIniFile::~TBinaryIniFile()
{
    if (m_bytes)
        m_bytes->truncate(m_end);
}

// Out of line, so that the values' paths stay short.
void TBinaryIniFile::throwInvalidLength(qint32 length)
{
    throw LecternError(u"Stream read error: invalid length %1"_s.arg(length));
}

bool TBinaryIniFile::streamHolds(qint64 count) const
{
    if (m_stream->isSequential())
        return true;
    // Asking a file for its size is a system call; a stream only grows while it is open,
    // so the size seen last is asked again only when it is too small.
    if (count <= m_knownSize - m_stream->pos())
        return true;
    m_knownSize = m_stream->size();
    return count <= m_knownSize - m_stream->pos();
}

QByteArray TBinaryIniFile::readBytes(qint64 count)
{
    if (!holds(count))
        StreamIo::throwReadError();
    if (m_bytes)
        return readView(count).toByteArray();
    QByteArray bytes;
    while (bytes.size() < count) {
        const QByteArray chunk = m_stream->read(std::min(count - bytes.size(), kChunkSize));
        if (chunk.isEmpty() && !m_stream->waitForReadyRead(kReadWaitMsecs))
            StreamIo::throwReadError();
        bytes += chunk;
    }
    return bytes;
}

void TBinaryIniFile::readInto(char *data, qint64 count)
{
    if (m_bytes) {
        std::memcpy(data, readView(count).data(), size_t(count));
        return;
    }
    if (!holds(count))
        StreamIo::throwReadError();
    for (qint64 done = 0; done < count;) {
        const qint64 read = m_stream->read(data + done, count - done);
        if (read < 0 || (read == 0 && !m_stream->waitForReadyRead(kReadWaitMsecs)))
            StreamIo::throwReadError();
        done += read;
    }
}

// A library built position-independent calls its other functions through their symbols:
// the write helpers below are inline so that a value costs no call of its own.

inline char *TBinaryIniFile::placeFor(qint64 count)
{
    const qsizetype end = m_position + count;
    // The array grows by doubling and is cut to the values written when the container
    // ends: appending a few bytes at a time then costs a copy and a comparison.
    if (end > m_bytes->size())
        m_bytes->resize(std::max({end, 2 * m_bytes->size(), kMinimumGrowth}));
    char *place = m_bytes->data() + m_position;
    m_position = end;
    m_end = std::max(m_end, end);
    return place;
}

void TBinaryIniFile::writeFrom(const char *data, qint64 count)
{
    if (m_bytes) {
        std::memcpy(placeFor(count), data, size_t(count));
        return;
    }
    if (m_stream->write(data, count) != count)
        StreamIo::throwWriteError();
}

template <typename T>
Q_ALWAYS_INLINE void TBinaryIniFile::writeLittleEndian(T value)
{
    if (m_bytes && m_position + qsizetype(sizeof(T)) <= m_bytes->size()) {
        qToLittleEndian(value, m_bytes->data() + m_position);
        m_position += qsizetype(sizeof(T));
        m_end = std::max(m_end, m_position);
        return;
    }
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    writeFrom(bytes, sizeof(T));
}

inline void TBinaryIniFile::writeInt32(qint32 value)
{
    writeLittleEndian(value);
}

inline void TBinaryIniFile::writeDouble(double value)
{
    writeLittleEndian(std::bit_cast<quint64>(value));
}

inline void TBinaryIniFile::writeLength(qint64 length)
{
    if (length > std::numeric_limits<qint32>::max())
        throwTooLong(length);
    writeInt32(qint32(length));
}

QString TBinaryIniFile::readStreamString(qint32 length)
{
    // The length is checked against the stream, so a stream of known size holds it all;
    // a sequential one is read piece by piece as it arrives.
    if (m_stream->isSequential())
        return Gbk::decode(readBytes(length));
    QByteArray bytes(length, Qt::Uninitialized);
    readInto(bytes.data(), length);
    return Gbk::decode(bytes);
}

void TBinaryIniFile::WriteString(const QString &, const QString &, const QString &value)
{
    if (m_bytes && Gbk::isAscii(value)) {
        writeLength(value.size());
        std::transform(value.begin(), value.end(), placeFor(value.size()), [](QChar c) { return char(c.unicode()); });
        return;
    }
    const QByteArray bytes = Gbk::encode(value);
    writeLength(bytes.size());
    writeFrom(bytes.constData(), bytes.size());
}

void TBinaryIniFile::WriteInteger(const QString &, const QString &, int value)
{
    writeInt32(value);
}

void TBinaryIniFile::WriteBool(const QString &, const QString &, bool value)
{
    writeLittleEndian<quint8>(value ? 0x01 : 0x00);
}

int TBinaryIniFile::ReadBinaryStream(const QString &, const QString &, QIODevice &target)
{
    const qint32 length = readLength();
    copyBytes(
        length, [this](qint64 count) { return readBytes(count); },
        [&target](const QByteArray &chunk) { StreamIo::writeAll(target, chunk); });
    return length;
}

void TBinaryIniFile::WriteBinaryStream(const QString &, const QString &, QIODevice &source)
{
    const qint64 length = source.size();
    writeLength(length);
    const auto readSource = [&source](qint64 count) {
        QByteArray chunk = source.read(count);
        if (chunk.isEmpty())
            StreamIo::throwReadError();
        return chunk;
    };
    copyBytes(length, readSource, [this](const QByteArray &chunk) { writeFrom(chunk.constData(), chunk.size()); });
}

void TBinaryIniFile::WriteDate(const QString &, const QString &, OleDate value)
{
    writeDouble(value.days);
}

void TBinaryIniFile::WriteDateTime(const QString &, const QString &, OleDate value)
{
    writeDouble(value.days);
}

void TBinaryIniFile::WriteFloat(const QString &, const QString &, double value)
{
    writeDouble(value);
}

void TBinaryIniFile::WriteTime(const QString &, const QString &, OleDate value)
{
    writeDouble(value.days);
}

QStringList TBinaryIniFile::ReadSection(const QString &)
{
    throwUnsupported();
}

QStringList TBinaryIniFile::ReadSections()
{
    throwUnsupported();
}

QStringList TBinaryIniFile::ReadSectionValues(const QString &)
{
    throwUnsupported();
}

void TBinaryIniFile::EraseSection(const QString &)
{
    throwUnsupported();
}

void TBinaryIniFile::DeleteKey(const QString &, const QString &)
{
    throwUnsupported();
}

bool TBinaryIniFile::SectionExists(const QString &)
{
    throwUnsupported();
}

bool TBinaryIniFile::ValueExists(const QString &, const QString &)
{
    throwUnsupported();
}
