// The teacher's offline data file: saved, backed up and opened again with name and password.
#include "core/cipher/aes_envelope.h"
#include "core/lectern_error.h"
#include "model/course_plan.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/media_file.h"
#include "model/signed_in_teacher.h"
#include "support/test_helpers.h"
#include "support/test_log.h"
#include "userdata/data_file.h"
#include "userdata/q8_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// now() returns whatever the time field holds, so a test decides by hand whether two saves fall in
// the same second.
class SettableClock final : public Clock
{
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0));
};

// Shares a temporary folder, a log bound to the settable clock and a signed-in teacher with id
// 1001 and organisation 100.
class UserDataFileTest : public testing::Test
{
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The stick folder comes first, and it is the one the tests save to.
    DataFileFolders folders() const
    {
        return {path(u"stick/Lectern"_s), path(u"disk/lectern"_s), path(u"disk/lectern/lectern"_s)};
    }

    // A teacher with a sheet whose question shows a picture, and a course plan with its class.
    void fill(TQ8User &user, const QString &name)
    {
        // The last argument is true here; the program-copy test passes false instead.
        user.SetFileAccess(folders(), u"密码123"_s, true);
        user.Id = 1001;
        user.UserName = name;
        user.RealName = u"王老师"_s;
        user.CompanyId = u"7"_s;
        user.DepId = 3;
        user.DepName = u"数学组"_s;
        TQ8ExamSheet *sheet = user.Sheets().Add();
        sheet->Id = 5;
        sheet->Title = u"第一单元"_s;
        TQ8ExamQuestion *question = sheet->Questions.Add();
        question->Title = u"看图回答"_s;
        // The picture lies outside every data folder, so a test can see that the save carries its
        // bytes and that opening gives them back under another path.
        QDir().mkpath(path(u"pictures"_s));
        QFile picture(path(u"pictures/图.png"_s));
        picture.open(QIODevice::WriteOnly);
        picture.write("picture");
        question->MediaFile = picture.fileName();
        TQ8CoursePlan *plan = user.CoursePlans().Add();
        plan->ClassName = u"七年级1班"_s;
        plan->TeachClass().ClassName = u"七年级1班"_s;
    }

    QTemporaryDir m_folder;
    SettableClock m_clock;
    TestLog m_log{{}, m_clock};
    const SignedInTeacher m_teacher{1001, 100, u"王老师"_s};
};

} // namespace

TEST_F(UserDataFileTest, AFullRecordComesBackWithTheSameNameAndPassword)
{
    TQ8User user(&m_teacher);
    fill(user, u"teacher"_s);
    // OrgId is never set by fill, so the 100 afterwards comes from the signed-in teacher.
    user.SaveToFile(path(u"stick/Lectern"_s));
    EXPECT_EQ(user.OrgId, 100) << "the organisation of the signed-in teacher";
    EXPECT_EQ(user.Sheets().Items(0)->Questions.Items(0)->MediaFile, path(u"pictures/图.png"_s));
    const QString file = user.DataFilePath(path(u"stick/Lectern"_s));
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(folders().DataFolderOf(u"teacher"_s), path(u"stick/Lectern"_s));
    // The data folder holds only the data file: the picture was not copied beside it unencrypted.
    EXPECT_EQ(QDir(path(u"stick/Lectern/data"_s)).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()})
        << "nothing in the clear beside the data file";

    TQ8User opened(&m_teacher);
    opened.SetFileAccess(folders(), u"密码123"_s, true);
    opened.UserName = u"teacher"_s;
    // An empty folder argument makes LoadFromFile find the folder through folders() and UserName.
    ASSERT_TRUE(opened.LoadFromFile({}));
    EXPECT_EQ(opened.RealName, u"王老师"_s);
    EXPECT_EQ(opened.DepName, u"数学组"_s);
    EXPECT_EQ(opened.CompanyId, u"7"_s);
    ASSERT_EQ(opened.Sheets().Count(), 1);
    EXPECT_EQ(opened.Sheets().Items(0)->Title, u"第一单元"_s);
    const QString picture = opened.Sheets().Items(0)->Questions.Items(0)->MediaFile;
    EXPECT_NE(picture, path(u"pictures/图.png"_s));
    QFile extracted(picture);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly)) << picture.toStdString();
    EXPECT_EQ(extracted.readAll(), "picture");
    ASSERT_EQ(opened.CoursePlans().Count(), 1);
    EXPECT_EQ(opened.CoursePlans().Items(0)->TeachClass().ClassName, u"七年级1班"_s);

    // A second load of the unchanged file returns false instead of reading it again.
    EXPECT_FALSE(opened.LoadFromFile({})) << "an unchanged file is read once";
}

TEST_F(UserDataFileTest, AnotherPasswordOrADamagedFileFailsAndKeepsTheRecord)
{
    TQ8User user(&m_teacher);
    fill(user, u"teacher"_s);
    user.SaveToFile(path(u"disk/lectern"_s));
    const QString file = user.DataFilePath(path(u"disk/lectern"_s));

    TQ8User other(&m_teacher);
    other.SetFileAccess(folders(), u"别的密码"_s, true);
    other.UserName = u"teacher"_s;
    other.RealName = u"未变"_s;
    EXPECT_EQ(errorText([&] { other.LoadFromFile({}); }), u"密钥验证失败"_s);

    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
    const QByteArray whole = stored.readAll();
    // Dropping 5 bytes leaves a length that decryption rejects before any content is read.
    stored.resize(whole.size() - 5);
    stored.close();
    other.SetFileAccess(folders(), u"密码123"_s, true);
    EXPECT_EQ(errorText([&] { other.LoadFromFile({}); }), u"Invalid buffer size for decryption"_s);

    // The right size and key but the content cut short.
    const QByteArray key = DataFile::fileKey(u"teacher"_s, u"密码123"_s);
    const QByteArray plain = DataFile::open(whole, key);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(DataFile::seal(plain.left(plain.size() / 2), key));
    stored.close();
    EXPECT_EQ(errorText([&] { other.LoadFromFile({}); }), u"Stream read error"_s);
    // After all three failures RealName and the empty sheet list are unchanged: a failed load
    // leaves the record as it was.
    EXPECT_EQ(other.RealName, u"未变"_s);
    EXPECT_EQ(other.Sheets().Count(), 0);
}

TEST_F(UserDataFileTest, TwoTeachersOnOneStickAndTheNameAfterAnOnlineRefresh)
{
    TQ8User first(&m_teacher);
    fill(first, u"teacher@[7]"_s);
    // For this name FileUserName gives "teacher", which is why the later lookup by "teacher" finds
    // the file.
    EXPECT_EQ(first.FileUserName(), u"teacher"_s);
    first.SaveToFile(path(u"stick/Lectern"_s));
    TQ8User second(&m_teacher);
    fill(second, u"admin"_s);
    second.SaveToFile(path(u"stick/Lectern"_s));
    EXPECT_EQ(QDir(path(u"stick/Lectern/data"_s)).entryList({u"*.VK"_s}, QDir::Files).size(), 2);
    EXPECT_NE(DataFile::fileName(u"teacher"_s), DataFile::fileName(u"admin"_s));
    EXPECT_EQ(folders().DataFolderOf(u"teacher"_s), path(u"stick/Lectern"_s))
        << "the login typed offline finds the file saved after an online refresh";
    // A name with no data file on any folder gives an empty path.
    EXPECT_TRUE(folders().DataFolderOf(u"nobody"_s).isEmpty());
}

TEST(DataFileNameTest, TheNameGivesBackItsUserName)
{
    // The round trip covers non-ASCII characters and a name longer than one cipher block.
    for (const QString &name : {u"teacher"_s, u"王老师_2026@校"_s, u"a-name-longer-than-one-cipher-block"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DataFile::userNameOf(DataFile::fileName(name)), name);
    }
    const QString valid = DataFile::fileName(u"teacher"_s);
    // Empty, a plain ".VK" name, another suffix, a changed first character and two characters
    // changed at positions 20 and 21 all give an empty name, so userNameOf checks the whole name,
    // not just its suffix.
    const QString others[] = {QString(), u"notes.VK"_s, valid.chopped(3) + u".bak"_s, u"g"_s + valid.sliced(1),
                              valid.first(20) + u"zz"_s + valid.sliced(22)};
    for (const QString &other : others) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_TRUE(DataFile::userNameOf(other).isEmpty());
    }
}

TEST_F(UserDataFileTest, SavesKeepTheirBackups)
{
    TQ8User user(&m_teacher);
    fill(user, u"teacher"_s);
    const QDir data(path(u"disk/lectern/data"_s));
    // Reads the first file with the given suffix, or gives empty bytes when there is none.
    const auto bytesOf = [&](const QString &suffix) {
        QFile file(data.filePath(data.entryList({u"*."_s + suffix}, QDir::Files).value(0)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QList<QByteArray> saved;
    for (const QString &title : {u"第一单元"_s, u"第二单元"_s, u"第三单元"_s}) {
        user.Sheets().Items(0)->Title = title;
        user.SaveToFile(path(u"disk/lectern"_s));
        saved.append(bytesOf(u"VK"_s));
        if (saved.size() > 1) {
            // After the second save the .bak holds the first save's bytes, and after the third it
            // holds the second save's.
            EXPECT_EQ(bytesOf(u"bak"_s), saved[saved.size() - 2]) << "the backup holds the save before";
        }
    }
    // The titles change the saved bytes, so the backup comparisons above really tell saves apart.
    EXPECT_NE(saved[1], saved[2]);
    EXPECT_EQ(data.entryList({u"*.bak"_s}, QDir::Files).size(), 1);

    // Trace: saves at 9:30:00 and 9:30:01 give two .sav files, and the third save, still at
    // 9:30:01, gives one .sbk instead.
    TQ8User backup(&m_teacher);
    fill(backup, u"SAVEBK_teacher"_s);
    backup.SaveToFile(path(u"disk/lectern"_s));
    m_clock.time = m_clock.time.addSecs(1);
    backup.SaveToFile(path(u"disk/lectern"_s));
    backup.SaveToFile(path(u"disk/lectern"_s));
    EXPECT_EQ(data.entryList({u"*.sav"_s}, QDir::Files).size(), 2);
    EXPECT_EQ(data.entryList({u"*.sbk"_s}, QDir::Files).size(), 1) << "a save in the same second";
    EXPECT_EQ(data.entryList({u"*.bak"_s}, QDir::Files).size(), 1) << "only the ordinary teacher's";
}

TEST_F(UserDataFileTest, OnlineSavesCopyTheProgramOntoTheStickOnce)
{
    QDir().mkpath(path(u"disk/lectern/lectern/update"_s));
    for (const QString &name : {u"lectern"_s, u"lectern.log"_s, u"unins000.dat"_s, u"update/new"_s}) {
        QFile file(path(u"disk/lectern/lectern/"_s + name));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    // The program files were written into the second folder of site, and the save copies them from
    // there.
    DataFileFolders site{path(u"stick/Lectern"_s), path(u"disk/lectern/lectern"_s), path(u"disk/lectern/lectern/lectern"_s)};
    TQ8User user(&m_teacher);
    fill(user, u"teacher"_s);
    user.SetFileAccess(site, u"密码123"_s, false);
    QStringList status;
    user.SaveToFile(path(u"stick/Lectern"_s), [&](const QString &text) { status << text; });
    // One status message names the copied program file; lectern.log and the update folder stay off
    // the stick.
    EXPECT_EQ(status, QStringList{u"正在拷贝程序文件到U盘...lectern"_s});
    EXPECT_TRUE(QFileInfo(path(u"stick/Lectern/lectern"_s)).isFile());
    EXPECT_FALSE(QFileInfo::exists(path(u"stick/Lectern/lectern.log"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"stick/Lectern/update"_s)));

    status.clear();
    user.SaveToFile(path(u"stick/Lectern"_s), [&](const QString &text) { status << text; });
    // The second save copies nothing and reports nothing.
    EXPECT_TRUE(status.isEmpty()) << "the same program version is there already";
}

// The envelope written a piece at a time is byte for byte the one of the whole text,
// across partial blocks and the pieces' boundaries.
TEST(DataFileEnvelopeTest, PiecewiseEnvelopeEqualsTheWholeTextsEnvelope)
{
    const QByteArray key = DataFile::fileKey(u"teacher"_s, u"密码123"_s);
    // Sizes cover empty input, a partial block, exactly 16 bytes, 7 bytes past 65536 and exactly
    // three times 65536.
    for (const qsizetype size : {0, 5, 16, 65536 + 7, 3 * 65536}) {
        SCOPED_TRACE(size);
        QByteArray plain(size, Qt::Uninitialized);
        // A varying non-zero byte pattern, so pieces joined in the wrong order or place would show
        // in the comparison.
        for (qsizetype i = 0; i < size; ++i)
            plain[i] = char(i * 7 + 3);
        const QByteArray sealed = DataFile::seal(plain, key);
        EXPECT_EQ(sealed, AesEncryptText(plain, key));
        EXPECT_EQ(DataFile::open(sealed, key), plain);
    }
    // Three bytes fail with the same size message as the cut file.
    EXPECT_EQ(errorText([&] { DataFile::open(QByteArray(3, 'x'), key); }), u"Invalid buffer size for decryption"_s);
}
