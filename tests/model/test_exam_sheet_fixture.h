/*
 * Test helpers that build a fully populated exam sheet and compare two sheets part by part.
 * fillSheetHeader sets the header fields to non-default values. fillSheet adds two questions from
 * fillQuestion and one activity whose two answers point at those questions, so the links between
 * sheet, questions and answers all hold. The expect functions take a sheet and its reloaded copy
 * and compare the header, then the questions by position, then the activities with their answers.
 */
#pragma once

#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet.h"
#include "test_question_fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

// A sheet header with every persisted field off its default, multi-line texts included.
inline void fillSheetHeader(TQ8ExamSheet &sheet)
{
    // The id is reused below as each question's ExamSheetId and as the activity's SheetID, so a
    // round trip that loses it breaks those links too.
    sheet.Id = 3100;
    sheet.Title = u"七年级数学 有理数 复习"_s;
    sheet.SheetCode = u"SJ009001"_s;
    sheet.TypeName = u"随堂练习"_s;
    sheet.CourseName = u"数学"_s;
    sheet.SectionName = u"第一章 有理数"_s;
    sheet.ShareMode = true;
    // The time has non-zero seconds, so a store that drops seconds fails expectSameHeader.
    sheet.CreateDate = OleDate::fromDateTime(QDateTime(QDate(2024, 9, 12), QTime(10, 15, 30)));
    sheet.Orgid = 100;
    sheet.GradeName = u"七年级"_s;
    sheet.Creator = 1001;
    sheet.DataLevel = DataLevel::Changed;
    sheet.SchoolName = u"晨曦实验中学"_s;
    // Matches the two questions fillSheet adds; the header alone does not enforce this.
    sheet.QuesCount = 2;
    sheet.QuesPerScreen = 3;
    sheet.QuesScore = 7.5;
    sheet.DefTimeLimit = 45;
    // CRLF inside the text checks that multi-line values survive containers that store one value
    // per line.
    sheet.Comments = u"请认真作答。\r\n第二行说明"_s;
    sheet.DisplayTemplate = u"backgrounds/blue.jpg"_s;
    sheet.CreatorName = u"李明华"_s;
}

// The header, two questions and one activity with two answers.
inline void fillSheet(TQ8ExamSheet &sheet)
{
    // Seeds 0 and 1 give question ids 4100 and 4101 and Qno 3 and 4.
    fillSheetHeader(sheet);
    for (int seed = 0; seed < 2; ++seed) {
        TQ8ExamQuestion *question = sheet.Questions.Add();
        fillQuestion(*question, seed);
        // Replaces the ExamSheetId of 987654 set by fillQuestion with the sheet's own id of 3100.
        question->ExamSheetId = sheet.Id;
    }
    TQ8ExamActivity *activity = sheet.Activities.Add();
    activity->Id = 52;
    activity->SheetID = sheet.Id;
    activity->ClassID = 1;
    activity->Caption = u"七年级(1)班 随堂互动"_s;
    activity->TypeName = u"随堂互动"_s;
    activity->CurrentQuestion = 2;
    for (int i = 0; i < 2; ++i) {
        TQ8ExamAnswer *answer = activity->Answers().Add();
        // Answer 0 points at question 4100 and answer 1 at 4101; Items(i) is valid only because
        // both questions were added above.
        answer->QuestionId = sheet.Questions.Items(i)->Id;
        answer->StudentId = 2001 + i;
        answer->ActiveTestId = activity->Id;
        answer->Answer = i == 0 ? u"ACD"_s : u"B"_s;
        answer->IsRight = i == 0;
        // The right answer scores 2.5, the same as each question's Score; the wrong one scores 0.
        answer->Score = i == 0 ? 2.5 : 0;
    }
}

inline void expectSameHeader(const TQ8ExamSheet &a, const TQ8ExamSheet &b)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.SheetCode, b.SheetCode);
    EXPECT_EQ(a.TypeName, b.TypeName);
    EXPECT_EQ(a.CourseName, b.CourseName);
    EXPECT_EQ(a.SectionName, b.SectionName);
    EXPECT_EQ(a.ShareMode, b.ShareMode);
    // Compares the converted QDateTime values instead of the raw OleDate values.
    EXPECT_EQ(a.CreateDate.toDateTime(), b.CreateDate.toDateTime());
    EXPECT_EQ(a.Orgid, b.Orgid);
    EXPECT_EQ(a.GradeName, b.GradeName);
    EXPECT_EQ(a.Creator, b.Creator);
    EXPECT_EQ(a.DataLevel, b.DataLevel);
    EXPECT_EQ(a.SchoolName, b.SchoolName);
    EXPECT_EQ(a.QuesCount, b.QuesCount);
    EXPECT_EQ(a.QuesPerScreen, b.QuesPerScreen);
    EXPECT_EQ(a.QuesScore, b.QuesScore);
    EXPECT_EQ(a.DefTimeLimit, b.DefTimeLimit);
    EXPECT_EQ(a.Comments, b.Comments);
    EXPECT_EQ(a.DisplayTemplate, b.DisplayTemplate);
    EXPECT_EQ(a.CreatorName, b.CreatorName);
}

// Questions in the same order with the same stored fields.
inline void expectSameQuestions(const TQ8ExamSheet &a, const TQ8ExamSheet &b, bool withMediaFile = true)
{
    // ASSERT_EQ returns only from this helper, so the loop never indexes past the shorter list,
    // while the calling test keeps running.
    ASSERT_EQ(a.Questions.Count(), b.Questions.Count());
    for (int i = 0; i < a.Questions.Count(); ++i) {
        SCOPED_TRACE(i);
        expectSameStoredFields(*a.Questions.Items(i), *b.Questions.Items(i), withMediaFile);
    }
}

// The activities travel with the sheet; their own fields are the activity records' business.
inline void expectSameActivities(const TQ8ExamSheet &a, const TQ8ExamSheet &b)
{
    // Only Id, SheetID, Caption, Memo and each answer's QuestionId, StudentId, Answer and Score
    // are compared. ClassID, TypeName, CurrentQuestion, IsRight and ActiveTestId are not checked
    // here. fillSheet leaves Memo unset, so it is compared at its default.
    ASSERT_EQ(a.Activities.Count(), b.Activities.Count());
    for (int i = 0; i < a.Activities.Count(); ++i) {
        const TQ8ExamActivity &x = *a.Activities.Items(i);
        const TQ8ExamActivity &y = *b.Activities.Items(i);
        EXPECT_EQ(x.Id, y.Id);
        EXPECT_EQ(x.SheetID, y.SheetID);
        EXPECT_EQ(x.Caption, y.Caption);
        EXPECT_EQ(x.Memo, y.Memo);
        // Stops this helper before the answer loop when the counts differ.
        ASSERT_EQ(x.Answers().Count(), y.Answers().Count());
        for (int j = 0; j < x.Answers().Count(); ++j) {
            EXPECT_EQ(x.Answers().Items(j)->QuestionId, y.Answers().Items(j)->QuestionId);
            EXPECT_EQ(x.Answers().Items(j)->StudentId, y.Answers().Items(j)->StudentId);
            EXPECT_EQ(x.Answers().Items(j)->Answer, y.Answers().Items(j)->Answer);
            EXPECT_EQ(x.Answers().Items(j)->Score, y.Answers().Items(j)->Score);
        }
    }
}
