/*
 * Restores what each student shows for one question from the stored answers of an activity, and
 * sets each student's status from the answer and its logged seconds. With no question, every
 * student's answer is cleared. AnswerSecondsLog maps a question and student pair to seconds.
 */
#include "session/shown_answers.h"

#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "model/student_info_list.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Status codes written to each student's Status.
constexpr quint8 kAbsent = 0;
constexpr quint8 kPresent = 1;
constexpr quint8 kAnswered = 2;
constexpr quint8 kAnsweredLate = 3;

} // namespace

std::optional<int> AnswerSecondsLog::find(int questionId, int studentId) const
{
    const auto it = m_seconds.constFind({questionId, studentId});
    if (it == m_seconds.cend())
        return std::nullopt;
    return *it;
}

void RestoreShownAnswers(TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int activityId,
                         const TQ8ExamQuestion *question, int sheetDefaultLimit, const AnswerSecondsLog &seconds)
{
    if (!question) {
        for (TQ8CStudentInfo &student : students)
            student.Answer.clear();
        return;
    }
    // A question's own positive limit wins; otherwise the sheet's default applies. For example,
    // TimeLimit 0 with a default of 60 gives 60.
    const int limit = question->TimeLimit > 0 ? question->TimeLimit : sheetDefaultLimit;
    for (TQ8CStudentInfo &student : students) {
        const TQ8ExamAnswer *stored = answers.Find(activityId, question->Id, student.Id);
        // Without a stored answer, the answer and time are emptied; AnswerCount is reset either
        // way.
        student.Answer = stored ? stored->Answer : QString();
        student.AnswerTime = stored ? stored->FirstAnsTime : OleDate();
        student.AnswerCount = 0;
        const QString trimmed = student.Answer.trimmed();
        // A blank answer gives present only to a student who responded, and "-" counts as present.
        // A student with no logged seconds is taken as 0 and so is never late.
        if (trimmed.isEmpty())
            student.Status = student.Responded ? kPresent : kAbsent;
        else if (trimmed == u"-"_s)
            student.Status = kPresent;
        else if (seconds.find(question->Id, student.Id).value_or(0) > limit)
            student.Status = kAnsweredLate;
        else
            student.Status = kAnswered;
    }
}
