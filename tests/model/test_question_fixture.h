/*
 * Test helpers for one exam question. fillQuestion sets the stored fields to non-default values,
 * including CRLF texts and a media reference. The seed varies only Id and Qno, so several
 * questions can share one sheet. expectSameStoredFields compares a question with its reloaded copy
 * field by field. A caller passes false when the store under test does not keep MediaFile.
 */
#pragma once

#include "model/exam_question.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// A question with every persisted field off its default, multi-line texts included.
inline void fillQuestion(TQ8ExamQuestion &q, int seed = 0)
{
    // Seed 0 gives Id 4100 and Qno 3; seed 1 gives 4101 and 4.
    q.Id = 4100 + seed;
    // A fixed sheet id that fillSheet replaces with its own sheet's id.
    q.ExamSheetId = 987654;
    q.QuestionType = QuestionType::Multiple;
    q.Content = u"<p>富文本\r\n第二行</p>"_s;
    q.CourseName = u"数学"_s;
    q.Score = 2.5;
    q.CandidateA = u"甲"_s;
    q.CandidateB = u"乙\r\n续"_s;
    q.CandidateC = u"丙"_s;
    q.CandidateD = u"丁"_s;
    q.CandidateE = u"戊"_s;
    q.CandidateF = u"己"_s;
    // Six alternatives, matching the six candidates A to F set above.
    q.Bak_Answer_Num = 6;
    q.Answer = u"ACD"_s;
    q.AnswerContent = u"参考答案\r\n两行"_s;
    q.AnswerAna = u"解析 $x$"_s;
    q.TimeLimit = 45;
    q.Memo = u"备注"_s;
    q.QueslibSrcId = 77;
    q.Orgid = 100;
    // Non-zero seconds, so a store that drops seconds shows up in the CreateDate comparison.
    q.CreateDate = OleDate::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)));
    q.Selected = true;
    q.Creator = 1001;
    q.DataLevel = DataLevel::Changed;
    q.Qno = 3 + seed;
    q.Title = u"下列哪些是偶数？\r\n（多选）"_s;
    q.KeyWord = u"偶数"_s;
    q.Tags = u"数的性质"_s;
    q.DifficultLevel = 2;
    q.IsMain = true;
    q.PID = 55;
    q.GroupID = 8;
    q.GroupName = u"第一组"_s;
    // An attachment reference in table:id form, so stores that rewrite or drop MediaFile differ
    // here.
    q.MediaFile = u"[Q8Q_ATTACH_FILE=ct_jg_q8examques_att:9]"_s;
    q.QuesCategoryid = 12;
}

// Every persisted field; MediaFile only where the store keeps it.
inline void expectSameStoredFields(const TQ8ExamQuestion &a, const TQ8ExamQuestion &b, bool withMediaFile = true)
{
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.ExamSheetId, b.ExamSheetId);
    EXPECT_EQ(a.QuestionType, b.QuestionType);
    EXPECT_EQ(a.Content, b.Content);
    EXPECT_EQ(a.CourseName, b.CourseName);
    EXPECT_EQ(a.Score, b.Score);
    EXPECT_EQ(a.CandidateA, b.CandidateA);
    EXPECT_EQ(a.CandidateB, b.CandidateB);
    EXPECT_EQ(a.CandidateC, b.CandidateC);
    EXPECT_EQ(a.CandidateD, b.CandidateD);
    EXPECT_EQ(a.CandidateE, b.CandidateE);
    EXPECT_EQ(a.CandidateF, b.CandidateF);
    EXPECT_EQ(a.Bak_Answer_Num, b.Bak_Answer_Num);
    EXPECT_EQ(a.Answer, b.Answer);
    EXPECT_EQ(a.AnswerContent, b.AnswerContent);
    EXPECT_EQ(a.AnswerAna, b.AnswerAna);
    EXPECT_EQ(a.TimeLimit, b.TimeLimit);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.QueslibSrcId, b.QueslibSrcId);
    EXPECT_EQ(a.Orgid, b.Orgid);
    // Compares the converted QDateTime values, as expectSameHeader does for the sheet date.
    EXPECT_EQ(a.CreateDate.toDateTime(), b.CreateDate.toDateTime());
    EXPECT_EQ(a.Selected, b.Selected);
    EXPECT_EQ(a.Creator, b.Creator);
    EXPECT_EQ(a.DataLevel, b.DataLevel);
    EXPECT_EQ(a.Qno, b.Qno);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.KeyWord, b.KeyWord);
    EXPECT_EQ(a.Tags, b.Tags);
    EXPECT_EQ(a.DifficultLevel, b.DifficultLevel);
    EXPECT_EQ(a.IsMain, b.IsMain);
    EXPECT_EQ(a.PID, b.PID);
    EXPECT_EQ(a.GroupID, b.GroupID);
    EXPECT_EQ(a.GroupName, b.GroupName);
    // With withMediaFile false, MediaFile is the only field left unchecked.
    if (withMediaFile) {
        EXPECT_EQ(a.MediaFile, b.MediaFile);
    }
    EXPECT_EQ(a.QuesCategoryid, b.QuesCategoryid);
}
