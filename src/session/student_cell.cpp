/*
 * Turns one student's record and the grid's Context into the Content of that student's cell. The
 * title is the name or the seat number and the tone comes from Status. The view then picks the
 * text: the shown answer for a question, stored answers over the question count for the test
 * overview, or keys seen over kKeypadKeys for roll call.
 */
#include "session/student_cell.h"

#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/answer_statistics.h"

using namespace Qt::Literals::StringLiterals;

namespace StudentCell {

namespace {

Tone statusTone(const TQ8CStudentInfo &student)
{
    switch (student.Status) {
    case 0:
        // Status 0 splits on Responded: a student heard from in this session counts as present,
        // any other as absent.
        return student.Responded ? Tone::Present : Tone::Absent;
    case 1:
        return Tone::Present;
    case 3:
        return Tone::Late;
    default:
        return Tone::Answered;
    }
}

Content questionCell(const TQ8CStudentInfo &student, const Context &context, Content cell)
{
    const QString trimmed = student.Answer.trimmed();
    // An empty or all-blank answer keeps the status tone and an empty text.
    if (trimmed.isEmpty())
        return cell;
    const std::optional<int> type =
        context.question ? std::optional<int>(context.question->QuestionType) : std::nullopt;
    cell.text = TQ8CStudentInfoList::AnswerLabel(trimmed, type);
    // Late is set from Status even when right or wrong later replaces the tone, so the grid can
    // still mark a late answer.
    cell.late = student.Status == 3;
    // Right and wrong replace the status tone only when results are shown and there is a question
    // to compare with.
    if (context.showResults && context.question)
        cell.tone = AnswerStatistics::isRightAnswer(trimmed, context.question->Answer) ? Tone::Right : Tone::Wrong;
    return cell;
}

Content rollCallCell(const TQ8CStudentInfo &student, Content cell)
{
    // For example, a student whose keypad has shown 5 keys gets "5/8".
    cell.text = u"%1/%2"_s.arg(student.TestKeys.size()).arg(kKeypadKeys);
    // A test result other than the two named ones keeps the status tone.
    if (student.TestResult == TQ8CStudentInfo::kTestPassed)
        cell.tone = Tone::KeypadPassed;
    else if (student.TestResult == TQ8CStudentInfo::kTestTooSlow)
        cell.tone = Tone::KeypadTooSlow;
    return cell;
}

} // namespace

bool showsResults(bool answerShown, bool autoShowAnswerRes, const TQ8ExamQuestion *question)
{
    return answerShown && autoShowAnswerRes && question && AnswerStatistics::showsResults(question->QuestionType);
}

Content of(const TQ8CStudentInfo &student, const Context &context)
{
    Content cell;
    cell.title = context.showRealName ? student.Name : QString::number(student.SeatNo);
    cell.tone = statusTone(student);
    switch (context.view) {
    case View::Question:
        return questionCell(student, context, cell);
    case View::TestOverview: {
        // Without an answer list each student counts 0, giving "0/N".
        const int answered = context.answers ? context.answers->AnsweredCount(student.Id) : 0;
        cell.text = u"%1/%2"_s.arg(answered).arg(context.questionCount);
        return cell;
    }
    case View::RollCall:
        return rollCallCell(student, cell);
    }
    return cell;
}

QString titleHeader(bool showRealName)
{
    return showRealName ? u"姓名"_s : u"座号"_s;
}

QString textHeader(View view)
{
    switch (view) {
    case View::TestOverview:
        return u"题号"_s;
    case View::RollCall:
        return u"内容"_s;
    case View::Question:
        break;
    }
    return u"答案"_s;
}

} // namespace StudentCell
