/*
 * Exercises AttachmentOperations on the demo school. It sums attachment sizes, downloads
 * attachment 1 under a free file name while reporting progress, and writes an answer's uploaded
 * content to a file after making its folder. addAnswerWithContent stores an activity, an answer
 * and the answer's content in the open transaction. The free-name rule is checked on its own, with
 * no database.
 */
#include "demo_school.h"

#include "core/gbk.h"
#include "storage/attachment_operations.h"
#include "support/database_test.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using AttachmentOperationsDatabaseTest = DatabaseTest;

// An answer of the first demo student to question 101 with its content, in the open transaction.
qint64 addAnswerWithContent(TOracleSession &session, const QByteArray &content)
{
    // An answer belongs to an activity, so one is made first.
    const qint64 activity = addActivity(session, kDemoSheet, kDemoClass, u"随堂测试"_s);
    const QVariant now = QVariant::fromValue(OleDate::fromDateTime(QDateTime::currentDateTime()));
    TQ8OraDBIniFile ini(session);
    ini.ExecuteSection(u"TQ8ExamAnswer"_s, u"answers.save"_s,
                       {u"res_id"_s, u"datalevel"_s, u"questionid"_s, u"studentid"_s, u"activetestid"_s, u"answer"_s,
                        u"firstanstime"_s, u"lastanstime"_s, u"anscount"_s, u"isright"_s, u"score"_s, u"memo"_s,
                        u"orgid"_s, u"creator"_s, u"createdate"_s},
                       {-1, 1, 101, 100101, activity, u"C"_s, now, now, 1, 1, 5.0, QString(), 100, kDemoTeacher, now});
    const qint64 answer = ini.ReadOutput(u"res_id"_s).toInteger();
    // The content is stored by a second statement, keyed by the id the save returned.
    ini.ExecuteSection(u"TQ8ExamAnswer"_s, u"answers.upload_content"_s, {u"id"_s, u"content"_s}, {answer, content});
    return answer;
}

} // namespace

TEST_F(AttachmentOperationsDatabaseTest, SizesCountTheQuestionsWithAnAttachment)
{
    AttachmentOperations operations(m_session);
    EXPECT_GT(operations.AttachmentSizes({111}), 0);
    // Question 101 adds nothing to the sum, so it has no attachment.
    EXPECT_EQ(operations.AttachmentSizes({111, 101}), operations.AttachmentSizes({111}));
}

TEST_F(AttachmentOperationsDatabaseTest, AttachmentDownloadsIntoAFreeNameWithProgress)
{
    AttachmentOperations operations(m_session);
    QStringList lines;
    AttachmentOperations::DownloadRequest request;
    request.id = kDemoAttachment;
    // In each progress line, #PERCENT in the caption is replaced by the percentage, so the final
    // line ends with (100%).
    request.caption = u"（#PERCENT）"_s;
    const auto first = operations.DownloadAttachment(request, [&](const QString &line, int) {
        lines.append(line);
        return true;
    });
    ASSERT_TRUE(first);
    // The first file already exists, so a second download without a callback lands under a
    // different free name.
    const auto second = operations.DownloadAttachment(request, {});
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file holds the attachment's text GBK-encoded.
    EXPECT_EQ(file.readAll(), Gbk::encode(u"数轴：←—(-2)—(0)—(3)—→"_s));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u" 正在下载...（100%）"_s)) << lines.last().toStdString();
    QFile::remove(*first);
    QFile::remove(*second);

    request.id = 987654;
    // An unknown attachment yields no result.
    EXPECT_FALSE(operations.DownloadAttachment(request, {}));
}

TEST_F(AttachmentOperationsDatabaseTest, AnswerContentGoesIntoTheFileAndItsNewFolder)
{
    const QByteArray photo = QByteArray::fromHex("ffd8ffe0") + QByteArray(" answer photo");
    const qint64 answer = addAnswerWithContent(m_session, photo);
    QTemporaryDir dir;
    // The answerphoto folder does not exist yet, so the download must create it.
    const QString fileName = dir.path() + u"/answerphoto/1.jpg"_s;
    ASSERT_TRUE(AttachmentOperations(m_session).DownloadAnswerContent(answer, fileName));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), photo);
}

TEST_F(AttachmentOperationsDatabaseTest, AnswerContentNeedsAFileNameAndAnAnswer)
{
    AttachmentOperations operations(m_session);
    QTemporaryDir dir;
    // An empty file name fails. An unknown answer also fails, but only after its folder has been
    // made.
    EXPECT_FALSE(operations.DownloadAnswerContent(987654, {}));
    EXPECT_FALSE(operations.DownloadAnswerContent(987654, dir.path() + u"/photos/a.jpg"_s));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + u"/photos"_s)) << "the folder is made first";
}

TEST(AttachmentOperations, FreeFileNamesCountUp)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // A taken name gets a counter before the extension, starting at [0]: a.doc, then a[0].doc,
    // then a[1].doc.
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a.doc"_s);
    QFile(folder + u"a.doc"_s).open(QIODevice::WriteOnly);
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a[0].doc"_s);
    QFile(folder + u"a[0].doc"_s).open(QIODevice::WriteOnly);
    EXPECT_EQ(AttachmentOperations::freeFileName(folder, u"a.doc"_s), folder + u"a[1].doc"_s);
}
