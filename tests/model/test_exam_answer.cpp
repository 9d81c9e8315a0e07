/*
 * Tests of exam answers and their list: the exact binary layout, round trips through binary and
 * text ini files, how FindOrAdd and Find match by activity, question and student, score and count
 * queries, which answers stay modified after a save, per-student comments, and the file
 * AnswerMedia picks to upload for an answer. The media tests set a temporary folder as the program
 * folder in SetUp and reset it in TearDown, so each test sees only the pictures it writes under
 * upload/pic.
 */
#include "container_bytes.h"
#include "test_exam_activity_fixture.h"

#include "core/gbk.h"
#include "core/text_ini_file.h"
#include "model/answer_media.h"
#include "model/answer_picture_merge.h"
#include "model/answer_upload_report.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace ActivityFixture;

namespace {

// The same section name is used to save and to load each round trip; the text ini test shows that
// items are stored under this name followed by ItemN.
const QString kList = u"Answers"_s;


} // namespace

TEST(ExamAnswer, BinaryBytesAreTheKeysInOrderAndRoundTrip)
{
    TQ8ExamAnswerList list;
    fillAnswer(*list.Add(), 1, 4711);
    fillAnswer(*list.Add(), 2, 4711);
    const TQ8ExamAnswer &a = *list.Items(0);

    ContainerBytes expected;
    // The leading 2 is the item count. Only the first answer's fields are spelled out, so the
    // check below compares just that prefix of the written bytes.
    expected.i32(2);
    expected.i32(a.Id).i32(a.QuestionId).i32(a.StudentId).str(a.Answer);
    expected.f64(a.FirstAnsTime.days).f64(a.LastAnsTime.days).i32(a.AnsCount).flag(a.IsRight).f64(a.Score);
    expected.str(a.Memo).i32(a.Orgid).f64(a.CreateDate.days).i32(a.ActiveTestId).i32(a.Creator);
    // This is the order the fields are written in, with each date written as the double in its
    // days field.
    expected.i32(a.DataLevel).flag(a.UDataModified);
    const QByteArray bytes = binary(list, kList);
    ASSERT_GT(bytes.size(), expected.data.size());
    EXPECT_EQ(bytes.left(expected.data.size()), expected.data);

    TQ8ExamAnswerList loaded;
    loadBinary(loaded, bytes, kList);
    ASSERT_EQ(loaded.Count(), 2);
    expectSameAnswer(*loaded.Items(0), *list.Items(0));
    expectSameAnswer(*loaded.Items(1), *list.Items(1));
    // Saving the loaded list again must give the same bytes, so a load neither loses nor reorders
    // anything.
    EXPECT_EQ(binary(loaded, kList), bytes);
}

TEST(ExamAnswer, ListRoundTripsThroughTheTextIniFile)
{
    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"answers.ini"_s));
    TQ8ExamAnswerList list;
    for (int i = 0; i < 3; ++i)
        fillAnswer(*list.Add(), i, 9);
    list.SaveToIni(ini, kList);
    // Item1 holds the second answer (n = 1), whose odd index gives the text AC, so items are
    // numbered from zero.
    EXPECT_EQ(ini.ReadString(kList + u"Item1"_s, u"Answer"_s, {}), u"AC"_s);

    TQ8ExamAnswerList loaded;
    loaded.LoadFromIni(ini, kList);
    ASSERT_EQ(loaded.Count(), 3);
    for (int i = 0; i < 3; ++i)
        expectSameAnswer(*loaded.Items(i), *list.Items(i));
}

TEST(ExamAnswer, FindOrAddCountsReanswers)
{
    // The TestClock makes FindOrAdd's timestamps predictable: a new answer takes the clock time as
    // both FirstAnsTime and CreateDate.
    TestClock clock(QDateTime(QDate(2024, 9, 10), QTime(10, 0)));
    TQ8ExamAnswerList list;
    TQ8ExamAnswer *first = list.FindOrAdd(41, 300, 100101);
    EXPECT_EQ(first->ActiveTestId, 41);
    EXPECT_EQ(first->QuestionId, 300);
    EXPECT_EQ(first->StudentId, 100101);
    EXPECT_EQ(first->DataLevel, DataLevel::New);
    EXPECT_EQ(first->AnsCount, 0);
    EXPECT_EQ(first->FirstAnsTime, OleDate::fromDateTime(clock.now()));
    EXPECT_EQ(first->CreateDate, first->FirstAnsTime);

    // A second FindOrAdd 20 seconds later returns the same answer, raises AnsCount to 1 and moves
    // only LastAnsTime.
    clock.set(QDateTime(QDate(2024, 9, 10), QTime(10, 0, 20)));
    EXPECT_EQ(list.FindOrAdd(41, 300, 100101), first);
    EXPECT_EQ(first->AnsCount, 1);
    EXPECT_EQ(first->LastAnsTime, OleDate::fromDateTime(clock.now()));
    EXPECT_EQ(first->FirstAnsTime, OleDate::fromDateTime(QDateTime(QDate(2024, 9, 10), QTime(10, 0))));

    EXPECT_EQ(list.FindOrAdd(0, 300, 100101), first) << "activity 0 matches any activity";
    EXPECT_EQ(first->AnsCount, 2);
    // A different activity (42) or a different question (301) makes a new answer, which gives
    // three answers in all.
    EXPECT_NE(list.FindOrAdd(42, 300, 100101), first);
    EXPECT_NE(list.FindOrAdd(41, 301, 100101), first);
    EXPECT_EQ(list.Count(), 3);

    // Find uses the same matching as FindOrAdd but never adds an answer or counts one.
    EXPECT_EQ(list.Find(41, 300, 100101), first);
    EXPECT_EQ(list.Find(41, 300, 100199), nullptr);
    EXPECT_EQ(first->AnsCount, 2) << "Find changes nothing";
}

TEST(ExamAnswer, ScoresAndCounts)
{
    TQ8ExamAnswerList list;
    const auto add = [&](int student, int question, const QString &text, bool right, double score) {
        // Every call uses activity 41, so there is one answer per student and question.
        TQ8ExamAnswer *a = list.FindOrAdd(41, question, student);
        a->Answer = text;
        a->IsRight = right;
        a->Score = score;
    };
    add(1, 300, u"A"_s, false, 5);
    add(1, 301, u"B"_s, false, 5);
    add(1, 302, u"C"_s, false, 5);
    add(2, 300, u"A"_s, true, 5);
    add(2, 301, {}, true, 2.5);
    add(2, 302, u"D"_s, false, 5);

    // StudentScore adds Score only for answers marked right. Student 1 has none right and gets 0.
    // Student 2 gets 5 + 2.5 = 7.5, which includes the empty answer marked right. A student with
    // no answers gets -1.
    EXPECT_DOUBLE_EQ(list.StudentScore(1), 0) << "three wrong answers";
    EXPECT_DOUBLE_EQ(list.StudentScore(2), 7.5);
    EXPECT_DOUBLE_EQ(list.StudentScore(3), -1) << "no answer at all";
    EXPECT_EQ(list.AnsweredCount(2), 2) << "an empty answer does not count";
    // QuestionAnsweredCount counts non-empty answers to a question within an activity, and
    // activity 0 matches any activity. Question 301 counts 1 because student 2's answer to it is
    // empty; activity 40 has no answers.
    EXPECT_EQ(list.QuestionAnsweredCount(41, 301), 1);
    EXPECT_EQ(list.QuestionAnsweredCount(0, 300), 2);
    EXPECT_EQ(list.QuestionAnsweredCount(40, 300), 0);
}

// After a database save only the answers it wrote are clean: one that was refused by the
// save hook (or changed since) must still go next time. The offline save writes them all.
TEST(ExamAnswer, ClearModifiedKeepsAnswersTheDatabaseSaveDidNotWrite)
{
    TQ8ExamAnswerList list;
    TQ8ExamAnswer *written = list.Add();
    TQ8ExamAnswer *skipped = list.Add();
    written->SetModified(true);
    skipped->SetModified(true);
    // Only this answer is marked as written by the database save.
    written->SavedToDatabase = true;
    EXPECT_EQ(list.ModifiedCount(), 2);

    // Outside an offline save, ClearModified clears only the answers that have SavedToDatabase
    // set.
    list.ClearModified(false);
    EXPECT_FALSE(written->Modified);
    EXPECT_TRUE(skipped->Modified);

    {
        // While this scope lives, an offline save is in progress, so ClearModified clears every
        // answer. The flag is off again once the scope ends.
        AnswerUploadReport::OfflineSaveScope offlineSave;
        list.ClearModified(false);
    }
    EXPECT_FALSE(skipped->Modified);
    EXPECT_FALSE(AnswerUploadReport::offlineSaveInProgress());
    EXPECT_TRUE(list.HasPendingUpload()) << "the upload flag stays until the upload";
    // PrepareUpload, not ClearModified, is what ends the pending upload.
    list.PrepareUpload(false);
    EXPECT_FALSE(list.HasPendingUpload());
}

TEST(ExamAnswer, CommentsAreOnePerStudent)
{
    TQ8ExamAnswer answer;
    EXPECT_EQ(answer.CommentList.Find(7), nullptr);
    // FindOrAdd for a student with no comment creates one marked IsNew; later calls for the same
    // student return that same comment.
    TQ8ExamComment *comment = answer.CommentList.FindOrAdd(7);
    EXPECT_TRUE(comment->IsNew);
    EXPECT_EQ(comment->StudentId, 7);
    comment->Score = 4;
    EXPECT_EQ(answer.CommentList.FindOrAdd(7), comment);
    EXPECT_EQ(answer.CommentList.Find(7), comment);
    answer.CommentList.FindOrAdd(8);
    EXPECT_EQ(answer.CommentList.Count(), 2);
}

class AnswerMediaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Relative picture names in answers resolve against this folder. TearDown resets it to
        // empty, so later tests do not see the temporary folder.
        AnswerMedia::setProgramFolder(m_dir.path());
        QDir(m_dir.path()).mkpath(u"upload/pic"_s);
    }
    void TearDown() override { AnswerMedia::setProgramFolder({}); }

    QString file(const QString &name) const { return m_dir.path() + u'/' + name; }

    void writeImage(const QString &name, const QImage &image) const { ASSERT_TRUE(image.save(file(name))); }

    static QString pictureAnswer(const QString &picture, const QString &background)
    {
        // Builds the text of a picture answer: the tag line, then the picture key with the strokes
        // file, then a background line only when a background is given, all joined with CRLF.
        QString text = AnswerMedia::kPictureTag + u"\r\n"_s + AnswerMedia::kPictureKey + picture;
        if (!background.isEmpty())
            text += u"\r\n"_s + AnswerMedia::kBackgroundKey + background;
        return text;
    }

    QTemporaryDir m_dir;
};

TEST_F(AnswerMediaTest, StrokesAreMergedOntoTheBackgroundOnce)
{
    QImage background(40, 20, QImage::Format_RGB32);
    background.fill(Qt::blue);
    writeImage(u"upload/pic/board.png"_s, background);
    QImage strokes(20, 10, QImage::Format_ARGB32);
    strokes.fill(Qt::transparent);
    for (int x = 0; x < 20; ++x)
        strokes.setPixelColor(x, 5, Qt::red);
    writeImage(u"upload/pic/s01.png"_s, strokes);

    const QString merged = file(u"merge/board-s01.jpg"_s);
    // A name with backslashes is accepted like one with forward slashes. The returned upload path
    // is a .jpg under merge named background-strokes, while the merged picture is found on disk as
    // a .bmp of the same name.
    EXPECT_EQ(AnswerMedia::uploadFile(pictureAnswer(u"upload\\pic\\s01.png"_s, u"upload/pic/board.png"_s)), merged);
    EXPECT_TRUE(QFile::exists(file(u"merge/board-s01.bmp"_s)));
    const QImage result(file(u"merge/board-s01.bmp"_s));
    // The result has the strokes' 20x10 size, not the 40x20 size of the background. Row 5 is red
    // where strokes were drawn; elsewhere the blue background shows through the transparent
    // pixels.
    EXPECT_EQ(result.size(), strokes.size()) << "the size of the student's picture";
    EXPECT_EQ(result.pixelColor(3, 1), QColor(Qt::blue)) << "the background shows through";
    EXPECT_EQ(result.pixelColor(3, 5), QColor(Qt::red));

    // The merged file is reused, not made again.
    QFile::remove(file(u"merge/board-s01.bmp"_s));
    EXPECT_EQ(AnswerMedia::uploadFile(pictureAnswer(u"upload/pic/s01.png"_s, u"upload/pic/board.png"_s)), merged);
    EXPECT_FALSE(QFile::exists(file(u"merge/board-s01.bmp"_s)));
}

TEST_F(AnswerMediaTest, UploadFileOfEachKindOfAnswer)
{
    QImage strokes(4, 4, QImage::Format_ARGB32);
    strokes.fill(Qt::black);
    writeImage(u"upload/pic/s02.png"_s, strokes);
    // Opening the file for writing creates an empty recording file, which is enough for it to
    // count as present.
    QFile sound(file(u"upload/s02.wav"_s));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));

    struct Case
    {
        const char *name;
        QString answer;
        QString expected;
    };
    // Each case pairs an answer text with the path uploadFile must return, or an empty string when
    // there is none. A missing background falls back to the strokes alone, missing strokes give
    // nothing, and a picture name that leads out of the program folder is refused.
    const std::vector<Case> cases = {
        {"plain answer", u"AB"_s, {}},
        {"strokes alone", pictureAnswer(u"upload/pic/s02.png"_s, {}), file(u"upload/pic/s02.png"_s)},
        {"background missing", pictureAnswer(u"upload/pic/s02.png"_s, u"upload/pic/none.png"_s),
         file(u"upload/pic/s02.png"_s)},
        {"strokes missing", pictureAnswer(u"upload/pic/none.png"_s, u"upload/pic/s02.png"_s), {}},
        {"recording", AnswerMedia::kRecordingTag + u"\nMIC_FILE_NAME=upload/s02.wav"_s, file(u"upload/s02.wav"_s)},
        {"a name leading out of the program folder", pictureAnswer(u"../../etc/passwd"_s, {}), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnswerMedia::uploadFile(c.answer), c.expected) << c.name;
    // No case has both pictures present, so the merge folder must never be created.
    EXPECT_FALSE(QDir(file(u"merge"_s)).exists()) << "nothing merged without both pictures";
}
