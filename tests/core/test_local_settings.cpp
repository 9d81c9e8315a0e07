/*
 * Tests LocalSettings, which keeps a main and a session group of options in a GBK settings file.
 * Loading gives defaults for missing or unparsable values, and saving writes a file only its owner
 * can read. Sign-in and lock passwords are stored scrambled, yet another installation can read
 * them back. The device id steps through a fixed range. When the file can't be read, the program
 * runs on defaults and leaves the file as it is.
 */
#include "core/gbk.h"
#include "core/local_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class LocalSettingsTest : public testing::Test
{
protected:
    // Each test gets its own temporary folder, so no file is carried over from another test.
    QString path() const { return m_dir.path() + u"/lectern.ini"_s; }

    void writeFile(const QByteArray &gbkText)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gbkText);
    }

    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LocalSettingsTest, MissingFileGivesDefaults)
{
    LocalSettings settings(path());
    settings.LoadMainSettings();
    EXPECT_TRUE(settings.session.showRealName);
    EXPECT_EQ(settings.session.quesDisplayScale, 100);
    EXPECT_TRUE(settings.session.enableUdpServer);
    EXPECT_FALSE(settings.session.enableTcpServer);
    EXPECT_TRUE(settings.main.showBkImages);
    EXPECT_EQ(settings.session.udpRepeatTimes, 6);
    EXPECT_FALSE(QFile::exists(path())) << "reading never creates the file";
}

TEST_F(LocalSettingsTest, SavedValuesLoadInAnotherRun)
{
    LocalSettings first(path());
    first.main.curSubject = u"数学"_s;
    first.main.lastLoginUser = u"zhang"_s;
    first.session.showRealName = false;
    first.session.timeoutAction = 2;
    first.session.fontColor = 0x00FF8000;
    first.session.lastUsbParam1 = u"5"_s;
    first.SaveMainSettings();
    first.SaveSessionSettings();
    // The file is GBK, so the line is looked for in its encoded form.
    EXPECT_TRUE(fileBytes().contains(Gbk::encode(u"Q8C_CurSubject=数学"_s)));
    EXPECT_TRUE(fileBytes().contains("ShowRealName=0"));
    EXPECT_EQ(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the file carries passwords";

    // A fresh instance knows only what the first one wrote to the file.
    LocalSettings second(path());
    second.LoadMainSettings();
    EXPECT_EQ(second.main.curSubject, u"数学"_s);
    EXPECT_EQ(second.main.lastLoginUser, u"zhang"_s);
    EXPECT_FALSE(second.session.showRealName);
    EXPECT_EQ(second.session.timeoutAction, 2);
    EXPECT_EQ(second.session.fontColor, 0x00FF8000);
    EXPECT_EQ(second.session.lastUsbParam1, u"5"_s);
}

TEST_F(LocalSettingsTest, ValuesThatDoNotParseGiveTheDefault)
{
    // "many" and "big" are not numbers, so 6 and 100 come back. The other two values parse.
    writeFile("[Q8Settings]\r\nQ8C_UDPRepeatTimes=many\r\nQuesDisplayScale=big\r\n"
              "Q8C_SimExtraTime=1.5\r\nQ8C_EnableTcpServer=1\r\n");
    LocalSettings settings(path());
    settings.LoadSessionSettings();
    EXPECT_EQ(settings.session.udpRepeatTimes, 6);
    EXPECT_EQ(settings.session.quesDisplayScale, 100);
    EXPECT_DOUBLE_EQ(settings.session.simExtraTime, 1.5);
    EXPECT_TRUE(settings.session.enableTcpServer);
}

TEST_F(LocalSettingsTest, MissingKeysKeepTheDisplayOptionsInForce)
{
    writeFile("[Q8Settings]\r\nQ8C_DeviceDelay=7\r\n");
    LocalSettings settings(path());
    settings.session.quesDisplayScale = 150;
    settings.session.deviceDelayMs = 3;
    settings.session.udpPkgSize = 99;
    // The scale preset to 150 survives because its key is missing, and DeviceDelay's 7 from the
    // file replaces 3. UDPPkgSize, though, is reset to 4096 even though its key is missing too.
    settings.LoadSessionSettings();
    EXPECT_EQ(settings.session.quesDisplayScale, 150);
    EXPECT_EQ(settings.session.deviceDelayMs, 7);
    EXPECT_EQ(settings.session.udpPkgSize, 4096) << "tuning values fall back to the built-in default";
}

TEST_F(LocalSettingsTest, AutoLoginPasswordIsReadByAnotherInstallation)
{
    LocalSettings settings(path());
    settings.SetAutoLogin(true, true);
    settings.RememberSignIn(u"zhang"_s, u"口令123"_s);
    // The password must not appear in the file as plain GBK text.
    EXPECT_FALSE(fileBytes().contains(Gbk::encode(u"口令123"_s)));

    QTemporaryDir otherDir;
    // A copy in another folder stands for another installation. It can decode the password because
    // the key comes from the shared auto-login key text, not from anything about the file or its
    // path.
    QFile::copy(path(), otherDir.path() + u"/other.ini"_s);
    LocalSettings other(otherDir.path() + u"/other.ini"_s);
    other.LoadMainSettings();
    EXPECT_EQ(other.GetLoginInfo(u"AUTOLOGIN"_s), u"1"_s);
    EXPECT_EQ(other.GetLoginInfo(u"USER"_s), u"zhang"_s);
    // Names are matched regardless of case: "pass" here, "PASS" below.
    EXPECT_EQ(other.GetLoginInfo(u"pass"_s), u"口令123"_s);

    // Turning auto sign-in off also clears the stored user and password in the file, as a third
    // instance shows.
    other.SetAutoLogin(false, true);
    LocalSettings third(otherDir.path() + u"/other.ini"_s);
    third.LoadMainSettings();
    EXPECT_EQ(third.GetLoginInfo(u"AUTOLOGIN"_s), u"0"_s);
    EXPECT_TRUE(third.GetLoginInfo(u"USER"_s).isEmpty());
    EXPECT_TRUE(third.GetLoginInfo(u"PASS"_s).isEmpty());
}

TEST_F(LocalSettingsTest, LockPasswordIsStoredScrambledAndOlderPlainValuesStillRead)
{
    // A plain, unscrambled value from an older file still loads. Saving then writes it scrambled.
    writeFile("[Q8Settings]\r\nQ8C_LockPod_Pwd=1234\r\n");
    LocalSettings settings(path());
    settings.LoadSessionSettings();
    EXPECT_EQ(settings.session.lockPodPassword, u"1234"_s);

    settings.session.lockPodPassword = u"8888"_s;
    settings.SaveSessionSettings();
    EXPECT_FALSE(fileBytes().contains("Q8C_LockPod_Pwd=8888"));
    LocalSettings reread(path());
    reread.LoadSessionSettings();
    EXPECT_EQ(reread.session.lockPodPassword, u"8888"_s);
}

TEST(DevActiveId, StepsThrough21To255)
{
    // Ids run 21 to 255 and wrap to 21. Any current value outside 21 to 254 gives 21: here 0, 255,
    // 256, -5 and 20.
    const std::pair<int, int> cases[] = {{0, 21}, {21, 22}, {100, 101}, {254, 255}, {255, 21}, {256, 21},
                                         {-5, 21}, {20, 21}};
    for (const auto &[current, next] : cases)
        EXPECT_EQ(LocalSettings::nextDevActiveId(current), next) << current;
}

TEST_F(LocalSettingsTest, AdvancedDevActiveIdAndActonceIdsAreWrittenAtOnce)
{
    LocalSettings settings(path());
    settings.session.devActiveId = 255;
    // AdvanceDevActiveId returns the new id and writes it to the file at once. SaveActonceIds
    // writes the two ids without a full save, as the reread shows.
    EXPECT_EQ(settings.AdvanceDevActiveId(), 21);
    settings.session.actonceSheetId = 7;
    settings.session.actonceQuestionId = 9;
    settings.SaveActonceIds();

    LocalSettings reread(path());
    reread.LoadSessionSettings();
    EXPECT_EQ(reread.session.devActiveId, 21);
    EXPECT_EQ(reread.session.actonceSheetId, 7);
    EXPECT_EQ(reread.session.actonceQuestionId, 9);
}

// Another account's file (unreadable unless we are root) or a folder in its place: the
// program runs on the defaults with one message, and the file is left as it is.
TEST_F(LocalSettingsTest, UnreadableFileGivesDefaultsForTheRunAndIsLeftAlone)
{
    LocalSettings readable(path());
    EXPECT_TRUE(readable.checkReadable().isEmpty()) << "a missing file is no problem";
    writeFile("[Q8Settings]\r\nQuesDisplayScale=150\r\n");
    EXPECT_TRUE(readable.checkReadable().isEmpty());

    const QString folderInPlace = m_dir.path() + u"/folder.ini"_s;
    ASSERT_TRUE(QDir().mkpath(folderInPlace));
    QStringList unreadable{folderInPlace};
    // Takes all permissions away. Root can still open the file, so the path counts as unreadable
    // only when opening actually fails.
    ASSERT_TRUE(QFile::setPermissions(path(), {}));
    if (!QFile(path()).open(QIODevice::ReadOnly)) // root reads it anyway
        unreadable.append(path());

    for (const QString &file : unreadable) {
        LocalSettings settings(file);
        const QString message = settings.checkReadable();
        EXPECT_TRUE(message.startsWith(u"无法读取配置文件："_s + file)) << message.toStdString();
        settings.LoadMainSettings();
        EXPECT_EQ(settings.session.quesDisplayScale, 100);
        // The value can't reach the file, but it is kept in memory for the rest of the run.
        settings.WriteUserTeachPros(u"profile"_s);
        EXPECT_EQ(settings.ReadUserTeachPros(), u"profile"_s) << "kept for the run";
        settings.SaveMainSettings();
        settings.SaveSessionSettings();
        // Advancing still returns the next id even though it can't be saved.
        EXPECT_EQ(settings.AdvanceDevActiveId(), 21);
    }
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // None of the saves in the loop rewrote the unreadable file or replaced the folder.
    EXPECT_EQ(fileBytes(), "[Q8Settings]\r\nQuesDisplayScale=150\r\n");
    EXPECT_TRUE(QFileInfo(folderInPlace).isDir());
}
