#pragma once

#include "core/gbk.h"
#include "core/ini_file.h"
#include "core/stream_io.h"

#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <memory>

class QFileDevice;

// A compact container that stores only the values, one after the other, in the order in
// which they are written; section and key names are ignored. Reading works only by
// repeating exactly the sequence of calls that wrote the stream: each read returns the next
// value and ignores section, key and default. There is no header, count or checksum, so two
// containers used on one stream one after the other continue the same byte sequence.
//
// Encoding, little-endian, without padding or type tags:
//   integer              4 bytes, signed
//   bool                 1 byte, 0x01 for true; any other byte reads as false
//   string               4-byte signed length n, then n bytes of GBK text
//   float, date and time 8 bytes, IEEE-754 double (OleDate days for the dates)
//   binary stream        4-byte signed length n, then n bytes
//
// Failures throw LecternError: "Stream read error" on reading past the end or a length
// that does not fit the bytes left, "Stream write error" on a short write. Listing,
// erasing and existence checks are not possible and throw. One thread at a time.
//
// The reads are inline: a record that loads itself through this type rather than through
// IniFile reads every value without a call of its own.
class TBinaryIniFile final : public IniFile
{
public:
    // Opens the file itself and closes it when destroyed. Opened to write it anew, the
    // values go to a new file beside it, which UpdateFile puts in its place once complete:
    // a container destroyed before (a save that failed half-way) leaves the file as it was.
    TBinaryIniFile(const QString &fileName, QIODevice::OpenMode mode);
    // Works on the caller's open stream from its current position; the caller keeps it.
    explicit TBinaryIniFile(QIODevice &stream);
    // Works on bytes in memory as on a stream at position: reads take the values from there
    // on, writes put them there (at the end: appended). The fastest form for a whole file
    // held in memory; the bytes must outlive the container, and while it writes they hold
    // room to grow beyond the values, which it cuts off when it ends.
    TBinaryIniFile(QByteArray &bytes, qsizetype position);
    ~TBinaryIniFile() override;

    QString ReadString(const QString &, const QString &, const QString &) override;
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    int ReadInteger(const QString &, const QString &, int) override { return readInt32(); }
    void WriteInteger(const QString &section, const QString &key, int value) override;
    bool ReadBool(const QString &, const QString &, bool) override { return readLittleEndian<quint8>() == 0x01; }
    void WriteBool(const QString &section, const QString &key, bool value) override;
    int ReadBinaryStream(const QString &section, const QString &key, QIODevice &target) override;
    OleDate ReadDate(const QString &, const QString &, OleDate) override { return {readDouble()}; }
    OleDate ReadDateTime(const QString &, const QString &, OleDate) override { return {readDouble()}; }
    double ReadFloat(const QString &, const QString &, double) override { return readDouble(); }
    OleDate ReadTime(const QString &, const QString &, OleDate) override { return {readDouble()}; }
    // Stores the source's total size, then copies that many bytes from its current
    // position: a source that is not at its start fails with "Stream read error" after
    // the length has been written.
    void WriteBinaryStream(const QString &section, const QString &key, QIODevice &source) override;
    void WriteDate(const QString &section, const QString &key, OleDate value) override;
    void WriteDateTime(const QString &section, const QString &key, OleDate value) override;
    void WriteFloat(const QString &section, const QString &key, double value) override;
    void WriteTime(const QString &section, const QString &key, OleDate value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString &section) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &key) override;
    // Puts a file written anew in place of the old one ("Stream write error" when that
    // fails); nothing for other streams, where every write is already in the stream.
    void UpdateFile() override;
    bool NamesMatter() const override { return false; }
    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &key) override;

private:
    static std::unique_ptr<QFileDevice> openFile(const QString &fileName, QIODevice::OpenMode mode);
    [[noreturn]] static void throwInvalidLength(qint32 length);
    QByteArray readBytes(qint64 count);
    // Exact transfers without a copy of their own: every value passes through these.
    void readInto(char *data, qint64 count);
    void writeFrom(const char *data, qint64 count);
    bool streamHolds(qint64 count) const;
    // A text that is not in memory.
    QString readStreamString(qint32 length);

    // The next count bytes in memory, without a copy.
    QByteArrayView readView(qint64 count);
    // The next count bytes in memory, to be written by the caller.
    inline char *placeFor(qint64 count);
    template <typename T>
    T readLittleEndian();
    template <typename T>
    void writeLittleEndian(T value);
    qint32 readInt32() { return readLittleEndian<qint32>(); }
    inline void writeInt32(qint32 value);
    double readDouble() { return std::bit_cast<double>(readLittleEndian<quint64>()); }
    inline void writeDouble(double value);
    // A length prefix, checked against the bytes the stream still holds.
    qint32 readLength();
    inline void writeLength(qint64 length);
    // False when a stream of known size holds fewer than count bytes past its position.
    bool holds(qint64 count) const { return m_bytes ? count <= m_end - m_position : streamHolds(count); }

    std::unique_ptr<QFileDevice> m_ownedFile;
    QIODevice *m_stream = nullptr; // none on bytes in memory
    QByteArray *m_bytes = nullptr;
    qsizetype m_position = 0; // in m_bytes
    qsizetype m_end = 0;      // of the values in m_bytes; what lies beyond is room to grow
    mutable qint64 m_knownSize = 0;
};

inline QByteArrayView TBinaryIniFile::readView(qint64 count)
{
    if (!holds(count))
        StreamIo::throwReadError();
    const QByteArrayView view(m_bytes->constData() + m_position, count);
    m_position += count;
    return view;
}

template <typename T>
Q_ALWAYS_INLINE T TBinaryIniFile::readLittleEndian()
{
    // Numbers in memory are the bulk of a file: read in place.
    if (m_bytes && qsizetype(sizeof(T)) <= m_end - m_position) {
        const T value = qFromLittleEndian<T>(m_bytes->constData() + m_position);
        m_position += qsizetype(sizeof(T));
        return value;
    }
    char bytes[sizeof(T)];
    readInto(bytes, sizeof(T));
    return qFromLittleEndian<T>(bytes);
}

inline qint32 TBinaryIniFile::readLength()
{
    const qint32 length = readInt32();
    if (length < 0)
        throwInvalidLength(length);
    if (!holds(length))
        StreamIo::throwReadError();
    return length;
}

inline QString TBinaryIniFile::ReadString(const QString &, const QString &, const QString &)
{
    const qint32 length = readLength();
    if (length == 0)
        return {};
    if (m_bytes)
        return Gbk::decode(readView(length));
    return readStreamString(length);
}
