/*
 * Tests of a single exam question and its list away from the database: the binary layout headed by
 * the Q8Ques tag, text ini storage that splits multi-line values into numbered keys, loading from
 * older format versions, tag and container errors, Assign and Clear, the byte limit on titles,
 * plain-text and HTML rendering, score formatting, deletion of media files only inside allowed
 * folders, and the record lock. fillQuestion and expectSameStoredFields come from the question
 * fixture, and expectedBytes spells out the binary order that each save must match.
 */
#include "container_bytes.h"
#include "test_question_fixture.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/text_ini_file.h"
#include "model/exam_question_list.h"
#include "model/file_format_version.h"
#include "model/question_media_folders.h"
#include "model/question_render.h"
#include "storage/attachment_operations.h"
#include "storage/binary_ini_file.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Lists every stored field in the exact order SaveToIni writes to the binary container, starting
// with the Q8Ques tag. A field added to the question, or moved, fails the first test until this
// order is changed to match.
QByteArray expectedBytes(const TQ8ExamQuestion &q)
{
    ContainerBytes out;
    out.str(u"Q8Ques"_s).i32(q.Id).i32(q.ExamSheetId).i32(q.QuestionType).str(q.Content).str(q.CourseName).f64(q.Score);
    // All six option texts are written in turn, before Bak_Answer_Num.
    for (const QString *option : {&q.CandidateA, &q.CandidateB, &q.CandidateC, &q.CandidateD, &q.CandidateE, &q.CandidateF})
        out.str(*option);
    out.i32(q.Bak_Answer_Num).str(q.Answer).str(q.AnswerContent).str(q.AnswerAna).i32(q.TimeLimit).str(q.Memo);
    out.i32(q.QueslibSrcId).i32(q.Orgid).f64(q.CreateDate.days).flag(q.Selected).i32(q.Creator).i32(q.DataLevel);
    out.i32(q.Qno).str(q.Title).str(q.KeyWord).str(q.Tags).i32(q.DifficultLevel).flag(q.IsMain).i32(q.PID);
    out.i32(q.GroupID).str(q.GroupName).str(q.MediaFile).i32(q.QuesCategoryid);
    return out.data;
}

} // namespace

TEST(ExamQuestion, BinaryContainerHoldsEveryFieldInOrderAndReadsItBack)
{
    TQ8ExamQuestion q;
    fillQuestion(q);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TBinaryIniFile ini(buffer);
        q.SaveToIni(ini, u"Q"_s);
    }
    EXPECT_EQ(buffer.data(), expectedBytes(q));

    buffer.seek(0);
    TBinaryIniFile ini(buffer);
    TQ8ExamQuestion loaded;
    loaded.LoadFromIni(ini, u"Q"_s);
    expectSameStoredFields(loaded, q);
    // atEnd shows that the load used exactly the bytes the save wrote.
    EXPECT_TRUE(buffer.atEnd());
}

TEST(ExamQuestion, TextIniKeepsMultiLineTextsAsNumberedLines)
{
    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"q.ini"_s));
    TQ8ExamQuestion q;
    fillQuestion(q);
    // The memo starts and ends with $ and holds an empty line, to check that splitting and
    // rejoining keep edge characters and blank lines. Its three lines give Memo_Count 3.
    q.Memo = u"$以美元号开头\r\n\r\n结尾$"_s;
    q.SaveToIni(ini, u"Sheet"_s);

    // The filled title has two lines, stored as Title_Count and numbered keys from Title_1.
    EXPECT_EQ(ini.ReadString(u"Sheet"_s, u"Title_Count"_s, {}), u"2"_s);
    EXPECT_EQ(ini.ReadString(u"Sheet"_s, u"Title_1"_s, {}), u"$（多选）$"_s);
    EXPECT_EQ(ini.ReadString(u"Sheet"_s, u"Memo_Count"_s, {}), u"3"_s);

    TQ8ExamQuestion loaded;
    loaded.LoadFromIni(ini, u"Sheet"_s);
    expectSameStoredFields(loaded, q);

    // A file written without the line keys holds the whole value under the plain key.
    ini.WriteString(u"Old"_s, u"Ver"_s, u"Q8Ques"_s);
    ini.WriteString(u"Old"_s, u"Title"_s, u"一行题干"_s);
    loaded.LoadFromIni(ini, u"Old"_s);
    EXPECT_EQ(loaded.Title, u"一行题干"_s);
}

TEST(ExamQuestion, OlderFileVersionsLeaveTheirMissingKeysAlone)
{
    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"q.ini"_s));
    TQ8ExamQuestion stored;
    fillQuestion(stored);
    stored.SaveToIni(ini, u"Q"_s);

    struct Case
    {
        int version;
        bool optionCount, group, answerContent, mediaFile;
    };
    // Each case lists the groups of keys its version reads. Before 15 the option count keeps its
    // default of 4; the group is read from 17, AnswerContent from 18, and MediaFile with the
    // category from 19. AnswerAna and Title are read in every case.
    for (const Case &c : {Case{14, false, false, false, false}, Case{15, true, false, false, false},
                          Case{17, true, true, false, false}, Case{18, true, true, true, false},
                          Case{19, true, true, true, true}, Case{FileFormatVersion::kCurrent, true, true, true, true}}) {
        SCOPED_TRACE(c.version);
        // The scope sets the format version that LoadFromIni assumes, for as long as the scope
        // lives.
        const FileFormatVersion::Scope scope(c.version);
        TQ8ExamQuestion q;
        q.LoadFromIni(ini, u"Q"_s);
        EXPECT_EQ(q.Bak_Answer_Num, c.optionCount ? 6 : 4);
        EXPECT_EQ(q.GroupID, c.group ? 8 : 0);
        EXPECT_EQ(q.GroupName, c.group ? stored.GroupName : QString());
        EXPECT_EQ(q.AnswerContent, c.answerContent ? stored.AnswerContent : QString());
        EXPECT_EQ(q.MediaFile, c.mediaFile ? stored.MediaFile : QString());
        EXPECT_EQ(q.QuesCategoryid, c.mediaFile ? 12 : 0);
        EXPECT_EQ(q.AnswerAna, stored.AnswerAna);
        EXPECT_EQ(q.Title, stored.Title);
    }
}

TEST(ExamQuestion, WrongVerifyTagAndWrongContainerFail)
{
    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"q.ini"_s));
    ini.WriteString(u"Q"_s, u"Ver"_s, u"Q8Sheet"_s);
    TQ8ExamQuestion q;
    // A Ver value other than Q8Ques fails the load with this message.
    EXPECT_EQ(errorText([&] { q.LoadFromIni(ini, u"Q"_s); }), u"Failed to load Q8 Question: Verify error"_s);
    // A list in the binary container checks each question's tag on its own path.
    ContainerBytes bytes;
    // An item count of 1 followed by the wrong tag, so the list load fails on the first question's
    // check.
    bytes.i32(1).str(u"Q8Sheet"_s);
    TBinaryIniFile binary(bytes.data, 0);
    TQ8ExamQuestionList list;
    EXPECT_EQ(errorText([&] { list.LoadFromIni(binary, u"Q"_s); }), u"Failed to load Q8 Question: Verify error"_s);
    q.Modified = true;
    // SaveToDatabase on a modified question fails when it is given a text ini file.
    EXPECT_EQ(errorText([&] { q.SaveToDatabase(ini, u"Q"_s); }), u"TOraDBIniFile is Required."_s);
}

TEST(ExamQuestion, ClearAndAssignKeepModifiedAndCopyTheRest)
{
    TQ8ExamQuestion source;
    fillQuestion(source);
    source.ErrorRate = 0.25;
    source.ListPosition = 4;
    source.Modified = false;
    TQ8ExamQuestion copy;
    copy.Modified = true;
    // Assign copies the stored fields as well as ErrorRate and ListPosition, but leaves the
    // target's Modified as it was.
    copy.Assign(&source);
    expectSameStoredFields(copy, source);
    EXPECT_EQ(copy.ErrorRate, 0.25);
    EXPECT_EQ(copy.ListPosition, 4);
    EXPECT_TRUE(copy.Modified);

    // Assign with nullptr resets the question to its defaults: an empty title, the Single type,
    // four options, the default share mode and a 500 by 50 layout rectangle. Modified still stays
    // as it was.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Modified);
    EXPECT_EQ(copy.Title, QString());
    EXPECT_EQ(copy.QuestionType, QuestionType::Single);
    EXPECT_EQ(copy.Bak_Answer_Num, 4);
    EXPECT_EQ(copy.ShareMode, TQ8ExamQuestion::kDefaultShareMode);
    EXPECT_EQ(copy.LayoutRect, QRect(QPoint(0, 0), QPoint(500, 50)));
}

TEST(ExamQuestion, TitleCutAtTheByteLimitNeverSplitsACharacter)
{
    // "x" shifts every two-byte character so that byte 2000 is the first half of one.
    const QString odd = u"x"_s + QString(1000, u'中');
    // 1 ASCII byte plus 1000 two-byte characters gives 2001 GBK bytes.
    ASSERT_EQ(Gbk::byteLength(odd), 2001);
    TQ8ExamQuestion q;
    q.Title = odd;
    q.NormalizeForSave();
    // A cut at 2000 bytes would split the last character, so the whole character is dropped: 1 +
    // 999 × 2 = 1999 bytes.
    EXPECT_EQ(q.Title, u"x"_s + QString(999, u'中'));
    EXPECT_EQ(Gbk::decode(Gbk::encode(q.Title)), q.Title);
    // Here Content is given HTML that holds the uncut stem. In the second case, existing Content
    // is kept as it is.
    EXPECT_TRUE(q.Content.contains(QString(1000, u'中'))) << "the rich content keeps the whole stem";
    EXPECT_TRUE(q.Content.startsWith(u"<HTML>"_s));

    TQ8ExamQuestion exact;
    exact.Title = QString(2001, u'a');
    exact.Content = u"已有内容"_s;
    exact.NormalizeForSave();
    // With single-byte text, the cut falls exactly at 2000 bytes.
    EXPECT_EQ(exact.Title, QString(2000, u'a'));
    EXPECT_EQ(exact.Content, u"已有内容"_s);
}

TEST(ExamQuestion, RichContentFoldsTheOptionsIntoTheStem)
{
    TQ8ExamQuestion q;
    q.Title = u"题干"_s;
    q.Content = u"<p>x</p>"_s;
    q.CandidateA = u"一"_s;
    q.CandidateB = u"二"_s;
    q.NormalizeForSave();
    // Because Content is set, options A and B are added to the title as indented lines and cleared
    // from their own fields.
    EXPECT_EQ(q.Title, u"题干\r\n  A.一\r\n  B.二"_s);
    EXPECT_TRUE(q.CandidateA.isEmpty());
    EXPECT_TRUE(q.CandidateB.isEmpty());
}

TEST(ExamQuestion, RenderTextForms)
{
    TQ8ExamQuestion tf;
    tf.QuestionType = QuestionType::TrueFalse;
    tf.Qno = 7;
    tf.Title = u" 地球是圆的\r\n对吗 "_s;
    tf.CandidateA = u"正确"_s;
    tf.CandidateB = u"错误"_s;
    tf.Answer = u"B"_s;
    tf.Score = 5;
    tf.TimeLimit = 30;
    tf.DifficultLevel = 9;
    tf.Tags = u"常识"_s;

    // sparse fills options A, B and F and leaves C to E empty.
    TQ8ExamQuestion sparse;
    sparse.Qno = 12;
    sparse.Title = u"选<一>"_s;
    sparse.CandidateA = u"a"_s;
    sparse.CandidateB = u"b"_s;
    sparse.CandidateF = u"f"_s;

    struct Case
    {
        const TQ8ExamQuestion *q;
        bool numbered, withAnswer, compact;
        QString expected;
    };
    // Title spaces at both ends are trimmed and its second line is indented, and the answer line
    // shows the letter with its option text. In sparse, C and D are left out while an empty E is
    // printed before F. Compact mode drops the blank lines and indents deeper.
    const Case cases[] = {
        {&tf, true, true, false,
         u"7. 地球是圆的\r\n   对吗\r\n     A.正确\r\n     B.错误\r\n\r\n答案: B.错误\r\n"
         "分值: 5     限时: 30    难度: 未知  分类: 常识"_s},
        {&sparse, false, false, false, u"选<一>\r\n\r\n\r\n  A.a\r\n\r\n  B.b\r\n\r\n  E.\r\n\r\n  F.f"_s},
        {&sparse, true, false, true, u"12.选<一>\r\n     A.a\r\n     B.b\r\n     E.\r\n     F.f"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.q->RenderText(c.numbered, c.withAnswer, c.compact), c.expected);

    // RenderHtml escapes the angle brackets in the title, ends lines with <br> and indents options
    // with two &nbsp;. A question with no text renders as an empty string.
    EXPECT_EQ(sparse.RenderHtml(), u"<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"><style>"
                                   "body { border: 0px; overflow: auto; word-wrap: break-word; font-size:11pt;} </style>"
                                   "</head><BODY>选&lt;一&gt;<br>&nbsp;&nbsp;A.a<br>&nbsp;&nbsp;B.b<br>&nbsp;&nbsp;E.<br>"
                                   "&nbsp;&nbsp;F.f</BODY></HTML>"_s);
    EXPECT_EQ(TQ8ExamQuestion().RenderHtml(), QString());
}

TEST(ExamQuestion, HtmlEscapesMarkupAndEveryLineEnd)
{
    // An ampersand is escaped even when it already begins an entity, spaces become &nbsp;, and CR,
    // CRLF and LF each become one <br>.
    EXPECT_EQ(QuestionRender::plainTextToHtml(u"a&lt; & <b>\rc\r\nd\ne"_s),
              u"a&amp;lt;&nbsp;&amp;&nbsp;&lt;b&gt;<br>c<br>d<br>e"_s);
}

TEST(ExamQuestion, ScoresPrintAsStoredWithoutExponent)
{
    // Scores print with only the decimals they need and never in exponent form: 1e-7 becomes
    // 0.0000001.
    const std::pair<double, QString> cases[] = {
        {5, u"5"_s},           {2.5, u"2.5"_s}, {0.1, u"0.1"_s}, {2.123456789, u"2.123456789"_s},
        {1234567, u"1234567"_s}, {1e-7, u"0.0000001"_s}, {-1.5, u"-1.5"_s},
    };
    for (const auto &[score, text] : cases) {
        SCOPED_TRACE(score);
        EXPECT_EQ(QuestionRender::scoreText(score), text);
        TQ8ExamQuestion q;
        q.Title = u"题"_s;
        q.Score = score;
        // RenderText prints the score with the same formatting.
        EXPECT_TRUE(q.RenderText(true, true, true).contains(u"分值: "_s + text));
    }
}

TEST(ExamQuestion, OnlyMediaFilesInTheProgramsFoldersAreDeleted)
{
    QTemporaryDir dir;
    const QString own = dir.filePath(u"media"_s);
    const QString teachers = dir.filePath(u"teacher"_s);
    ASSERT_TRUE(QDir().mkpath(own) && QDir().mkpath(teachers));
    const auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    const QString ownFile = own + u"/clip.mp4"_s;
    const QString teacherFile = teachers + u"/lesson.mp4"_s;
    // Starts inside the allowed folder but climbs out with .. to the teacher's file.
    const QString sneaky = own + u"/../teacher/lesson.mp4"_s;
    // A link inside the allowed folder that points at a file outside it.
    const QString link = own + u"/link.mp4"_s;
    ASSERT_TRUE(touch(ownFile) && touch(teacherFile));
    ASSERT_TRUE(QFile::link(teacherFile, link));
    // Only the media folder is allowed; the teacher folder is not.
    QuestionMediaFolders::setAllowed({own});

    // For each outside path, DeleteMediaFile neither deletes the file nor clears MediaFile, and
    // Clear also leaves the file in place.
    for (const QString &outside : {teacherFile, sneaky, link}) {
        SCOPED_TRACE(outside.toStdString());
        TQ8ExamQuestion q;
        q.MediaFile = outside;
        q.DeleteMediaFile();
        EXPECT_EQ(q.MediaFile, outside);
        q.Clear();
        EXPECT_TRUE(QFile::exists(teacherFile));
    }
    {
        // Destroying a question whose media file lies in an allowed folder deletes that file.
        TQ8ExamQuestion q;
        q.MediaFile = ownFile;
    }
    EXPECT_FALSE(QFile::exists(ownFile)) << "a question's own media file goes with it";

    ASSERT_TRUE(touch(ownFile));
    {
        // While a copy made by Assign still names the file, destroying the original keeps it; the
        // file goes when the last question naming it is destroyed.
        auto original = std::make_unique<TQ8ExamQuestion>();
        original->MediaFile = ownFile;
        TQ8ExamQuestion copy;
        copy.Assign(original.get());
        original.reset();
        EXPECT_TRUE(QFile::exists(ownFile)) << "the copy still shows it";
    }
    EXPECT_FALSE(QFile::exists(ownFile)) << "the last copy takes it along";

    // With an empty allowed list, nothing is deleted.
    QuestionMediaFolders::setAllowed({});
    ASSERT_TRUE(touch(ownFile));
    TQ8ExamQuestion q;
    q.MediaFile = ownFile;
    q.DeleteMediaFile();
    EXPECT_TRUE(QFile::exists(ownFile)) << "nothing is deleted before the program names its folders";

    // The program's own folders: a downloaded attachment goes with its question.
    QuestionMediaFolders::allowProgramFolders();
    ASSERT_TRUE(QDir().mkpath(AttachmentOperations::downloadFolder()));
    // After allowProgramFolders, Clear on a question that names a file in the download folder
    // deletes that file.
    const QString downloaded = AttachmentOperations::downloadFolder() + QFileInfo(dir.path()).fileName() + u".jpg"_s;
    ASSERT_TRUE(touch(downloaded));
    q.MediaFile = downloaded;
    q.Clear();
    EXPECT_FALSE(QFile::exists(downloaded));
    // Resets the allowed folders so that later tests start with none.
    QuestionMediaFolders::setAllowed({});
}

TEST(ExamQuestion, RecordLockIsExclusive)
{
    TQ8ExamQuestion q;
    // A free record is locked at once, even with a timeout of 0.
    ASSERT_TRUE(q.Lock(0));
    bool second = true;
    // A second thread cannot take the held lock within its timeout of 10.
    std::thread other([&] { second = q.Lock(10); });
    other.join();
    EXPECT_FALSE(second);
    q.Unlock();
    // After Unlock, another thread takes the lock and releases it again.
    std::thread again([&] {
        second = q.Lock(10);
        q.Unlock();
    });
    again.join();
    EXPECT_TRUE(second);
}
