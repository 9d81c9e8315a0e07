/*
 * Pins down TBinaryIniFile's byte format and its failures. Section and key names are ignored:
 * values go out in call order onto a device, a file opened by path, or a byte array from a given
 * position, and they read back only in that same order. Integers take four bytes low byte first,
 * booleans one, and floats and dates eight. Strings and binary streams take a four-byte length and
 * then their bytes. Truncation, damaged lengths, short writes and name-based calls raise errors
 * that errorText returns, and a failed save to a path leaves the previous file intact.
 */
#include "storage/binary_ini_file.h"

#include "support/file_size_limit.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

// A damaged length prefix must be refused before anything of that size is allocated: with
// this limit such an allocation aborts the test run instead of passing unnoticed.
extern "C" const char *__asan_default_options()
{
    // The 256 MB cap is far below the roughly 2 GB that a length of 0x7fffffff would request.
    // allocator_may_return_null=0 makes such a request abort instead of returning null.
    return "max_allocation_size_mb=256:allocator_may_return_null=0";
}

namespace {

using Writer = std::function<void(IniFile &)>;
using Reader = std::function<void(IniFile &)>;

const QString kSection = u"Section"_s;
const QString kKey = u"Key"_s;

// Each call starts a fresh container on an empty buffer, so the result holds only what the writer
// put out.
QByteArray writtenBytes(const Writer &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    write(ini);
    return buffer.data();
}

// Reads from a buffer holding bytes; answers whether the read consumed exactly all of them.
bool readsExactly(QByteArray bytes, const Reader &read)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    read(ini);
    return buffer.atEnd();
}

// A read-only device without a known size or position, as a pipe or socket is.
class Pipe : public QIODevice
{
public:
    explicit Pipe(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // QIODevice's own count is added because bytes it has already pulled through readData sit in
    // its buffer, not in m_bytes.
    qint64 bytesAvailable() const override { return m_bytes.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At most what is left is copied, and at the end the count is 0.
        const qint64 count = std::min(maxSize, m_bytes.size() - m_offset);
        std::copy_n(m_bytes.constData() + m_offset, count, data);
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// One field per kind of value the container writes. The defaulted equality compares every field,
// so a round trip is checked whole.
struct Pupil
{
    QString name;
    int score = 0;
    bool present = false;
    OleDate answeredAt;
    QByteArray photo;

    friend bool operator==(const Pupil &, const Pupil &) = default;
};

// The second pupil covers the edge values: a negative score, false, a negative date and an empty
// photo.
const QList<Pupil> kPupils = {
    {u"张晓明"_s, 95, true, OleDate{46096.354}, QByteArray::fromHex("89504e470d0a1a0a")},
    {u"Li Na"_s, -1, false, OleDate{-1.25}, {}},
};

// The count comes first, then each pupil's fields in one fixed order. readClass must mirror that
// order exactly, since no names are stored.
void writeClass(IniFile &ini, const QList<Pupil> &pupils)
{
    ini.WriteInteger(u"Class"_s, u"Count"_s, int(pupils.size()));
    for (const Pupil &pupil : pupils) {
        ini.WriteString(u"Pupil"_s, u"Name"_s, pupil.name);
        ini.WriteInteger(u"Pupil"_s, u"Score"_s, pupil.score);
        ini.WriteBool(u"Pupil"_s, u"Present"_s, pupil.present);
        ini.WriteDateTime(u"Pupil"_s, u"AnsweredAt"_s, pupil.answeredAt);
        QBuffer photo;
        photo.setData(pupil.photo);
        photo.open(QIODevice::ReadOnly);
        ini.WriteBinaryStream(u"Pupil"_s, u"Photo"_s, photo);
    }
}

QList<Pupil> readClass(IniFile &ini)
{
    // The stored count sizes the list before any field is read, so the loop reads exactly that
    // many records.
    QList<Pupil> pupils(ini.ReadInteger(u"Class"_s, u"Count"_s, 0));
    for (Pupil &pupil : pupils) {
        pupil.name = ini.ReadString(u"Pupil"_s, u"Name"_s, {});
        pupil.score = ini.ReadInteger(u"Pupil"_s, u"Score"_s, 0);
        pupil.present = ini.ReadBool(u"Pupil"_s, u"Present"_s, false);
        pupil.answeredAt = ini.ReadDateTime(u"Pupil"_s, u"AnsweredAt"_s, {});
        QBuffer photo(&pupil.photo);
        photo.open(QIODevice::WriteOnly);
        ini.ReadBinaryStream(u"Pupil"_s, u"Photo"_s, photo);
    }
    return pupils;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each case writes one value and compares the output with exact bytes. It then reads those bytes
// back and requires that nothing is left over.
TEST(TBinaryIniFile, EncodesEachValueExactly)
{
    struct Case
    {
        const char *name;
        Writer write;
        Reader read;
        QByteArray bytes;
    };
    // For example, 0x12345678 comes out as 78 56 34 12 and -1 as four ff bytes. The two-character
    // GBK string has length 4, counting bytes, not characters. The empty string is a bare zero
    // length and reads back empty rather than as the default.
    const Case cases[] = {
        {"empty string", [](IniFile &ini) { ini.WriteString(kSection, kKey, {}); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadString(kSection, kKey, u"default"_s), u""_s); }, QByteArray::fromHex("00000000")},
        {"GBK string", [](IniFile &ini) { ini.WriteString(kSection, kKey, u"晨曦"_s); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadString(kSection, kKey, {}), u"晨曦"_s); }, QByteArray::fromHex("04000000b3bfead8")},
        {"integer -1", [](IniFile &ini) { ini.WriteInteger(kSection, kKey, -1); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadInteger(kSection, kKey, 0), -1); }, QByteArray::fromHex("ffffffff")},
        {"integer", [](IniFile &ini) { ini.WriteInteger(kSection, kKey, 0x12345678); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadInteger(kSection, kKey, 0), 0x12345678); }, QByteArray::fromHex("78563412")},
        {"true", [](IniFile &ini) { ini.WriteBool(kSection, kKey, true); },
         [](IniFile &ini) { EXPECT_TRUE(ini.ReadBool(kSection, kKey, false)); }, QByteArray::fromHex("01")},
        {"false", [](IniFile &ini) { ini.WriteBool(kSection, kKey, false); },
         [](IniFile &ini) { EXPECT_FALSE(ini.ReadBool(kSection, kKey, true)); }, QByteArray::fromHex("00")},
        {"float", [](IniFile &ini) { ini.WriteFloat(kSection, kKey, 1.5); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadFloat(kSection, kKey, 0), 1.5); }, QByteArray::fromHex("000000000000f83f")},
        {"date", [](IniFile &ini) { ini.WriteDate(kSection, kKey, OleDate{46096.0}); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadDate(kSection, kKey, {}), OleDate{46096.0}); }, QByteArray::fromHex("000000000082e640")},
        {"date-time", [](IniFile &ini) { ini.WriteDateTime(kSection, kKey, OleDate{-1.25}); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadDateTime(kSection, kKey, {}), OleDate{-1.25}); }, QByteArray::fromHex("000000000000f4bf")},
        {"time", [](IniFile &ini) { ini.WriteTime(kSection, kKey, OleDate{0.25}); },
         [](IniFile &ini) { EXPECT_EQ(ini.ReadTime(kSection, kKey, {}), OleDate{0.25}); }, QByteArray::fromHex("000000000000d03f")},
        {"binary stream",
         [](IniFile &ini) {
             QBuffer source;
             source.setData(QByteArrayLiteral("ab"));
             source.open(QIODevice::ReadOnly);
             ini.WriteBinaryStream(kSection, kKey, source);
         },
         [](IniFile &ini) {
             QBuffer target;
             target.open(QIODevice::WriteOnly);
             EXPECT_EQ(ini.ReadBinaryStream(kSection, kKey, target), 2);
             EXPECT_EQ(target.data(), QByteArrayLiteral("ab"));
         },
         QByteArray::fromHex("02000000" "6162")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenBytes(c.write), c.bytes);
        EXPECT_TRUE(readsExactly(c.bytes, c.read));
    }
}

TEST(TBinaryIniFile, OnlyByteOneReadsTrue)
{
    struct Case
    {
        const char *hex;
        bool expected;
    };
    // The default passed is the opposite of the expected value, so a read that fell back to the
    // default would fail.
    for (const Case &c : {Case{"00", false}, Case{"01", true}, Case{"02", false}, Case{"ff", false}}) {
        SCOPED_TRACE(c.hex);
        EXPECT_TRUE(readsExactly(QByteArray::fromHex(c.hex),
                                 [&](IniFile &ini) { EXPECT_EQ(ini.ReadBool(kSection, kKey, !c.expected), c.expected); }));
    }
}

// The bytes must be the same in a file as in a buffer. They must also read back the same from a
// pipe that has no size and cannot seek.
TEST(TBinaryIniFile, RecordRoundTripsThroughFileAndBuffer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"class.dat"_s);
    {
        TBinaryIniFile ini(path, QIODevice::WriteOnly);
        writeClass(ini, kPupils);
        ini.UpdateFile();
    }
    TBinaryIniFile fromFile(path, QIODevice::ReadOnly);
    EXPECT_EQ(readClass(fromFile), kPupils);

    const QByteArray bytes = writtenBytes([](IniFile &ini) { writeClass(ini, kPupils); });
    EXPECT_EQ(bytes, fileBytes(path));
    EXPECT_TRUE(readsExactly(bytes, [](IniFile &ini) { EXPECT_EQ(readClass(ini), kPupils); }));

    Pipe pipe(bytes);
    TBinaryIniFile fromPipe(pipe);
    EXPECT_EQ(readClass(fromPipe), kPupils);
}

// The data file's form: the values written after a head already in the array, and read
// from a position in it, exactly as through a device.
TEST(TBinaryIniFile, BytesInMemoryWorkAsAStream)
{
    const QByteArray head = QByteArrayLiteral("VK25");
    const QByteArray values = writtenBytes([](IniFile &ini) { writeClass(ini, kPupils); });
    QByteArray bytes = head;
    {
        // The second argument is the position to start at, here the end of the head, so the writes
        // extend the array.
        TBinaryIniFile ini(bytes, bytes.size());
        writeClass(ini, kPupils);
        ini.WriteInteger(kSection, kKey, 7);
    }
    EXPECT_EQ(bytes, QByteArray(head + values + QByteArray::fromHex("07000000"))) << "no room to grow is left behind";

    {
        // Reading starts after the head, and the final ReadBool finds no byte left.
        TBinaryIniFile ini(bytes, head.size());
        EXPECT_EQ(readClass(ini), kPupils);
        EXPECT_EQ(ini.ReadInteger(kSection, kKey, 0), 7);
        EXPECT_EQ(errorText([&] { ini.ReadBool(kSection, kKey, false); }), u"Stream read error"_s);
    }
    // Every proper prefix, from no bytes to one short of the whole, must fail rather than yield
    // part of a class.
    for (qsizetype size = 0; size < values.size(); ++size) {
        SCOPED_TRACE(size);
        QByteArray truncated = values.left(size);
        TBinaryIniFile ini(truncated, 0);
        EXPECT_EQ(errorText([&] { readClass(ini); }), u"Stream read error"_s);
    }
    for (const char *hex : {"ffffff7f616263", "ffffffff616263"}) {
        SCOPED_TRACE(hex);
        QByteArray damaged = QByteArray::fromHex(hex);
        TBinaryIniFile ini(damaged, 0);
        EXPECT_TRUE(errorText([&] { ini.ReadString(kSection, kKey, {}); }).startsWith(u"Stream read error"_s));
    }

    QByteArray written = QByteArrayLiteral("xxxxyyyy");
    // Writing at position 0 overwrites the first four bytes and leaves the array's size and tail
    // alone.
    TBinaryIniFile(written, 0).WriteInteger(kSection, kKey, 1);
    EXPECT_EQ(written, QByteArray(QByteArray::fromHex("01000000") + "yyyy")) << "a write inside the bytes replaces them";
}

TEST(TBinaryIniFile, ReadingInAnotherOrderGoesWrong)
{
    const QByteArray bytes = writtenBytes([](IniFile &ini) {
        ini.WriteInteger(kSection, kKey, 2);
        ini.WriteString(kSection, kKey, u"晨"_s);
    });
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    // The bytes are 02000000, then a length 02000000 and two GBK bytes. Read as a string, the 2
    // becomes a length and swallows two bytes of the next prefix. The integer then takes the last
    // four bytes, leaving nothing for the third read.
    EXPECT_NE(ini.ReadString(kSection, kKey, {}), u"晨"_s);
    EXPECT_NE(ini.ReadInteger(kSection, kKey, 0), 2);
    EXPECT_EQ(errorText([&] { ini.ReadInteger(kSection, kKey, 0); }), u"Stream read error"_s);
}

TEST(TBinaryIniFile, EveryTruncationIsAReadError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"class.dat"_s);
    {
        TBinaryIniFile ini(path, QIODevice::WriteOnly);
        writeClass(ini, kPupils);
        ini.UpdateFile();
    }
    const QByteArray whole = fileBytes(path);
    // The file is cut by one byte, so the last field cannot be completed.
    ASSERT_TRUE(QFile::resize(path, whole.size() - 1));
    TBinaryIniFile truncatedFile(path, QIODevice::ReadOnly);
    EXPECT_EQ(errorText([&] { readClass(truncatedFile); }), u"Stream read error"_s);

    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(errorText([&] { readsExactly(whole.left(size), readClass); }), u"Stream read error"_s);
    }
}

TEST(TBinaryIniFile, DamagedLengthPrefixIsRefused)
{
    const Reader readString = [](IniFile &ini) { ini.ReadString(kSection, kKey, {}); };
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const Reader readBinary = [&](IniFile &ini) { ini.ReadBinaryStream(kSection, kKey, target); };
    struct Case
    {
        const char *hex;
        QString error;
    };
    // 0x7fffffff exceeds the three bytes that follow and gets the plain read error. The negative
    // lengths -1 and the lowest 32-bit integer are named in the message.
    const Case cases[] = {
        {"ffffff7f616263", u"Stream read error"_s},
        {"ffffffff616263", u"Stream read error: invalid length -1"_s},
        {"00000080616263", u"Stream read error: invalid length -2147483648"_s},
    };
    for (const Case &c : cases) {
        // Each case runs on a sequential pipe and on a random-access buffer, so the refusal must
        // hold whether or not the device's size is known.
        for (const bool sequential : {false, true}) {
            SCOPED_TRACE(std::string(c.hex) + (sequential ? " sequential" : " random access"));
            for (const Reader &read : {readString, readBinary}) {
                QByteArray bytes = QByteArray::fromHex(c.hex);
                Pipe pipe(bytes);
                QBuffer randomAccess(&bytes);
                randomAccess.open(QIODevice::ReadOnly);
                // The cast gives the conditional one common type for the Pipe and QBuffer
                // branches.
                TBinaryIniFile ini(sequential ? static_cast<QIODevice &>(pipe) : randomAccess);
                EXPECT_EQ(errorText([&] { read(ini); }), c.error);
            }
        }
    }
    // No damaged prefix may copy any byte into the target before it is refused.
    EXPECT_TRUE(target.data().isEmpty());
}

TEST(TBinaryIniFile, BinaryStreamStoresTheSourceSizeEvenWhenNotAtItsStart)
{
    QBuffer source;
    source.setData(QByteArrayLiteral("abcdef"));
    source.open(QIODevice::ReadOnly);
    source.seek(2);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(out);
    // The source holds six bytes but sits at position 2. The prefix written is 6, the whole size,
    // but only four bytes remain, so the copy fails after the prefix is already out.
    EXPECT_EQ(errorText([&] { ini.WriteBinaryStream(kSection, kKey, source); }), u"Stream read error"_s);
    EXPECT_TRUE(out.data().startsWith(QByteArray::fromHex("06000000"))) << out.data().toHex().toStdString();
}

TEST(TBinaryIniFile, ReadBinaryStreamAppendsToTheTarget)
{
    // Stored streams of 3, 0 and 2 bytes are read in turn into a target that appends after its own
    // ab. The empty one adds nothing and returns 0.
    QByteArray bytes = QByteArray::fromHex("03000000" "78797a" "00000000" "02000000" "3132");
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(stream);
    QBuffer target;
    target.setData(QByteArrayLiteral("ab"));
    target.open(QIODevice::WriteOnly | QIODevice::Append);
    EXPECT_EQ(ini.ReadBinaryStream(kSection, kKey, target), 3);
    EXPECT_EQ(ini.ReadBinaryStream(kSection, kKey, target), 0);
    EXPECT_EQ(ini.ReadBinaryStream(kSection, kKey, target), 2);
    EXPECT_EQ(target.data(), QByteArrayLiteral("abxyz12"));
}

TEST(TBinaryIniFile, NameBasedOperationsAreUnsupported)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TBinaryIniFile ini(buffer);
    // Every operation that needs names or a lookup raises the same error, since no names are
    // stored.
    const std::function<void()> operations[] = {
        [&] { ini.ReadSection(kSection); },
        [&] { ini.ReadSections(); },
        [&] { ini.ReadSectionValues(kSection); },
        [&] { ini.EraseSection(kSection); },
        [&] { ini.DeleteKey(kSection, kKey); },
        [&] { ini.SectionExists(kSection); },
        [&] { ini.ValueExists(kSection, kKey); },
    };
    for (const auto &operation : operations)
        EXPECT_EQ(errorText(operation), u"Unsupported for Binary INI files"_s);
    ini.UpdateFile();
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(TBinaryIniFile, ContainersOnOneStreamContinueTheSequence)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Containers keep no position of their own: a second one on the buffer continues where the
    // device stands, and after seek(0) fresh readers take the values in turn.
    TBinaryIniFile(buffer).WriteInteger(kSection, kKey, 1);
    TBinaryIniFile(buffer).WriteString(kSection, kKey, u"a"_s);
    EXPECT_EQ(buffer.data(), QByteArray::fromHex("01000000" "0100000061"));

    buffer.seek(0);
    EXPECT_EQ(TBinaryIniFile(buffer).ReadInteger(kSection, kKey, 0), 1);
    EXPECT_EQ(TBinaryIniFile(buffer).ReadString(kSection, kKey, {}), u"a"_s);
}

TEST(TBinaryIniFile, OwnsOnlyTheFileItOpens)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A container built on a device leaves it open and writable once destroyed. Only one built
    // from a path closes what it opened.
    TBinaryIniFile(buffer).WriteInteger(kSection, kKey, 1);
    EXPECT_TRUE(buffer.isOpen());
    EXPECT_EQ(buffer.write("x"), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"values.dat"_s);
    {
        TBinaryIniFile ini(path, QIODevice::WriteOnly);
        EXPECT_EQ(ini.FileName(), path);
        ini.WriteInteger(kSection, kKey, 42);
        ini.UpdateFile();
    }
    EXPECT_EQ(fileBytes(path), QByteArray::fromHex("2a000000")); // flushed and closed
    EXPECT_EQ(TBinaryIniFile(path, QIODevice::ReadOnly).ReadInteger(kSection, kKey, 0), 42);

    const QString missing = dir.filePath(u"missing.dat"_s);
    // A missing path opened for reading fails in the constructor, with the path in the message.
    EXPECT_EQ(errorText([&] { TBinaryIniFile(missing, QIODevice::ReadOnly); }), u"无法打开文件："_s + missing);
}

TEST(TBinaryIniFile, ShortWriteIsAWriteError)
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(readOnly);
    // A write that the device refuses is reported as a write error.
    EXPECT_EQ(errorText([&] { ini.WriteInteger(kSection, kKey, 1); }), u"Stream write error"_s);
}

TEST(TBinaryIniFile, ASaveThatFailsHalfWayLeavesThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"class.dat"_s);
    {
        TBinaryIniFile ini(path, QIODevice::WriteOnly);
        writeClass(ini, kPupils);
        ini.UpdateFile();
    }
    // These are the bytes of the first save, and each failed save must leave exactly them.
    const QByteArray previous = fileBytes(path);

    const QByteArray big(64 * 1024, 'x');
    const std::vector<std::pair<const char *, std::function<void()>>> interruptions = {
        {"an error in the middle of the values",
         [&] {
             TBinaryIniFile ini(path, QIODevice::WriteOnly);
             writeClass(ini, {{u"新"_s, 1, true, OleDate{}, {}}});
             QBuffer source;
             source.setData(big);
             source.open(QIODevice::ReadOnly);
             // Starting at position 1 makes WriteBinaryStream fail after its length prefix, so the
             // save breaks off part-way.
             source.seek(1);
             ini.WriteBinaryStream(kSection, kKey, source);
             ini.UpdateFile();
         }},
        {"a disk that fills up",
         [&] {
             // Under a FileSizeLimit of 4096, four 64 KiB strings cannot all be written, as the
             // case's name says.
             const FileSizeLimit limit(4096);
             TBinaryIniFile ini(path, QIODevice::WriteOnly);
             for (int i = 0; i < 4; ++i)
                 ini.WriteString(kSection, kKey, QString::fromLatin1(big));
             ini.UpdateFile();
         }},
    };
    for (const auto &[name, save] : interruptions) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(errorText(save).isEmpty());
        EXPECT_EQ(fileBytes(path), previous);
        // Afterwards only the original file remains: no partial or side file survives the failure.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"class.dat"_s}) << "nothing half-written";
    }
}
