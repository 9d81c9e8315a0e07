/*
 * Measures, per question, the share of wrong answers among the non-blank ones given in an
 * activity, and reorders a question list by that share so the most-missed questions come first.
 */
#include "session/question_error_order.h"

#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/exam_question_list.h"
#include "session/answer_statistics.h"

namespace QuestionErrorOrder {

double errorRate(const TQ8ExamAnswerList &answers, int activityId, const TQ8ExamQuestion &question)
{
    int answered = 0;
    int wrong = 0;
    for (const TQ8ExamAnswer &answer : answers) {
        const bool otherActivity = activityId != 0 && answer.ActiveTestId != activityId;
        // Blank or whitespace-only answers count neither as answered nor as wrong. For example, 3
        // wrong out of 4 non-blank answers give 0.75, however many blanks there are.
        if (answer.QuestionId != question.Id || otherActivity || answer.Answer.trimmed().isEmpty())
            continue;
        ++answered;
        if (!AnswerStatistics::isRightAnswer(answer.Answer, question.Answer))
            ++wrong;
    }
    return answered == 0 ? 0.0 : double(wrong) / answered;
}

void SortByErrorRate(TQ8ExamQuestionList &questions, const TQ8ExamAnswerList &answers, int activityId)
{
    // Every rate is worked out again before the sort, so a rate left over from an earlier sort
    // never decides the order.
    for (TQ8ExamQuestion &question : questions)
        question.ErrorRate = errorRate(answers, activityId, question);
    questions.SortByErrorRate();
}

} // namespace QuestionErrorOrder
