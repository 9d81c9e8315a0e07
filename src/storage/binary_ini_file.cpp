#include "storage/binary_ini_file.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/stream_io.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <bit>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Large values are copied in pieces of this size, so that memory follows the bytes that
// actually arrive and not the length a damaged file claims.
constexpr qint64 kChunkSize = 64 * 1024;
// How long a sequential device may take to deliver the rest of a value.
constexpr int kReadWaitMsecs = 30'000;

[[noreturn]] void throwUnsupported()
{
    throw LecternError(u"Unsupported for Binary INI files"_s);
}

template <typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

template <typename ReadChunk>
void copyBytes(qint64 count, ReadChunk readChunk, QIODevice &target)
{
    for (qint64 copied = 0; copied < count;) {
        const QByteArray chunk = readChunk(std::min(count - copied, kChunkSize));
        StreamIo::writeAll(target, chunk);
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

TBinaryIniFile::~TBinaryIniFile() = default;

bool TBinaryIniFile::holds(qint64 count) const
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
    QByteArray bytes;
    while (bytes.size() < count) {
        const QByteArray chunk = m_stream->read(std::min(count - bytes.size(), kChunkSize));
        if (chunk.isEmpty() && !m_stream->waitForReadyRead(kReadWaitMsecs))
            StreamIo::throwReadError();
        bytes += chunk;
    }
    return bytes;
}

qint32 TBinaryIniFile::readInt32()
{
    return qFromLittleEndian<qint32>(readBytes(sizeof(qint32)).constData());
}

void TBinaryIniFile::writeInt32(qint32 value)
{
    StreamIo::writeAll(*m_stream, littleEndian(value));
}

double TBinaryIniFile::readDouble()
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(readBytes(sizeof(quint64)).constData()));
}

void TBinaryIniFile::writeDouble(double value)
{
    StreamIo::writeAll(*m_stream, littleEndian(std::bit_cast<quint64>(value)));
}

qint32 TBinaryIniFile::readLength()
{
    const qint32 length = readInt32();
    if (length < 0)
        throw LecternError(u"Stream read error: invalid length %1"_s.arg(length));
    if (!holds(length))
        StreamIo::throwReadError();
    return length;
}

void TBinaryIniFile::writeLength(qint64 length)
{
    if (length > std::numeric_limits<qint32>::max())
        throw LecternError(u"Stream write error: %1 bytes are too many for one value"_s.arg(length));
    writeInt32(qint32(length));
}

QString TBinaryIniFile::ReadString(const QString &, const QString &, const QString &)
{
    return Gbk::decode(readBytes(readLength()));
}

void TBinaryIniFile::WriteString(const QString &, const QString &, const QString &value)
{
    const QByteArray bytes = Gbk::encode(value);
    writeLength(bytes.size());
    StreamIo::writeAll(*m_stream, bytes);
}

int TBinaryIniFile::ReadInteger(const QString &, const QString &, int)
{
    return readInt32();
}

void TBinaryIniFile::WriteInteger(const QString &, const QString &, int value)
{
    writeInt32(value);
}

bool TBinaryIniFile::ReadBool(const QString &, const QString &, bool)
{
    return readBytes(1).front() == 0x01;
}

void TBinaryIniFile::WriteBool(const QString &, const QString &, bool value)
{
    StreamIo::writeAll(*m_stream, QByteArray(1, value ? '\x01' : '\x00'));
}

int TBinaryIniFile::ReadBinaryStream(const QString &, const QString &, QIODevice &target)
{
    const qint32 length = readLength();
    copyBytes(length, [this](qint64 count) { return readBytes(count); }, target);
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
    copyBytes(length, readSource, *m_stream);
}

OleDate TBinaryIniFile::ReadDate(const QString &, const QString &, OleDate)
{
    return {readDouble()};
}

OleDate TBinaryIniFile::ReadDateTime(const QString &, const QString &, OleDate)
{
    return {readDouble()};
}

double TBinaryIniFile::ReadFloat(const QString &, const QString &, double)
{
    return readDouble();
}

OleDate TBinaryIniFile::ReadTime(const QString &, const QString &, OleDate)
{
    return {readDouble()};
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
