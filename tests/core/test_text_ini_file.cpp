/*
 * Tests TextIniFile, an INI reader and writer over a GBK text file. Section and key names match
 * regardless of case, and reads of missing or unparsable values give the caller's default. Each
 * write rewrites the whole file with CR LF line ends, keeping the order, comments and spelling
 * already there. Instances see changes made by others. A failed rewrite leaves the previous file
 * and no partial file behind, and read or write failures throw with a message naming the path. An
 * owner-only flag narrows the permissions of the files it writes.
 */
#include "core/text_ini_file.h"
#include "support/file_size_limit.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace {

class TextIniFileTest : public ::testing::Test
{
protected:
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::filesystem::perms permissions() const
    {
        // Masks off the file type bits so only permission bits are compared.
        return std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::all;
    }

    QTemporaryDir dir;
    // Member order matters: dir must exist before path is taken from it, and path before ini is
    // built on it.
    QString path = dir.filePath(u"lectern.ini"_s);
    TextIniFile ini{path};
};

// Read and write for the owner only, 0600.
constexpr auto kOwnerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

} // namespace

TEST_F(TextIniFileTest, MissingFileReadsDefaultsAndStaysMissing)
{
    EXPECT_EQ(ini.ReadString(u"Server"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
    EXPECT_EQ(ini.ReadInteger(u"Server"_s, u"Port"_s, 9000), 9000);
    EXPECT_TRUE(ini.ReadBool(u"Server"_s, u"Secure"_s, true));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists(u"Server"_s));
    // Erasing or deleting in a missing file must not create it.
    ini.EraseSection(u"Server"_s);
    ini.DeleteKey(u"Server"_s, u"Host"_s);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TextIniFileTest, WritesAndReadsEachType)
{
    // Day 46096 is 2026-03-15, and 30,615,250 ms is 08:30:15.250, as in the OleDate tests.
    const OleDate date{46096.0};
    const OleDate dateTime{46096.0 + 30'615'250 / OleDate::kMsecsPerDay};
    const OleDate time{30'615'250 / OleDate::kMsecsPerDay};
    ini.WriteString(u"Values"_s, u"Text"_s, u"晨曦学堂 = room 1"_s);
    ini.WriteInteger(u"Values"_s, u"Integer"_s, -42);
    ini.WriteBool(u"Values"_s, u"Bool"_s, true);
    ini.WriteFloat(u"Values"_s, u"Float"_s, 0.1);
    ini.WriteDate(u"Values"_s, u"Date"_s, date);
    ini.WriteDateTime(u"Values"_s, u"DateTime"_s, dateTime);
    ini.WriteTime(u"Values"_s, u"Time"_s, time);

    // A separate reader checks what reached the file rather than one instance's own state.
    TextIniFile reader(path);
    EXPECT_EQ(reader.ReadString(u"Values"_s, u"Text"_s, {}), u"晨曦学堂 = room 1"_s);
    EXPECT_EQ(reader.ReadInteger(u"Values"_s, u"Integer"_s, 0), -42);
    EXPECT_TRUE(reader.ReadBool(u"Values"_s, u"Bool"_s, false));
    // Compared exactly, so the float must be written in a form that reads back as the same double.
    // The check below shows it is written as "0.1".
    EXPECT_EQ(reader.ReadFloat(u"Values"_s, u"Float"_s, 0), 0.1);
    EXPECT_EQ(reader.ReadDate(u"Values"_s, u"Date"_s, {}), date);
    EXPECT_DOUBLE_EQ(reader.ReadDateTime(u"Values"_s, u"DateTime"_s, {}).days, dateTime.days);
    EXPECT_DOUBLE_EQ(reader.ReadTime(u"Values"_s, u"Time"_s, {}).days, time.days);
    EXPECT_TRUE(fileBytes().contains("Bool=1\r\nFloat=0.1\r\n"));
}

TEST_F(TextIniFileTest, ReadsTheUsualTextForm)
{
    // A key before any section is ignored, and lines starting with ';' are comments. Names and
    // values are trimmed, and a value keeps any '=' after the first. For a duplicate key the first
    // value (9000) wins. An empty value reads as empty, not as the default.
    writeFile(QByteArrayLiteral("Orphan=ignored\n"
                                "; a comment\r\n"
                                "[ Server ]\n"
                                "  Host  =  10.0.0.1  \r\n"
                                "\n"
                                "Url=http://host/?a=b\n"
                                ";Port=1\n"
                                "Port=9000\n"
                                "Port=9001\n"
                                "Empty=\n"
                                "[Client]\r\n"
                                "Name=Room 1"));
    struct Case
    {
        QString section;
        QString key;
        QString expected;
    };
    const Case cases[] = {
        {u"server"_s, u"HOST"_s, u"10.0.0.1"_s},
        {u"Server"_s, u"Url"_s, u"http://host/?a=b"_s},
        {u"Server"_s, u"Port"_s, u"9000"_s},
        {u"Server"_s, u"Empty"_s, u""_s},
        {u"Client"_s, u"Name"_s, u"Room 1"_s},
        {u"Server"_s, u";Port"_s, u"default"_s},
        {u""_s, u"Orphan"_s, u"default"_s},
        {u"Client"_s, u"Host"_s, u"default"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.section + u'/' + c.key).toStdString());
        EXPECT_EQ(ini.ReadString(c.section, c.key, u"default"_s), c.expected);
    }
    EXPECT_EQ(ini.ReadSections(), QStringList({u"Server"_s, u"Client"_s}));
    // ReadSection lists each key once, in file order and spelled as in the file, whatever case the
    // caller used.
    EXPECT_EQ(ini.ReadSection(u"SERVER"_s), QStringList({u"Host"_s, u"Url"_s, u"Port"_s, u"Empty"_s}));
}

TEST_F(TextIniFileTest, RewriteKeepsOrderCommentsAndCaseOfExistingNames)
{
    writeFile(QByteArrayLiteral("; Lectern settings\n"
                                "[Server]\n"
                                "Host=10.0.0.1\n"
                                "Port=9000\n"
                                "\n"
                                "[Client]\n"
                                "Name=Room 1\n"));
    // Port keeps the file's spelling when written through "SERVER" and "port". Timeout is added at
    // the end of its section, before the blank line. Display, a new section, goes at the end of
    // the file. Client's new key Seat lands after Name. LF line ends come back as CR LF.
    ini.WriteInteger(u"SERVER"_s, u"port"_s, 9100);
    ini.WriteInteger(u"Server"_s, u"Timeout"_s, 30);
    ini.WriteString(u"Display"_s, u"Theme"_s, u"dark"_s);
    ini.WriteInteger(u"client"_s, u"Seat"_s, 5);
    EXPECT_EQ(fileBytes(), QByteArrayLiteral("; Lectern settings\r\n"
                                             "[Server]\r\n"
                                             "Host=10.0.0.1\r\n"
                                             "Port=9100\r\n"
                                             "Timeout=30\r\n"
                                             "\r\n"
                                             "[Client]\r\n"
                                             "Name=Room 1\r\n"
                                             "Seat=5\r\n"
                                             "[Display]\r\n"
                                             "Theme=dark\r\n"));
}

TEST_F(TextIniFileTest, StoresGbkText)
{
    ini.WriteString(u"学校"_s, u"名称"_s, u"晨曦学堂"_s);
    // [学校] 名称=晨曦学堂
    EXPECT_EQ(fileBytes(), QByteArray::fromHex("5bd1a7d0a35d0d0a"
                                               "c3fbb3c63db3bfead8d1a7ccc30d0a"));
    EXPECT_EQ(TextIniFile(path).ReadString(u"学校"_s, u"名称"_s, {}), u"晨曦学堂"_s);
}

TEST_F(TextIniFileTest, LineBreaksInAValueCannotAddKeys)
{
    ini.WriteString(u"Client"_s, u"Name"_s, u"Room 1\r\nAdmin=1"_s);
    // The CR and the LF each become a space, so "Admin=1" never starts a line and never becomes a
    // key.
    EXPECT_EQ(ini.ReadString(u"Client"_s, u"Name"_s, {}), u"Room 1  Admin=1"_s);
    EXPECT_EQ(ini.ReadSection(u"Client"_s), QStringList{u"Name"_s});
}

TEST_F(TextIniFileTest, SeesChangesMadeByAnotherInstance)
{
    TextIniFile other(path);
    ini.WriteInteger(u"Server"_s, u"Port"_s, 1);
    EXPECT_EQ(other.ReadInteger(u"Server"_s, u"Port"_s, 0), 1);
    other.WriteInteger(u"Server"_s, u"Port"_s, 2); // same size, written at once
    EXPECT_EQ(ini.ReadInteger(u"Server"_s, u"Port"_s, 0), 2);
    // A file rewritten from outside, even with LF ends, is picked up on the next read.
    writeFile(QByteArrayLiteral("[Server]\nPort=3\n"));
    EXPECT_EQ(ini.ReadInteger(u"Server"_s, u"Port"_s, 0), 3);
}

TEST_F(TextIniFileTest, ValuesThatDoNotParseGiveTheDefault)
{
    // "1,5" with a comma isn't a float and "yes" isn't a bool, so either default comes back.
    writeFile(QByteArrayLiteral("[Values]\nInteger=abc\nFloat=1,5\nBool=yes\nDateTime=yesterday\nTime=25:00\n"));
    EXPECT_EQ(ini.ReadInteger(u"Values"_s, u"Integer"_s, 7), 7);
    EXPECT_EQ(ini.ReadFloat(u"Values"_s, u"Float"_s, 2.5), 2.5);
    EXPECT_TRUE(ini.ReadBool(u"Values"_s, u"Bool"_s, true));
    EXPECT_FALSE(ini.ReadBool(u"Values"_s, u"Bool"_s, false));
    EXPECT_EQ(ini.ReadDateTime(u"Values"_s, u"DateTime"_s, OleDate{9.0}), OleDate{9.0});
    EXPECT_EQ(ini.ReadTime(u"Values"_s, u"Time"_s, OleDate{0.5}), OleDate{0.5});
}

TEST_F(TextIniFileTest, OwnerOnlyWritesLeaveTheFileToItsOwner)
{
    writeFile(QByteArrayLiteral("[Login]\n"));
    // Starts from 0644 so the check shows the flagged write narrowing it.
    std::filesystem::permissions(path.toStdString(), std::filesystem::perms(0644));
    ini.setOwnerOnly(true);
    ini.WriteString(u"Login"_s, u"Password"_s, u"scrambled"_s);
    EXPECT_EQ(permissions(), kOwnerOnly);

    // Another writer without the flag keeps the permissions it finds.
    TextIniFile(path).WriteString(u"Login"_s, u"User"_s, u"teacher"_s);
    EXPECT_EQ(permissions(), kOwnerOnly);

    const QString freshPath = dir.filePath(u"fresh.ini"_s);
    TextIniFile fresh(freshPath);
    fresh.setOwnerOnly(true);
    fresh.WriteString(u"Login"_s, u"Password"_s, u"scrambled"_s);
    // A file that the flagged instance creates ends up owner-only too.
    EXPECT_EQ(std::filesystem::status(freshPath.toStdString()).permissions() & std::filesystem::perms::all, kOwnerOnly);
}

TEST_F(TextIniFileTest, UnwritableOrUnreadablePathThrowsNamingIt)
{
    writeFile(QByteArrayLiteral("[Server]\n"));
    // The first target's folder doesn't exist. The second puts the file under a path that is a
    // regular file.
    for (const QString &target : QStringList{dir.filePath(u"missing/lectern.ini"_s), path + u"/lectern.ini"_s}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(errorText([&] { TextIniFile(target).WriteInteger(u"Server"_s, u"Port"_s, 1); }),
                  u"无法写入配置文件："_s + target);
    }
    // A folder given as the file throws the read message.
    EXPECT_EQ(errorText([&] { TextIniFile(dir.path()).ReadInteger(u"Server"_s, u"Port"_s, 1); }),
              u"无法读取配置文件："_s + dir.path());
}

TEST_F(TextIniFileTest, ARewriteThatFailsLeavesThePreviousFile)
{
    writeFile(QByteArrayLiteral("[Server]\nPort=1\n"));
    const QByteArray previous = fileBytes();
    {
        const FileSizeLimit limit(4096);
        // Within this scope the 64 KiB value can't be written, so the rewrite must fail.
        EXPECT_EQ(errorText([&] { ini.WriteString(u"Server"_s, u"Note"_s, QString(64 * 1024, u'x')); }),
                  u"无法写入配置文件："_s + path);
    }
    EXPECT_EQ(fileBytes(), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"lectern.ini"_s}) << "nothing half-written";
}

TEST_F(TextIniFileTest, ListsErasesAndDeletes)
{
    writeFile(QByteArrayLiteral("[A]\nx=1\ny=2\nX=3\n[B]\nz=3\n"));
    EXPECT_EQ(ini.ReadSections(), QStringList({u"A"_s, u"B"_s}));
    // "x" and "X" are one key, so X=3 is a duplicate. Only x is listed, with its first value 1.
    EXPECT_EQ(ini.ReadSection(u"a"_s), QStringList({u"x"_s, u"y"_s}));
    EXPECT_EQ(ini.ReadSectionValues(u"a"_s), QStringList({u"x=1"_s, u"y=2"_s}));
    EXPECT_TRUE(ini.ValueExists(u"A"_s, u"Y"_s));

    // Deleting removes every line with that key, both x=1 and the duplicate X=3, as the file bytes
    // below show.
    ini.DeleteKey(u"a"_s, u"X"_s);
    EXPECT_EQ(ini.ReadSectionValues(u"A"_s), QStringList{u"y=2"_s});
    EXPECT_FALSE(ini.ValueExists(u"A"_s, u"x"_s));

    // Erasing removes the section header along with its keys.
    ini.EraseSection(u"b"_s);
    EXPECT_FALSE(ini.SectionExists(u"B"_s));
    EXPECT_EQ(fileBytes(), QByteArrayLiteral("[A]\r\ny=2\r\n"));
}
