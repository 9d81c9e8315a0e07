/*
 * Runs exam sheets against the database through the Oracle-backed ini container. The tests save a
 * new sheet with questions and an activity and load it back whole, preview sheet codes, check
 * question loading order and id filters, load a courseware sheet, and meet a save that finds a row
 * locked by a second session. loadSheet opens the sheet section by id and loads only when a row
 * comes back, and every test builds on it.
 */
#include "test_exam_sheet_fixture.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "model/signed_in_teacher.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <functional>

namespace {

constexpr int kDemoTeacher = 1001;
constexpr int kDemoClass = 1;
constexpr int kDemoSheet = 1;        // one question of every type; 111 has an attachment
constexpr int kDemoSecondSheet = 2;
constexpr int kDemoSheetLoadedQuestions = 12; // composite parent 106 is not loaded
constexpr int kQuestionWithContent = 104;
constexpr int kQuestionWithAttachment = 111;

class ExamSheetDatabaseTest : public DatabaseTest
{
protected:

    // The live sheet as the program loads it; false when there is none.
    static bool loadSheet(TOraDBIniFile &db, int id, TQ8ExamSheet &into)
    {
        // The query's only parameter is the sheet id. Eof right after opening means no row came
        // back, which is also what a sheet saved as deleted gives.
        db.OpenSection(TQ8ExamSheet::kDatabaseSection, u"sheets.load"_s, {u"sheetid"_s}, {id});
        const bool found = !db.Eof();
        if (found)
            into.LoadFromIni(db, u"Sheet"_s);
        // ClearStack runs on both paths, found or not, before returning.
        db.ClearStack();
        return found;
    }

    static TQ8ExamQuestion *findQuestion(const TQ8ExamSheet &sheet, int id)
    {
        TQ8ExamQuestion *question = sheet.Questions.FindById(id);
        // A missing id is recorded as a test failure naming that id, and null is returned.
        EXPECT_NE(question, nullptr) << id;
        return question;
    }

    const SignedInTeacher m_teacher{kDemoTeacher, 100, u"李明华"_s};
};

} // namespace

TEST_F(ExamSheetDatabaseTest, ANewSheetWithQuestionsAndAnActivityComesBackWhole)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamSheet sheet(&m_teacher);
    sheet.Clear();
    fillSheetHeader(sheet);
    // The header is reset to a brand-new sheet, so the save has to insert it and take a sheet
    // code.
    sheet.Id = 0;
    sheet.SheetCode.clear();
    sheet.DataLevel = DataLevel::New;
    sheet.Modified = true;
    for (int seed = 0; seed < 2; ++seed) {
        TQ8ExamQuestion *q = sheet.Questions.Add();
        // The temporary id from Add is kept and restored after fillQuestion, so the question is
        // still saved as a new row.
        const int temporaryId = q->Id;
        fillQuestion(*q, seed);
        q->Id = temporaryId;
        q->DataLevel = DataLevel::New;
        q->IsMain = false;
        q->PID = 0;
        q->GroupID = 0; // the load orders by group, ungrouped first
        q->CandidateA.clear(); // rich content would fold the options into the stem
        q->AnswerAna.clear();  // not among the columns of the sheet's question statement
        q->MediaFile.clear();
        q->Modified = true;
    }
    // An unmodified new sheet writes nothing and stays new.
    TQ8ExamSheet untouched(&m_teacher);
    untouched.Clear();
    untouched.SaveToDatabase(db, u"Sheet"_s);
    EXPECT_EQ(untouched.DataLevel, DataLevel::New);
    EXPECT_EQ(untouched.Id, 0);

    // Previewing just before the save shows the code the save will take.
    db.ExecuteSection(u"TQ8ExamSheet"_s, u"ops.preview_sheet_code"_s);
    const QString previewed = db.ReadOutput(u"sheetcode"_s).toString();
    sheet.SaveToDatabase(db, u"Sheet"_s);

    ASSERT_GT(sheet.Id, 0);
    EXPECT_EQ(sheet.DataLevel, DataLevel::Stored);
    EXPECT_EQ(sheet.SheetCode, previewed) << "a new sheet takes the next sheet code";
    EXPECT_TRUE(sheet.Modified) << "the caller clears it after the commit";
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(sheet.Questions.Items(i)->Id, 0);
        EXPECT_EQ(sheet.Questions.Items(i)->ExamSheetId, sheet.Id);
    }
    // Flags are cleared as a caller would clear them after the commit, so the next save starts
    // with no pending changes on the sheet or its questions.
    sheet.ClearModified(false);

    // An activity run with the stored sheet, saved with it.
    TQ8ExamActivity *activity = sheet.Activities.Add();
    activity->ClassID = kDemoClass;
    activity->Caption = u"七年级(1)班 随堂互动"_s;
    activity->TypeName = u"随堂互动"_s;
    activity->CreateDate = sheet.CreateDate;
    // The activity and each answer are flagged modified so that the next sheet save writes them.
    activity->SetModified(true);
    for (int i = 0; i < 2; ++i) {
        TQ8ExamAnswer *answer = activity->Answers().Add();
        answer->QuestionId = sheet.Questions.Items(i)->Id;
        answer->StudentId = 2001 + i;
        answer->Answer = i == 0 ? u"ACD"_s : u"B"_s;
        answer->Score = i == 0 ? 2.5 : 0;
        answer->SetModified(true);
    }
    sheet.SaveToDatabase(db, u"Sheet"_s);
    EXPECT_EQ(activity->SheetID, sheet.Id) << "the sheet hands its id to a new activity";
    ASSERT_GT(activity->Id, 0);

    TQ8ExamSheet loaded(&m_teacher);
    ASSERT_TRUE(loadSheet(db, sheet.Id, loaded));
    expectSameHeader(loaded, sheet);
    expectSameQuestions(loaded, sheet, false);
    expectSameActivities(loaded, sheet);
    EXPECT_FALSE(loaded.Modified);

    TQ8ExamSheet withoutActivities;
    // Naming the activity section in SkipSections makes the load leave out activities while the
    // questions still load.
    db.SkipSections = {TQ8ExamActivity::kDatabaseSection};
    ASSERT_TRUE(loadSheet(db, sheet.Id, withoutActivities));
    EXPECT_EQ(withoutActivities.Activities.Count(), 0);
    EXPECT_EQ(withoutActivities.Questions.Count(), 2);

    // A deleted sheet is a row marked deleted.
    loaded.DataLevel = DataLevel::Deleted;
    loaded.Modified = true;
    loaded.SaveToDatabase(db, u"Sheet"_s);
    TQ8ExamSheet gone;
    EXPECT_FALSE(loadSheet(db, sheet.Id, gone));
}

TEST_F(ExamSheetDatabaseTest, PreviewShowsTheNextSheetCodeWithoutTakingIt)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamSheet sheet;
    // A preview does not take the code, so a second preview shows the same one.
    sheet.NextSheetCode(db, true);
    const QString previewed = sheet.SheetCode;
    EXPECT_TRUE(previewed.startsWith(u"SJ"_s)) << previewed.toStdString();
    sheet.NextSheetCode(db, true);
    EXPECT_EQ(sheet.SheetCode, previewed);
    // Passing false takes the previewed code, so the preview after it shows a different one.
    sheet.NextSheetCode(db, false);
    EXPECT_EQ(sheet.SheetCode, previewed);
    sheet.NextSheetCode(db, true);
    EXPECT_NE(sheet.SheetCode, previewed);
}

TEST_F(ExamSheetDatabaseTest, QuestionsLoadInStoredOrderAndOnlyThoseAskedFor)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamSheet all;
    ASSERT_TRUE(loadSheet(db, kDemoSheet, all));
    EXPECT_EQ(all.Questions.Count(), kDemoSheetLoadedQuestions);
    EXPECT_EQ(all.Questions.FindById(106), nullptr) << "composite parents stay in the database";
    EXPECT_EQ(findQuestion(all, kQuestionWithAttachment)->MediaFile, u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:1]"_s);
    EXPECT_TRUE(all.HasAttachments());
    for (int i = 0; i < all.Questions.Count(); ++i)
        EXPECT_EQ(all.Questions.Items(i)->ListPosition, i + 1);

    TQ8ExamSheet some;
    // 999999 matches nothing and is dropped. The two found come back in the load's grouping order,
    // not the order listed.
    some.QuestionIds = {101, kQuestionWithAttachment, 999999};
    ASSERT_TRUE(loadSheet(db, kDemoSheet, some));
    ASSERT_EQ(some.Questions.Count(), 2);
    EXPECT_EQ(some.Questions.Items(0)->Id, kQuestionWithAttachment) << "ungrouped first, not the order asked for";
    EXPECT_EQ(some.Questions.Items(1)->Id, 101);

    TQ8ExamSheet otherSheet;
    otherSheet.QuestionIds = {101};
    // Question 101 belongs to the first sheet, so filtering the second sheet by it returns
    // nothing.
    ASSERT_TRUE(loadSheet(db, kDemoSecondSheet, otherSheet));
    EXPECT_EQ(otherSheet.Questions.Count(), 0) << "the filter never reaches another sheet's questions";
}

TEST_F(ExamSheetDatabaseTest, ACoursewareSheetLoadsWithoutStemsContentAndAttachments)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamSheet sheet(&m_teacher);
    ASSERT_TRUE(loadSheet(db, kDemoSheet, sheet));
    ASSERT_FALSE(findQuestion(sheet, kQuestionWithContent)->Content.isEmpty());

    // Saving the sheet as courseware makes later loads leave out titles, content and media while
    // keeping the answers.
    sheet.TypeName = TQ8ExamSheet::kCoursewareType;
    sheet.DataLevel = DataLevel::Changed;
    sheet.Modified = true;
    sheet.SaveToDatabase(db, u"Sheet"_s); // rolled back after the test

    TQ8ExamSheet courseware;
    ASSERT_TRUE(loadSheet(db, kDemoSheet, courseware));
    ASSERT_EQ(courseware.Questions.Count(), kDemoSheetLoadedQuestions);
    for (int i = 0; i < courseware.Questions.Count(); ++i) {
        const TQ8ExamQuestion &q = *courseware.Questions.Items(i);
        SCOPED_TRACE(q.Id);
        EXPECT_TRUE(q.Title.isEmpty());
        EXPECT_TRUE(q.Content.isEmpty());
        EXPECT_TRUE(q.MediaFile.isEmpty());
        EXPECT_EQ(q.Answer, sheet.Questions.FindById(q.Id)->Answer);
    }
}

TEST_F(ExamSheetDatabaseTest, ARowLockedElsewhereFailsTheSaveAndKeepsItPending)
{
    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    // A second session saves the second sheet and its first question without committing, which
    // leaves those rows locked against this session.
    signIn(other);
    TQ8OraDBIniFile holderDb(other);
    TQ8ExamSheet held(&m_teacher);
    ASSERT_TRUE(loadSheet(holderDb, kDemoSecondSheet, held));
    held.DataLevel = DataLevel::Changed;
    held.Modified = true;
    held.Questions.Items(0)->Modified = true;
    held.SaveToDatabase(holderDb, u"Sheet"_s);

    TQ8OraDBIniFile db(m_session);
    TQ8ExamSheet sheet(&m_teacher);
    ASSERT_TRUE(loadSheet(db, kDemoSecondSheet, sheet));
    sheet.Title = u"改过的标题"_s;
    sheet.DataLevel = DataLevel::Changed;
    sheet.Modified = true;
    // The save fails with the lock error and leaves the sheet's id, level and modified state as
    // they were, so it can be tried again.
    QString error = errorText([&] { sheet.SaveToDatabase(db, u"Sheet"_s); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    EXPECT_EQ(sheet.Id, kDemoSecondSheet);
    EXPECT_EQ(sheet.DataLevel, DataLevel::Changed);
    EXPECT_TRUE(sheet.IsModified());
    db.Rollback();

    // A new sheet whose header went in before a locked question stopped the save keeps no
    // id of the row that the rollback removes.
    TQ8ExamSheet fresh(&m_teacher);
    fresh.Clear();
    fresh.Modified = true;
    TQ8ExamQuestion *locked = fresh.Questions.Add();
    // The copy of the locked question makes the save fail after the new header went in. The sheet
    // must still return to id 0 and New.
    locked->Assign(sheet.Questions.Items(0));
    locked->Modified = true;
    error = errorText([&] { fresh.SaveToDatabase(db, u"Sheet"_s); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    EXPECT_EQ(fresh.Id, 0);
    EXPECT_EQ(fresh.DataLevel, DataLevel::New);
    db.Rollback();
    other.Rollback();

    // Both sessions were rolled back, releasing the lock, so the pending save now goes through.
    sheet.SaveToDatabase(db, u"Sheet"_s);
    EXPECT_EQ(sheet.DataLevel, DataLevel::Stored);
    TQ8ExamSheet saved;
    ASSERT_TRUE(loadSheet(db, kDemoSecondSheet, saved));
    EXPECT_EQ(saved.Title, u"改过的标题"_s);
}
