/*
 * Builds the status-line texts for each session view from positions, counts and flags, and counts
 * the students who answered every question. The texts take numbers that are already computed and
 * hold no state.
 */
#include "session/question_count_text.h"

#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/answer_statistics.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace QuestionCountText {

namespace {

QString multipleTag(bool multiple)
{
    // An empty tag leaves its placeholder empty, so the text reads on without it.
    return multiple ? u"[多选]"_s : QString();
}

} // namespace

QString oneQuestion(int position, const TQ8ExamQuestion &question, int questionCount, std::optional<double> errorRate)
{
    const QString tag = multipleTag(question.QuestionType == QuestionType::Multiple);
    // With an error rate, the question number is always shown in brackets and the rate is rounded:
    // 0.25 shows as 25%.
    if (errorRate)
        return u"目前第%1(%2)题%3 错误率%4% 共有%5题"_s.arg(position)
            .arg(question.Qno)
            .arg(tag)
            .arg(AnswerStatistics::roundedPercent(*errorRate))
            .arg(questionCount);
    // Position 3 with Qno 3 shows "第3题"; with Qno 7 it shows "第3(7)题".
    if (question.Qno == position)
        return u"目前第%1题%2 共有%3题"_s.arg(position).arg(tag).arg(questionCount);
    return u"目前第%1(%2)题%3 共有%4题"_s.arg(position).arg(question.Qno).arg(tag).arg(questionCount);
}

QString screen(int firstPosition, int lastPosition, bool multiple, int questionCount, bool sortedByErrorRate)
{
    QString text = u"目前第%1-%2题%3 共有%4题"_s.arg(firstPosition)
                       .arg(lastPosition)
                       .arg(multipleTag(multiple))
                       .arg(questionCount);
    return sortedByErrorRate ? text + u" (按错误率排序)"_s : text;
}

QString noQuestion(int questionCount)
{
    return u"目前第?题 共有%1题"_s.arg(questionCount);
}

QString testOverview(int questionCount, int completed, int classSize, bool multiple, int collectPaperNo)
{
    QString text = u"共%1题  完成人数: %2/%3人"_s.arg(questionCount).arg(completed).arg(classSize);
    if (multiple)
        text.prepend(u"[多选] "_s);
    // Prepended after the multiple tag, so the paper number ends up first.
    if (collectPaperNo > 0)
        text.prepend(u"试卷号:"_s + QString::number(collectPaperNo) + u' ');
    return text;
}

QString rollCall(int connected, int classSize)
{
    return u"连线人数: %1/%2人"_s.arg(connected).arg(classSize);
}

int completedCount(const TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int questionCount)
{
    // Without this check, a sheet with no questions would count every student as completed.
    if (questionCount <= 0)
        return 0;
    return int(std::count_if(students.begin(), students.end(), [&](const TQ8CStudentInfo &student) {
        return answers.AnsweredCount(student.Id) >= questionCount;
    }));
}

} // namespace QuestionCountText
