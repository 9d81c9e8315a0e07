/*
 * Checks an exam sheet and a sheet list in memory. The tests cover round trips through the binary
 * and text ini containers, the tag check and default repair on load, Assign and Clear, score and
 * time totals, duration and summary text, page and composite sets, content tests, modified
 * tracking, MarkAsNew and the teacher stamped onto every record. Binary saves go to an in-memory
 * buffer, and text files go to a temporary directory that the fixture checks before each test.
 * Sheets built with the fixture's teacher read it when they stamp, so reassigning m_teacher
 * changes what later stamps record.
 */
#include "test_exam_sheet_fixture.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/text_ini_file.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "storage/binary_ini_file.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kSection = u"Sheet"_s;

// Saves into a fresh memory buffer and returns what the binary container wrote under kSection.
QByteArray savedBytes(TQ8ExamSheet &sheet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    sheet.SaveToIni(ini, kSection);
    return buffer.data();
}

// Takes the bytes by value because QBuffer works through a non-const QByteArray pointer.
void loadBytes(TQ8ExamSheet &sheet, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    sheet.LoadFromIni(ini, kSection);
}

// Questions with the given scores, time limits and composite flags, in list order.
struct QuestionShape
{
    double score = 0;
    int timeLimit = 0;
    bool isMain = false;
};

// Each shape becomes one question added at the end. A zero score or time limit leaves the question
// to fall back on the sheet defaults in the totals.
void addQuestions(TQ8ExamSheet &sheet, std::initializer_list<QuestionShape> shapes)
{
    for (const QuestionShape &shape : shapes) {
        TQ8ExamQuestion *q = sheet.Questions.Add();
        q->Score = shape.score;
        q->TimeLimit = shape.timeLimit;
        q->IsMain = shape.isMain;
    }
}

class ExamSheetTest : public testing::Test
{
protected:
    // Every text-ini test writes under the temporary directory, so a directory that could not be
    // made stops the test here.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString iniPath() const { return m_dir.filePath(u"sheet.ini"_s); }

    // Sheets are pointed at this teacher, and tests may reassign it later to show that stamps read
    // it at the moment they are made.
    SignedInTeacher m_teacher{1001, 100, u"李明华"_s};
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ExamSheetTest, BinaryContainerRoundTripIsByteExact)
{
    TQ8ExamSheet sheet;
    fillSheet(sheet);
    sheet.Modified = true;
    // Saving clears Modified. The bytes saved from the reloaded sheet must then match this first
    // save exactly.
    const QByteArray first = savedBytes(sheet);
    EXPECT_FALSE(sheet.Modified);

    TQ8ExamSheet loaded;
    loadBytes(loaded, first);
    expectSameHeader(loaded, sheet);
    expectSameQuestions(loaded, sheet);
    expectSameActivities(loaded, sheet);
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(savedBytes(loaded), first);

    // The stream starts with the tag and the header in the stored order.
    QBuffer stream;
    stream.setData(first);
    stream.open(QIODevice::ReadOnly);
    TBinaryIniFile raw(stream);
    EXPECT_EQ(raw.ReadString({}, {}, {}), u"Q8Sheet"_s);
    // An integer sits between the tag and the title.
    EXPECT_EQ(raw.ReadInteger({}, {}, 0), 3100);
    EXPECT_EQ(raw.ReadString({}, {}, {}), sheet.Title);
}

TEST_F(ExamSheetTest, TextIniRoundTripKeepsEveryField)
{
    TQ8ExamSheet sheet;
    fillSheet(sheet);
    sheet.Questions.Add(); // QuesCount follows the list when saved
    {
        TextIniFile ini(iniPath());
        sheet.SaveToIni(ini, kSection);
    }
    EXPECT_EQ(sheet.QuesCount, 3);

    TextIniFile ini(iniPath());
    // The second comment line is stored under the key with suffix _1, wrapped in dollar signs.
    EXPECT_EQ(ini.ReadString(kSection, u"Comments_1"_s, {}), u"$第二行说明$"_s) << "one line per key";
    TQ8ExamSheet loaded;
    loaded.LoadFromIni(ini, kSection);
    expectSameHeader(loaded, sheet);
    expectSameQuestions(loaded, sheet);
    expectSameActivities(loaded, sheet);
}

TEST_F(ExamSheetTest, LoadingChecksTheTagAndRepairsZeroDefaults)
{
    TextIniFile ini(iniPath());
    // A tag of another record type fails the load with the verify error.
    ini.WriteString(kSection, u"Ver"_s, u"Q8Ques"_s);
    TQ8ExamSheet sheet;
    EXPECT_EQ(errorText([&] { sheet.LoadFromIni(ini, kSection); }), u"Failed to load Q8 Sheet: Verify error"_s);

    ini.WriteString(kSection, u"Ver"_s, u"Q8Sheet"_s);
    // On load, a zero score and a zero time limit count as unset and become 10 and 20, while a
    // zero QuesPerScreen stays 0.
    ini.WriteFloat(kSection, u"QuesScore"_s, 0);
    ini.WriteInteger(kSection, u"DefTimeLimit"_s, 0);
    ini.WriteInteger(kSection, u"QuesPerScreen"_s, 0);
    sheet.LoadFromIni(ini, kSection);
    EXPECT_EQ(sheet.QuesScore, 10.0);
    EXPECT_EQ(sheet.DefTimeLimit, 20);
    EXPECT_EQ(sheet.QuesPerScreen, 0);
}

TEST_F(ExamSheetTest, OnlyTheDatabaseContainerTakesADatabaseSave)
{
    TQ8ExamSheet sheet;
    TextIniFile ini(iniPath());
    // SaveToDatabase needs the database container and throws when handed a text file.
    EXPECT_EQ(errorText([&] { sheet.SaveToDatabase(ini, kSection); }), u"TOraDBIniFile is Required."_s);
}

TEST_F(ExamSheetTest, ClearAndAssign)
{
    TQ8ExamSheet source(&m_teacher);
    fillSheet(source);
    source.QuesTypeOverride = u"1"_s;
    source.PageNo = u"2"_s;
    source.PageCount = u"5"_s;
    source.PageInfo = u"2/5"_s;
    source.FileServer = u"http://10.0.0.2:8966/"_s;
    source.LockPassword = u"1234"_s;
    source.ShowSlides = false;
    source.LayoutRect = QRect(0, 0, 600, 120);
    source.Modified = true;

    TQ8ExamSheet copy;
    // Assign with questions copies the header, layout and lock password and makes new question
    // objects. The override, page fields and file server stay empty, ShowSlides goes back to true,
    // Modified is cleared and activities are not copied.
    copy.Assign(&source, true);
    expectSameHeader(copy, source);
    expectSameQuestions(copy, source);
    EXPECT_EQ(copy.LayoutRect, source.LayoutRect);
    EXPECT_EQ(copy.LockPassword, u"1234"_s);
    EXPECT_TRUE(copy.QuesTypeOverride.isEmpty() && copy.PageNo.isEmpty() && copy.PageCount.isEmpty()
                && copy.PageInfo.isEmpty() && copy.FileServer.isEmpty());
    EXPECT_TRUE(copy.ShowSlides);
    EXPECT_FALSE(copy.Modified);
    EXPECT_EQ(copy.Activities.Count(), 0);
    EXPECT_NE(copy.Questions.Items(0), source.Questions.Items(0));

    TQ8ExamSheet headerOnly;
    headerOnly.Assign(&source, false);
    EXPECT_EQ(headerOnly.Questions.Count(), 0);

    // A composite set is built first, so CurrentSet holds pointers into the questions when Clear
    // runs.
    source.Questions.SetCurrent(source.Questions.Items(0));
    source.BuildCompositeSet();
    source.Clear();
    // Clear restores the defaults and stamps the fixture teacher as creator.
    EXPECT_EQ(source.Id, 0);
    EXPECT_EQ(source.Title, u"请修改试卷名称"_s);
    EXPECT_EQ(source.DataLevel, DataLevel::New);
    EXPECT_EQ(source.QuesScore, 10.0);
    EXPECT_EQ(source.DefTimeLimit, 20);
    EXPECT_EQ(source.Comments, u"选择题，请选择合适的答案。"_s);
    EXPECT_EQ(source.Creator, 1001);
    EXPECT_EQ(source.Orgid, 100);
    EXPECT_EQ(source.CreatorName, u"李明华"_s);
    EXPECT_TRUE(source.LockPassword.isEmpty());
    EXPECT_TRUE(source.ShowSlides);
    EXPECT_FALSE(source.Modified);
    EXPECT_EQ(source.LayoutRect, QRect(QPoint(0, 0), QPoint(500, 255)));
    EXPECT_EQ(source.Questions.Count(), 0);
    EXPECT_EQ(source.Activities.Count(), 0);
    EXPECT_EQ(source.CurrentSet.Count(), 0) << "the current set must not outlive the questions";

    // Assigning null acts like clearing: the id is 0 and there are no questions.
    copy.Assign(nullptr, true);
    EXPECT_EQ(copy.Id, 0);
    EXPECT_EQ(copy.Questions.Count(), 0);
}

TEST_F(ExamSheetTest, TotalsSkipCompositeParentsAndFallBackToTheSheetDefaults)
{
    TQ8ExamSheet sheet;
    sheet.QuesScore = 10;
    sheet.DefTimeLimit = 30;
    // The composite parent is skipped and zeros fall back to the sheet defaults: score 10 + 10 + 0
    // + 5 = 25, and time 30 + 15 + 30 = 75.
    addQuestions(sheet, {{0, 0}, {0, 15}, {5, 0}, {40, 100, true}});
    EXPECT_EQ(sheet.TotalScore(), 25.0);
    EXPECT_EQ(sheet.TotalTime(), 75);

    // With four per page and the first question current, the page set holds all four, parent
    // included. CurrentSetTime still skips the parent, so the total is 75 again.
    sheet.MarkPages(4);
    sheet.Questions.SetCurrent(sheet.Questions.Items(0));
    sheet.BuildPageSet(4);
    ASSERT_EQ(sheet.CurrentSet.Count(), 4);
    EXPECT_EQ(sheet.CurrentSetTime(), 75);
    sheet.DefTimeLimit = 0;
    // Worked: 20 + 15 + 20 = 55.
    EXPECT_EQ(sheet.CurrentSetTime(), 55) << "20 seconds when the sheet has no default either";
}

TEST_F(ExamSheetTest, DurationText)
{
    // Under a minute the text is the seconds followed by 秒, under an hour it is mm:ss, and from an
    // hour on it is hh:mm:ss, so 3661 gives 01:01:01.
    const std::pair<int, QString> cases[] = {
        {0, u"0秒"_s},       {59, u"59秒"_s},          {60, u"01:00"_s},          {61, u"01:01"_s},
        {3599, u"59:59"_s}, {3600, u"01:00:00"_s}, {3661, u"01:01:01"_s}, {36000, u"10:00:00"_s},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(TQ8ExamSheet::DurationText(seconds), text) << seconds;
}

TEST_F(ExamSheetTest, SummaryLinesUpItsColumnsInGbkBytes)
{
    TQ8ExamSheet sheet;
    sheet.Title = u"有理数测验"_s; // 10 bytes: (54 - 10) / 2 = 22 spaces
    sheet.SchoolName = u"晨曦中学"_s;
    sheet.GradeName = u"七年级"_s;
    sheet.CourseName = u"数学"_s;
    sheet.TypeName = u"练习"_s;
    sheet.SectionName = u"第一章"_s;
    sheet.SheetCode = u"SJ000007"_s;
    sheet.QuesScore = 2.5;
    sheet.DefTimeLimit = 40;
    sheet.Comments = u"请作答。"_s;
    // Both questions score 0, so each counts the sheet's 2.5 for a total of 5. Their times, 40
    // from the default plus 30, add up to 70 seconds, shown as 01:10.
    addQuestions(sheet, {{0, 0}, {0, 30}});

    const QString expected = QString(22, u' ') + u"有理数测验\r\n\r\n"_s
                             // "学  校: " is 8 bytes, the school 8: 3 spaces up to 19
                             + u"学  校: 晨曦中学    年  级: 七年级      科  目: 数学\r\n"_s
                             + u"类  别: 练习        单  元: 第一章      编  码: SJ000007\r\n"_s
                             + u"题目数: 2          \r\n"_s + u"总  分: 5分       总限时: 01:10\r\n"_s
                             + u"说  明: 请作答。"_s;
    EXPECT_EQ(sheet.Summary(), expected);

    // The indent is (54 - bytes) / 2 spaces and never goes below zero: 50 bytes gives 2, while 54,
    // 55 and 60 give 0.
    for (const auto &[bytes, indent] : {std::pair{60, 0}, {55, 0}, {54, 0}, {50, 2}}) {
        sheet.Title = QString(bytes, u'x');
        EXPECT_TRUE(sheet.Summary().startsWith(QString(indent, u' ') + sheet.Title)) << bytes;
    }
    // Thirty two-byte characters make 60 GBK bytes, so there is no indent. Counting characters
    // instead of bytes would have given 12 spaces.
    sheet.Title = QString(30, u'题'); // 60 bytes
    EXPECT_TRUE(sheet.Summary().startsWith(sheet.Title));
}

TEST_F(ExamSheetTest, PagesAndCompositeSets)
{
    TQ8ExamSheet sheet;
    addQuestions(sheet, {{}, {}, {}, {}, {}, {}, {}});
    // Three per page marks page starts at positions 0, 3 and 6 of the seven questions.
    sheet.MarkPages(3);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sheet.Questions.Items(i)->PageStart, i == 0 || i == 3 || i == 6) << i;

    // Makes the given question current and returns the size of the page set built from it.
    const auto pageFrom = [&](int position) {
        sheet.Questions.SetCurrent(sheet.Questions.Items(position));
        sheet.BuildPageSet(3);
        return sheet.CurrentSet.Count();
    };
    EXPECT_EQ(pageFrom(3), 3);
    EXPECT_EQ(sheet.CurrentSet.Items(0), sheet.Questions.Items(3));
    // The last page holds only the seventh question.
    EXPECT_EQ(pageFrom(6), 1);
    EXPECT_EQ(pageFrom(4), 0) << "not the start of a page";

    // One per page marks no question as a page start.
    sheet.MarkPages(1);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(sheet.Questions.Items(i)->PageStart);

    // A parent in the middle with sub-questions before and after it.
    TQ8ExamQuestion *parent = sheet.Questions.Items(2);
    parent->IsMain = true;
    sheet.Questions.Items(1)->PID = parent->Id;
    sheet.Questions.Items(5)->PID = parent->Id;
    sheet.Questions.SetCurrent(parent);
    // The composite set is the parent followed by its sub-questions in list order, whether they
    // stand before or after it.
    sheet.BuildCompositeSet();
    ASSERT_EQ(sheet.CurrentSet.Count(), 3);
    EXPECT_EQ(sheet.CurrentSet.Items(0), parent);
    EXPECT_EQ(sheet.CurrentSet.Items(1), sheet.Questions.Items(1));
    EXPECT_EQ(sheet.CurrentSet.Items(2), sheet.Questions.Items(5));

    // Built from a sub-question rather than from the parent, the composite set is empty.
    sheet.Questions.SetCurrent(sheet.Questions.Items(1));
    sheet.BuildCompositeSet();
    EXPECT_EQ(sheet.CurrentSet.Count(), 0);
}

TEST_F(ExamSheetTest, ADeletedQuestionLeavesTheCurrentSet)
{
    TQ8ExamSheet sheet;
    addQuestions(sheet, {{}, {}, {}});
    // Question 1 is stored and question 0 is new, so the two deletes below take the two different
    // paths of Delete.
    sheet.Questions.Items(1)->DataLevel = DataLevel::Stored;
    sheet.MarkPages(3);
    sheet.Questions.SetCurrent(sheet.Questions.Items(0));
    sheet.BuildPageSet(3);
    const TQ8ExamQuestion *kept = sheet.Questions.Items(2);

    sheet.Questions.Delete(1); // stored: kept for the deletion until the commit
    sheet.Questions.Delete(0); // new: destroyed at once
    // Both deleted questions leave the page set and only question 2 stays. Current, which was
    // question 0, becomes null.
    ASSERT_EQ(sheet.CurrentSet.Count(), 1);
    EXPECT_EQ(sheet.CurrentSet.Items(0), kept);
    EXPECT_EQ(sheet.Questions.Current(), nullptr);
    // Reading through the set after the clear checks that it still points at a live question.
    sheet.ClearModified(false);
    EXPECT_EQ(sheet.CurrentSet.Items(0)->Id, kept->Id);
}

TEST_F(ExamSheetTest, ContentTests)
{
    struct Case
    {
        quint8 type;
        QString answer;
        QString mediaFile;
        bool multiChar;
        bool freeText;
        bool attachments;
    };
    // In these cases, a Multiple type, an answer longer than one GBK byte, and the Subjective and
    // composite types count as multi-char. Only the last two types count as free text. Only the
    // attachment marker in MediaFile counts as an attachment; a plain media path does not.
    const Case cases[] = {
        {QuestionType::Single, u"A"_s, {}, false, false, false},
        {QuestionType::TrueFalse, u"B"_s, u"/tmp/own.mp3"_s, false, false, false},
        {QuestionType::Multiple, u"A"_s, {}, true, false, false},
        {QuestionType::Single, u"AB"_s, {}, true, false, false},
        {QuestionType::Single, u"对"_s, {}, true, false, false}, // two GBK bytes
        {QuestionType::Subjective, {}, {}, true, true, false},
        {QuestionType::CompositeSingle, u"A"_s, {}, true, true, false},
        {QuestionType::Single, u"A"_s, u"见 [Q8Q_ATTACH_FILE=ct_jg_q8examques_att:3]"_s, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " type " + std::to_string(c.type));
        TQ8ExamSheet sheet;
        addQuestions(sheet, {{}});
        TQ8ExamQuestion &q = *sheet.Questions.Items(0);
        q.QuestionType = c.type;
        q.Answer = c.answer;
        q.MediaFile = c.mediaFile;
        EXPECT_EQ(sheet.HasMultiCharAnswers(), c.multiChar);
        EXPECT_EQ(sheet.HasFreeTextQuestions(), c.freeText);
        EXPECT_EQ(sheet.HasAttachments(), c.attachments);
    }
}

TEST_F(ExamSheetTest, ModifiedStateAndMarkAsNew)
{
    TQ8ExamSheet sheet(&m_teacher);
    fillSheetHeader(sheet);
    addQuestions(sheet, {{}, {}, {}});
    for (int i = 0; i < 3; ++i)
        sheet.Questions.Items(i)->DataLevel = DataLevel::Stored;
    // Stored, unflagged questions leave the sheet unmodified, and one flagged question makes it
    // modified.
    EXPECT_FALSE(sheet.IsModified());
    sheet.Questions.Items(1)->Modified = true;
    EXPECT_TRUE(sheet.IsModified());
    // A true argument leaves the flags set, while false clears both the sheet and its questions.
    sheet.ClearModified(true);
    EXPECT_TRUE(sheet.Modified);
    EXPECT_TRUE(sheet.Questions.Items(1)->Modified);
    sheet.ClearModified(false);
    EXPECT_FALSE(sheet.IsModified());

    // An activity without answers does not make the sheet modified.
    sheet.Activities.Add()->SetModified(true);
    EXPECT_FALSE(sheet.IsModified());

    m_teacher = {1002, 100, u"张丽"_s}; // another teacher signed in meanwhile
    // Deleting stored question 2 puts it in DeletedItems before MarkAsNew runs.
    sheet.Questions.Delete(2);
    // A composite question: the copy of the sub-question must follow the copy of its parent.
    TQ8ExamQuestion *parent = sheet.Questions.Items(0);
    TQ8ExamQuestion *sub = sheet.Questions.Items(1);
    parent->Id = 500;
    parent->IsMain = true;
    sub->PID = 500;
    // MarkAsNew gives each question a new temporary id and moves the sub-question's PID to its
    // parent's new id. The sheet and its questions become New and Modified, the creator is stamped
    // again from the teacher as it is now, and the deleted question stays Deleted.
    sheet.MarkAsNew();
    EXPECT_LT(parent->Id, 0) << "a new row, not the original's";
    EXPECT_EQ(sub->PID, parent->Id);
    EXPECT_EQ(sheet.DataLevel, DataLevel::New);
    EXPECT_EQ(sheet.Creator, 1002);
    EXPECT_EQ(sheet.CreatorName, u"张丽"_s);
    EXPECT_TRUE(sheet.Modified);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sheet.Questions.Items(i)->DataLevel, DataLevel::New);
        EXPECT_TRUE(sheet.Questions.Items(i)->Modified);
    }
    EXPECT_EQ(sheet.Questions.DeletedItems().at(0)->DataLevel, DataLevel::Deleted);
}

TEST_F(ExamSheetTest, SheetListRoundTripsAndReportsModifiedSheets)
{
    TQ8ExamSheetList list;
    // The first sheet gets a header and one question; the second is cleared before it is titled.
    fillSheetHeader(*list.Add());
    list.Items(0)->Questions.Add()->Title = u"唯一的题目"_s;
    TQ8ExamSheet *second = list.Add();
    second->Clear();
    second->Title = u"第二张试卷"_s;
    {
        TextIniFile ini(iniPath());
        list.SaveToIni(ini, u"Sheets"_s);
        // The list writes its item count under its own section and writes each sheet under that
        // name plus Item and the sheet's index from 0.
        EXPECT_EQ(ini.ReadInteger(u"Sheets"_s, u"ItemCount"_s, 0), 2);
        EXPECT_EQ(ini.ReadString(u"SheetsItem1"_s, u"Title"_s, {}), u"第二张试卷"_s);
    }
    TQ8ExamSheetList loaded;
    TextIniFile ini(iniPath());
    loaded.LoadFromIni(ini, u"Sheets"_s);
    ASSERT_EQ(loaded.Count(), 2);
    expectSameHeader(*loaded.Items(0), *list.Items(0));
    expectSameQuestions(*loaded.Items(0), *list.Items(0));
    expectSameHeader(*loaded.Items(1), *list.Items(1));
    EXPECT_FALSE(loaded.IsModified());

    // One modified sheet is enough to make the list modified.
    loaded.Items(1)->Modified = true;
    EXPECT_TRUE(loaded.IsModified());
    loaded.ClearModified(false);
    EXPECT_FALSE(loaded.IsModified());
}

// Every record a sheet list makes, down to the answers, stamps the teacher handed to the
// list, as the teacher is when the stamp happens; records made without one stamp nobody.
TEST_F(ExamSheetTest, RecordsStampTheTeacherTheirListsHandDown)
{
    TQ8ExamSheetList sheets(&m_teacher);
    TQ8ExamSheet *sheet = sheets.Add();
    TQ8ExamSheet blank;
    for (TQ8ExamSheet *owner : {sheet, &blank}) {
        // A sheet added to the list stamps the list's teacher, and a standalone sheet stamps an
        // empty teacher.
        const SignedInTeacher expected = owner == sheet ? m_teacher : SignedInTeacher{};
        SCOPED_TRACE(expected.userId);
        owner->Clear();
        const TQ8ExamQuestion *question = owner->Questions.Add();
        const TQ8ExamActivity *activity = owner->Activities.Add();
        const TQ8ExamAnswer *answer = activity->Answers().Add();
        EXPECT_EQ(owner->Creator, expected.userId);
        EXPECT_EQ(owner->Orgid, expected.orgId);
        EXPECT_EQ(owner->CreatorName, expected.realName);
        EXPECT_EQ(question->Creator, expected.userId);
        EXPECT_EQ(question->Orgid, expected.orgId);
        EXPECT_EQ(activity->Creator, expected.userId);
        EXPECT_EQ(activity->OrgId, expected.orgId);
        EXPECT_EQ(answer->Creator, expected.userId);
        EXPECT_EQ(answer->Orgid, expected.orgId);
    }

    // Once the teacher changes, clearing the activity and adding a question or an answer stamp the
    // new ids.
    m_teacher = {1002, 101, u"张丽"_s};
    TQ8ExamActivity *activity = sheet->Activities.Items(0);
    activity->Clear();
    EXPECT_EQ(activity->Creator, 1002);
    EXPECT_EQ(activity->OrgId, 101);
    EXPECT_EQ(sheet->Questions.Add()->Creator, 1002);
    EXPECT_EQ(activity->Answers().Add()->Orgid, 101);
}
