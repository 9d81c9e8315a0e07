/*
 * Builds a filled teacher record for report tests. DemoTeacher loads its user from the demo data,
 * then answer() adds one activity on the first sheet for the first course plan's class. answerOf()
 * chooses every text from the seat and the question position alone, so each run yields the same
 * records. records() hands out pointers to the roster, the activity, its answers and the sheet
 * inside user, so a DemoTeacher must outlive every use of them.
 */
#pragma once

#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_activity_list.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/question_type.h"
#include "model/signed_in_teacher.h"
#include "model/student_info.h"
#include "reports/report_data.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

// The demo class answering the demo sheet in a fixed pattern: every tenth student is
// absent, some answers are wrong, some left out ("-"), open questions get texts of which
// some are marked right.
namespace DemoActivity {

// Picks an answer from seat and question position alone. When seat+index is a multiple of 7 the
// answer is left out ("-"); this is checked first, so open questions can be left out too.
// Otherwise a multiple of 3 makes the answer wrong: B for key A, A for any other key. Example:
// seat 4, position 2 gives 6, a multiple of 3, so key C gets A.
inline QString answerOf(const TQ8ExamQuestion &question, int seat, int index)
{
    using namespace Qt::Literals::StringLiterals;
    if ((seat + index) % 7 == 0)
        return u"-"_s;
    const bool wrong = (seat + index) % 3 == 0;
    if (question.Answer.isEmpty())
        return u"学生%1的回答"_s.arg(seat);
    if (!wrong)
        return question.Answer;
    if (question.QuestionType == QuestionType::TrueFalse)
        return question.Answer == u"A"_s ? u"B"_s : u"A"_s;
    return question.Answer == u"A"_s ? u"B"_s : u"A"_s;
}

inline TQ8ExamActivity &answer(TQ8ExamSheet &sheet, const TQ8C_Class &schoolClass)
{
    using namespace Qt::Literals::StringLiterals;
    // Adds the activity to the sheet's own list and links the class, so activity() later finds it
    // at Items(0).
    TQ8ExamActivity &activity = *sheet.Activities.Add();
    activity.SheetID = sheet.Id;
    activity.ClassID = schoolClass.Id;
    activity.ExamClass().Assign(&schoolClass, true);
    activity.Caption = schoolClass.ClassName + u" 随堂测试"_s;
    activity.TypeName = TQ8ExamActivity::kTestType;
    activity.SetModified(true);
    for (const TQ8CStudentInfo &student : schoolClass.Students) {
        // Seats 10, 20 and so on get no answer records at all, which makes those students absent.
        if (student.SeatNo % 10 == 0)
            continue;
        int index = 0;
        // index counts only non-IsMain questions, so the pattern follows answer position, not
        // sheet position.
        for (const TQ8ExamQuestion &question : sheet.Questions) {
            if (question.IsMain)
                continue;
            TQ8ExamAnswer &answer = *activity.Answers().Add();
            answer.QuestionId = question.Id;
            answer.StudentId = student.Id;
            answer.Answer = answerOf(question, student.SeatNo, index++);
            // Open questions: the teacher marked every fourth student's text right.
            answer.IsRight = question.Answer.isEmpty() ? answer.Answer != u"-"_s && student.SeatNo % 4 == 0
                                                       : answer.Answer == question.Answer;
            // A right answer earns the question's own score, or the sheet's QuesScore when that is
            // zero or less. A wrong one earns 0.
            answer.Score = answer.IsRight ? (question.Score > 0 ? question.Score : sheet.QuesScore) : 0;
            answer.SetModified(true);
        }
    }
    return activity;
}

inline const SignedInTeacher kDemoTeacher{1001, 100, QStringLiteral("李明华")};

// The demo teacher's record with the demo class's answers to the demo sheet.
struct DemoTeacher
{
    // The user member is built from kDemoTeacher before this body runs, so Fill and answer work on
    // a complete record.
    DemoTeacher()
    {
        DemoUserData::Fill(user);
        answer(sheet(), schoolClass());
    }
    TQ8ExamSheet &sheet() const { return *user.Sheets().Items(0); }
    TQ8C_Class &schoolClass() const { return user.CoursePlans().Items(0)->TeachClass(); }
    TQ8ExamActivity &activity() const { return *sheet().Activities.Items(0); }
    ReportRecords records() const
    {
        // These are pointers into user, so the DemoTeacher must outlive the records. The second
        // field stays null.
        return {&schoolClass().Students, nullptr, &activity(), &activity().Answers(), &sheet()};
    }

    TQ8User user{&kDemoTeacher};
};

} // namespace DemoActivity
