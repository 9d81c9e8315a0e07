/*
 * Tests the activity list and activity offline, without a database. The list must round-trip
 * through the binary and text containers, and local-only activities must leave no trace and no
 * count. The tests also cover what Clear and Assign keep, how answers and class are borrowed
 * without being owned, the modified and pending-upload rules, and TimeRangeText. fillActivity,
 * expectSameActivity, binary, loadBinary, at and TestClock come from ActivityFixture. The second
 * argument of fillActivity is the answer count, as the text test reads back.
 */
#include "test_exam_activity_fixture.h"

#include "core/text_ini_file.h"
#include "model/exam_activity_list.h"

#include <QTemporaryDir>
#include <QtEndian>

using namespace ActivityFixture;

namespace {

// The list's section name; the sections of items and answers are derived from it by suffix.
const QString kList = u"TQ8ExamActivityList"_s;

// Reads a little-endian 32-bit integer at a byte offset. The test uses it to check the binary
// header.
qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

} // namespace

TEST(ExamActivity, ListRoundTripsThroughTheBinaryContainerByteForByte)
{
    TQ8ExamActivityList list;
    list.SheetId = 1;
    fillActivity(*list.Add(), 3);
    fillActivity(*list.Add(), 0);
    list.Items(1)->Caption = u"第二次"_s;

    // With SheetId 1 and two items, bytes 0–3 must hold 1 and bytes 4–7 must hold 2.
    const QByteArray first = binary(list, kList);
    EXPECT_EQ(int32At(first, 0), 1) << "SheetId leads";
    EXPECT_EQ(int32At(first, 4), 2) << "then ItemCount";

    TQ8ExamActivityList loaded;
    loadBinary(loaded, first, kList);
    EXPECT_EQ(loaded.SheetId, 1);
    ASSERT_EQ(loaded.Count(), 2);
    expectSameActivity(*loaded.Items(0), *list.Items(0));
    expectSameActivity(*loaded.Items(1), *list.Items(1));
    // Loading leaves an activity unmodified, and saving the loaded list again reproduces the first
    // image exactly.
    EXPECT_FALSE(loaded.Items(0)->Modified);
    EXPECT_EQ(binary(loaded, kList), first);
}

TEST(ExamActivity, ListRoundTripsThroughTheTextIniFile)
{
    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"activities.ini"_s));
    TQ8ExamActivityList list;
    list.SheetId = 2;
    fillActivity(*list.Add(), 2);
    list.SaveToIni(ini, kList);

    // Item 0's fields go in section kList + "Item0", and its two answers go in kList +
    // "Item0Answers", which has its own ItemCount.
    EXPECT_EQ(ini.ReadInteger(kList + u"Item0Answers"_s, u"ItemCount"_s, 0), 2);
    EXPECT_EQ(ini.ReadString(kList + u"Item0"_s, u"TypeName"_s, {}), u"随堂互动"_s);

    TQ8ExamActivityList loaded;
    loaded.LoadFromIni(ini, kList);
    EXPECT_EQ(loaded.SheetId, 2);
    ASSERT_EQ(loaded.Count(), 1);
    expectSameActivity(*loaded.Items(0), *list.Items(0));
}

// An instant activity is never stored, and the count stays in step with what is written:
// a reader that trusted a count including it would read past the end or misalign.
TEST(ExamActivity, LocalOnlyActivitiesLeaveNoTraceAndTheCountMatches)
{
    TQ8ExamActivityList list;
    fillActivity(*list.Add(), 1);
    fillActivity(*list.Add(), 2);
    fillActivity(*list.Add(), 1);
    list.Items(0)->Caption = u"一"_s;
    list.Items(1)->LocalOnly = true;
    list.Items(2)->Caption = u"三"_s;

    // With the middle activity local-only, only "一" and "三" come back, at indexes 0 and 1.
    TQ8ExamActivityList loaded;
    loadBinary(loaded, binary(list, kList), kList);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Items(0)->Caption, u"一"_s);
    EXPECT_EQ(loaded.Items(1)->Caption, u"三"_s);

    QTemporaryDir dir;
    TextIniFile ini(dir.filePath(u"activities.ini"_s));
    list.SaveToIni(ini, kList);
    // In text the third activity is written as Item1, so the sections are numbered by what is
    // written and no Item2 section exists.
    EXPECT_EQ(ini.ReadInteger(kList, u"ItemCount"_s, -1), 2);
    EXPECT_EQ(ini.ReadString(kList + u"Item1"_s, u"Caption"_s, {}), u"三"_s);
    EXPECT_FALSE(ini.SectionExists(kList + u"Item2"_s));

    // Saved alone it writes nothing at all.
    EXPECT_TRUE(binary(*list.Items(1), u"A"_s).isEmpty());
}

TEST(ExamActivity, ClearAndAssignKeepWhatTheyShould)
{
    // The clock is fixed so that the CreateDate set by Clear can be checked exactly.
    TestClock clock(QDateTime(QDate(2024, 9, 10), QTime(8, 0)));
    TQ8ExamActivity source;
    fillActivity(source, 1);
    source.UDataModified = true;

    TQ8ExamActivity copy;
    // Assign copies the saved fields but leaves UDataModified clear and copies no answers.
    copy.Assign(&source);
    EXPECT_FALSE(copy.UDataModified);
    expectSameFields(copy, source, false);
    EXPECT_EQ(copy.Answers().Count(), 0) << "answers are not copied";

    source.Modified = true;
    source.LocalOnly = true;
    const QString oldMemo = source.Memo;
    // Clear resets identity and content: Id 0, DataLevel New and CreateDate set to now. Memo
    // becomes a braced GUID of 38 characters, 36 plus the two braces, and the class is cleared.
    source.Clear();
    EXPECT_EQ(source.Id, 0);
    EXPECT_EQ(source.DataLevel, DataLevel::New);
    EXPECT_EQ(source.CreateDate, OleDate::fromDateTime(clock.now()));
    EXPECT_TRUE(source.Memo.startsWith(u'{') && source.Memo.endsWith(u'}') && source.Memo.size() == 38);
    EXPECT_NE(source.Memo, oldMemo);
    EXPECT_EQ(source.ExamClass().ClassName, QString()) << "the class is cleared";
    // Clear keeps the answer and all three flags, even though the fields are reset.
    EXPECT_EQ(source.Answers().Count(), 1);
    EXPECT_TRUE(source.Modified && source.UDataModified && source.LocalOnly);

    // Assigning from nullptr empties the fields.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Id, 0);
    EXPECT_EQ(copy.Caption, QString());
}

TEST(ExamActivity, PointsAtOtherAnswersAndClassWithoutOwningThem)
{
    TQ8ExamAnswerList live;
    TQ8C_Class liveClass;
    {
        TQ8ExamActivity act;
        // The activity only points at the list and class it is given. The answer added through it
        // lives on in live after the activity is destroyed.
        act.SetAnswers(&live);
        act.SetExamClass(&liveClass);
        act.Answers().Add();
        act.ExamClass().ClassName = u"活动班"_s;
        act.Clear();
    }
    EXPECT_EQ(live.Count(), 1);
    // Clear empties the class the activity points at but keeps the borrowed answers.
    EXPECT_EQ(liveClass.ClassName, QString()) << "Clear reaches the class pointed at";
}

TEST(ExamActivity, ModifiedAndPendingUploadCountOnlyWithAnswers)
{
    TQ8ExamActivity act;
    // SetModified sets UDataModified, but an activity without answers has nothing to store, so it
    // is neither modified nor pending.
    act.SetModified(true);
    EXPECT_TRUE(act.UDataModified);
    EXPECT_FALSE(act.IsModified()) << "no answers: nothing to store";
    EXPECT_FALSE(act.HasPendingUpload());

    TQ8ExamAnswer *answer = act.Answers().Add();
    EXPECT_TRUE(act.IsModified());
    EXPECT_TRUE(act.HasPendingUpload());

    // Both calls are needed to clear the activity: PrepareUpload(false) drops the pending state
    // and ClearModified(false) drops modified.
    act.PrepareUpload(false);
    act.ClearModified(false);
    EXPECT_FALSE(act.IsModified());
    EXPECT_FALSE(act.HasPendingUpload());

    // Only what has not been uploaded yet becomes modified for the next database save.
    answer->UDataModified = true;
    TQ8ExamAnswer *uploaded = act.Answers().Add();
    // Only the answer that has UDataModified set becomes Modified. The activity's own Modified
    // stays clear while the activity still reports pending work.
    act.PrepareUpload(true);
    EXPECT_TRUE(answer->Modified);
    EXPECT_FALSE(uploaded->Modified);
    EXPECT_FALSE(act.Modified);
    EXPECT_TRUE(act.HasPendingUpload());
}

TEST(ExamActivity, ListClearsOnlyModifiedActivities)
{
    TQ8ExamActivityList list;
    TQ8ExamActivity *withAnswers = list.Add();
    withAnswers->Answers().Add();
    withAnswers->SetModified(true);
    TQ8ExamActivity *empty = list.Add();
    empty->SetModified(true);
    EXPECT_TRUE(list.IsModified());

    // ClearModified(true) leaves withAnswers modified, and ClearModified(false) clears it.
    list.ClearModified(true);
    EXPECT_TRUE(withAnswers->Modified);
    list.ClearModified(false);
    EXPECT_FALSE(withAnswers->Modified);
    // The list skips activities that do not count as modified, so empty keeps Modified set while
    // the list reports unmodified.
    EXPECT_TRUE(empty->Modified) << "an activity without answers never counted as modified";
    EXPECT_FALSE(list.IsModified());
}

TEST(ExamActivity, TimeRangeText)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, QString>> answers; // first and last answer times
        QString expected;
    };
    // The span runs from the earliest first-answer time to the latest answer time, whatever order
    // the answers come in. A span of up to 90 seconds prints as one moment. A longer span within
    // one day prints the end as time only, and a span over two days prints the full date at both
    // ends.
    const std::vector<Case> cases = {
        {"one minute apart is one moment", {{u"2024-09-10 10:00:00"_s, {}}, {u"2024-09-10 10:01:00"_s, {}}},
         u"2024/09/10 10:00"_s},
        {"exactly 90 seconds is one moment", {{u"2024-09-10 10:00:00"_s, u"2024-09-10 10:01:30"_s}},
         u"2024/09/10 10:00"_s},
        {"91 seconds is a range", {{u"2024-09-10 10:00:00"_s, u"2024-09-10 10:01:31"_s}},
         u"2024/09/10 10:00至10:01"_s},
        {"same day", {{u"2024-09-10 10:05:00"_s, {}}, {u"2024-09-10 10:00:00"_s, {}}},
         u"2024/09/10 10:00至10:05"_s},
        {"two days", {{u"2024-09-10 23:50:00"_s, u"2024-09-11 00:10:00"_s}},
         u"2024/09/10 23:50至2024/09/11 00:10"_s},
        {"creation time stands in for a missing answer time", {{{}, {}}}, u"2024/09/09 08:30"_s},
    };
    for (const Case &c : cases) {
        TQ8ExamActivity act;
        for (const auto &[first, last] : c.answers) {
            TQ8ExamAnswer *a = act.Answers().Add();
            a->CreateDate = at(u"2024-09-09 08:30:00"_s);
            // An empty string leaves the time unset, so the answer's CreateDate is used, as the
            // last case shows.
            a->FirstAnsTime = first.isEmpty() ? OleDate{} : at(first);
            a->LastAnsTime = last.isEmpty() ? OleDate{} : at(last);
        }
        EXPECT_EQ(act.TimeRangeText(), c.expected) << c.name;
    }

    // With no answers the text shows the clock's current time.
    TestClock clock(QDateTime(QDate(2025, 1, 2), QTime(14, 7)));
    EXPECT_EQ(TQ8ExamActivity().TimeRangeText(), u"2025/01/02 14:07"_s) << "no answers: now";
}
