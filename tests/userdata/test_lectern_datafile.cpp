// The technician's command for data files, run as a program.
#include "upload_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds one run of the program: its exit code, its standard output as raw bytes and its standard
// error decoded as UTF-8; exitCode starts at -1 so an unfilled run never reads as success.
struct ToolRun
{
    int exitCode = -1;
    QByteArray output;
    QString error;
};

// Starts the program at LECTERN_DATAFILE_PROGRAM, writes input to its standard input and then
// closes that channel, so a program reading a password line sees end of input instead of waiting.
// It waits at most 60 seconds before collecting the exit code and both outputs.
ToolRun datafile(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(LECTERN_DATAFILE_PROGRAM), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(LecternDatafileTest, TheDemoFileOpensWithTheDemoTeachersPasswordOnly)
{
    QTemporaryDir folder;
    // The demo command prints the path of the file it made, which must lie in the data subfolder
    // of the given folder.
    const ToolRun demo = datafile({u"demo"_s, u"--folder"_s, folder.path()});
    ASSERT_EQ(demo.exitCode, 0) << demo.error.toStdString();
    const QString file = QString::fromLocal8Bit(demo.output).trimmed();
    EXPECT_TRUE(file.startsWith(folder.path() + u"/data/"_s)) << file.toStdString();

    // No --password argument here, so the password goes in on standard input, followed by a
    // newline.
    const ToolRun dump = datafile({u"dump"_s, file, u"--user"_s, u"teacher"_s}, "lectern\n");
    ASSERT_EQ(dump.exitCode, 0) << dump.error.toStdString();
    const QJsonObject content = QJsonDocument::fromJson(dump.output).object();
    EXPECT_EQ(content[u"teacher"_s][u"realName"_s].toString(), u"李明华"_s);
    const QJsonArray students = content[u"coursePlans"_s][0][u"class"_s][u"students"_s].toArray();
    ASSERT_EQ(students.size(), 40);
    EXPECT_EQ(students[39][u"podNo"_s].toInt(), 40);
    QSet<int> types;
    for (const QJsonValue &question : content[u"sheets"_s][0][u"questions"_s].toArray())
        types.insert(question[u"type"_s].toInt());
    EXPECT_EQ(types, (QSet<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // A wrong --password exits with 1, prints the key-check message on standard error and prints
    // nothing on standard output.
    const ToolRun wrong = datafile({u"dump"_s, file, u"--user"_s, u"teacher"_s, u"--password"_s, u"guess"_s});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.error.trimmed(), u"密钥验证失败"_s);
    EXPECT_TRUE(wrong.output.isEmpty());

    // check exits 0 for the data file and 1 for a folder, while dump without --user exits 2, kept
    // apart from the 1 of a failed key check.
    const ToolRun check = datafile({u"check"_s, file});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(check.output).startsWith(u"文件完整"_s)) << check.output.constData();
    EXPECT_EQ(datafile({u"check"_s, folder.path()}).exitCode, 1);
    EXPECT_EQ(datafile({u"dump"_s, file}).exitCode, 2) << "no user given";
}

// Reuses the fixture's own server, teacher file and database helpers under a suite name of its
// own.
class LecternDatafileSync : public OfflineUploadTest
{
};

TEST_F(LecternDatafileSync, UploadsWhatAStickHoldsWithALinePerActivityAndSavesTheFile)
{
    const QString file = makeTeacherFile()->DataFilePath(stick());
    const QStringList arguments = {u"sync"_s, file, u"--user"_s, u"teacher"_s, u"--server"_s, s_server->address()};
    const ToolRun first = datafile(arguments, "lectern\n");
    ASSERT_EQ(first.exitCode, 0) << first.error.toStdString();
    // One line per activity, made of sheet title, activity caption and answer count, then a
    // summary line with both totals.
    EXPECT_EQ(QString::fromUtf8(first.output).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"演示试卷 / 离线互动：120 条答案"_s, u"数据同步完成，共上传了1个活动、120条答案"_s}));
    EXPECT_EQ(storedAnswers(), u"120/120"_s);
    expectFileStored(kAnswers);

    // The first run saved the file with every record stored, so the same command now finds nothing
    // to upload.
    const ToolRun again = datafile(arguments, "lectern\n");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(again.output).trimmed(), u"数据同步：没有需要上传的数据"_s);

    const ToolRun wrong = datafile({u"sync"_s, file, u"--user"_s, u"teacher"_s, u"--password"_s, u"guess"_s,
                                    u"--server"_s, s_server->address()});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.error.trimmed(), u"密钥验证失败"_s);
    // Without --server the command exits 2 before any upload.
    EXPECT_EQ(datafile({u"sync"_s, file, u"--user"_s, u"teacher"_s}).exitCode, 2) << "no server given";
}
