// Media files of questions fetched before they are shown: offline from the teacher's media
// files, online from the school database's attachments.
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/media_file.h"
#include "model/media_file_downloader.h"
#include "support/database_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A question id whose attachment row exists in the demo database.
constexpr int kQuestionWithAttachment = 111;

TQ8ExamQuestion *addQuestion(TQ8ExamSheet &sheet, int qno, const QString &mediaFile)
{
    TQ8ExamQuestion *question = sheet.Questions.Add();
    question->Qno = qno;
    question->MediaFile = mediaFile;
    return question;
}

using MediaFileDownloaderDatabaseTest = DatabaseTest;

} // namespace

TEST(MediaFileDownloaderTest, OfflineReferencesBecomeTheExtractedFilesUntilTheTeacherCancels)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"a.png"_s);
    QFile(picture).open(QIODevice::WriteOnly);
    TQ8MediaFileList media;
    // InitFromFile returns the reference text that questions use to name this entry.
    const QString reference = media.Add()->InitFromFile(1, picture);
    TQ8ExamSheet sheet;
    addQuestion(sheet, 1, reference);
    // A reference that no entry in the list matches, so it is left unchanged.
    addQuestion(sheet, 2, u"[Q8Q_ATTACH_FILE=b.png:{00000000-0000-0000-0000-000000000000}]"_s);
    addQuestion(sheet, 3, reference);

    QStringList reported;
    TQ8MediaFileDownloader downloader(media);
    // The callback gets each question's text and percent, 1 * 100 / 3 = 33 and then 66. Its second
    // call returns false, which cancels the fetch, and FetchForSheet then returns false.
    EXPECT_FALSE(downloader.FetchForSheet(sheet, [&](const QString &text, int percent) {
        reported << text + u' ' + QString::number(percent);
        return reported.size() < 2;
    }));
    EXPECT_EQ(reported, (QStringList{u"题目1.  正在提取...#PERCENT 33"_s, u"题目2.  正在提取...#PERCENT 66"_s}));
    EXPECT_EQ(sheet.Questions.Items(0)->MediaFile, picture);
    EXPECT_TRUE(sheet.Questions.Items(1)->MediaFile.startsWith(u"[Q8Q_ATTACH_FILE=b.png"_s)) << "no such entry";
    EXPECT_EQ(sheet.Questions.Items(2)->MediaFile, reference) << "not reached after the cancel";

    // An empty callback is allowed. The single-question fetch resolves the reference that the
    // cancelled run never reached, and returns true.
    EXPECT_TRUE(downloader.FetchForQuestion(*sheet.Questions.Items(2), {}));
    EXPECT_EQ(sheet.Questions.Items(2)->MediaFile, picture);
}

TEST_F(MediaFileDownloaderDatabaseTest, OnlineOnlyKnownAttachmentTablesAndIdsAreDownloaded)
{
    AttachmentOperations attachments(m_session);
    TQ8ExamSheet sheet;
    TQ8ExamQuestion *stored = addQuestion(sheet, 1, u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:1]"_s);
    stored->Id = kQuestionWithAttachment;
    // An id of 0, a non-numeric id and a table other than ct_jg_q8examques_att are not downloaded.
    // They keep their text.
    const QStringList skipped = {u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:0]"_s,
                                 u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:abc]"_s,
                                 u"[Q8Q_ATTACH_FILE=ct_jg_user:1]"_s};
    for (const QString &reference : skipped)
        addQuestion(sheet, 2, reference);

    TQ8MediaFileDownloader downloader(attachments);
    // Cancelling at the first report leaves even the valid reference unresolved.
    EXPECT_FALSE(downloader.FetchForSheet(sheet, [](const QString &, int) { return false; }));
    EXPECT_EQ(stored->MediaFile, u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:1]"_s) << "cancelled";

    // With no callback, the fetch completes and replaces the valid reference with a local file
    // path. The file has content and is removed at the end of the test.
    ASSERT_TRUE(downloader.FetchForSheet(sheet, {}));
    QFile file(stored->MediaFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stored->MediaFile.toStdString();
    EXPECT_FALSE(file.readAll().isEmpty());
    for (int i = 1; i < sheet.Questions.Count(); ++i)
        EXPECT_EQ(sheet.Questions.Items(i)->MediaFile, skipped[i - 1]);
    file.remove();
}
