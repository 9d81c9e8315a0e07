/*
 * Turns a question into named binds for the write statements, appending each name and its value
 * together so the two lists stay aligned by index. sheetRow fills the sheet-question columns and
 * libraryRow the library table's own names. Both map the same fields where they overlap: Qno goes
 * to "orderno", CandidateA to CandidateF go to "bak_answer1" to "bak_answer6", and Answer goes to
 * "true_answer". Both end with the same three text columns, encoded as GBK bytes. Bools go as 1 or
 * 0, and enum-like bytes go as ints.
 */
#include "model/question_columns.h"

#include "core/gbk.h"
#include "model/exam_question.h"

using namespace Qt::Literals::StringLiterals;

namespace QuestionColumns {

namespace {

// Content, AnswerContent and AnswerAna are the only fields sent as encoded bytes; every other text
// goes as a QString.
void addBlobs(QuestionBinds &binds, const TQ8ExamQuestion &q)
{
    binds.add(u"content"_s, Gbk::encode(q.Content));
    binds.add(u"answercontent"_s, Gbk::encode(q.AnswerContent));
    binds.add(u"answerana"_s, Gbk::encode(q.AnswerAna));
}

} // namespace

QuestionBinds sheetRow(const TQ8ExamQuestion &q)
{
    QuestionBinds binds;
    // The batch reads column names from the first row only, so this order must stay the same for
    // every question.
    binds.add(u"res_id"_s, q.Id);
    binds.add(u"datalevel"_s, int(q.DataLevel));
    binds.add(u"examsheetid"_s, q.ExamSheetId);
    binds.add(u"questiontype"_s, int(q.QuestionType));
    binds.add(u"qno"_s, q.Qno);
    binds.add(u"title"_s, q.Title);
    binds.add(u"coursename"_s, q.CourseName);
    binds.add(u"score"_s, q.Score);
    binds.add(u"candidatea"_s, q.CandidateA);
    binds.add(u"candidateb"_s, q.CandidateB);
    binds.add(u"candidatec"_s, q.CandidateC);
    binds.add(u"candidated"_s, q.CandidateD);
    binds.add(u"candidatee"_s, q.CandidateE);
    binds.add(u"candidatef"_s, q.CandidateF);
    binds.add(u"bak_answer_num"_s, q.Bak_Answer_Num);
    binds.add(u"answer"_s, q.Answer);
    binds.add(u"timelimit"_s, q.TimeLimit);
    binds.add(u"selected"_s, q.Selected ? 1 : 0);
    binds.add(u"keyword"_s, q.KeyWord);
    binds.add(u"tags"_s, q.Tags);
    binds.add(u"difficultlevel"_s, int(q.DifficultLevel));
    binds.add(u"memo"_s, q.Memo);
    binds.add(u"queslibsrcid"_s, q.QueslibSrcId);
    binds.add(u"orgid"_s, q.Orgid);
    binds.add(u"creator"_s, q.Creator);
    // CreateDate goes as a QVariant of its own date type rather than a converted string.
    binds.add(u"createdate"_s, QVariant::fromValue(q.CreateDate));
    binds.add(u"ismain"_s, q.IsMain ? 1 : 0);
    binds.add(u"pid"_s, q.PID);
    binds.add(u"groupid"_s, q.GroupID);
    binds.add(u"groupname"_s, q.GroupName);
    binds.add(u"quescategoryid"_s, q.QuesCategoryid);
    addBlobs(binds, q);
    return binds;
}

QuestionBinds libraryRow(const TQ8ExamQuestion &q)
{
    QuestionBinds binds;
    // Unlike sheetRow, this row has no sheet id, score, time limit, course or group columns, and
    // it adds "sharemode".
    binds.add(u"res_id"_s, q.Id);
    binds.add(u"datalevel"_s, int(q.DataLevel));
    binds.add(u"orderno"_s, q.Qno);
    binds.add(u"title"_s, q.Title);
    binds.add(u"bak_answer1"_s, q.CandidateA);
    binds.add(u"bak_answer2"_s, q.CandidateB);
    binds.add(u"bak_answer3"_s, q.CandidateC);
    binds.add(u"bak_answer4"_s, q.CandidateD);
    binds.add(u"bak_answer5"_s, q.CandidateE);
    binds.add(u"bak_answer6"_s, q.CandidateF);
    binds.add(u"true_answer"_s, q.Answer);
    binds.add(u"diflevel"_s, int(q.DifficultLevel));
    binds.add(u"keyword"_s, q.KeyWord);
    binds.add(u"tags"_s, q.Tags);
    binds.add(u"memo"_s, q.Memo);
    binds.add(u"creator"_s, q.Creator);
    binds.add(u"createdate"_s, QVariant::fromValue(q.CreateDate));
    binds.add(u"questiontype"_s, int(q.QuestionType));
    binds.add(u"pid"_s, q.PID);
    binds.add(u"ismain"_s, q.IsMain ? 1 : 0);
    binds.add(u"bak_answer_num"_s, q.Bak_Answer_Num);
    binds.add(u"sharemode"_s, q.ShareMode);
    binds.add(u"quescategoryid"_s, q.QuesCategoryid);
    addBlobs(binds, q);
    return binds;
}

} // namespace QuestionColumns
