#pragma once

#include <QString>

class TQ8ExamAnswerList;
class TQ8ExamQuestion;
class TQ8ExamQuestionList;

// After an activity the teacher may explain the questions most students got wrong first.
namespace QuestionErrorOrder {

inline const QString kAskExplainWorstFirst = QStringLiteral("是否先讲解错误率较高的题目？");

// Wrong answers ÷ answers among the activity's non-empty answers to the question (any
// activity's for id 0), judged against the question's key; 0 for a question nobody answered.
double errorRate(const TQ8ExamAnswerList &answers, int activityId, const TQ8ExamQuestion &question);
// Sets every question's ErrorRate and orders the list by it, highest first, equal rates by
// question number. The list's RestoreOrder brings back the sheet's order.
void SortByErrorRate(TQ8ExamQuestionList &questions, const TQ8ExamAnswerList &answers, int activityId);

} // namespace QuestionErrorOrder
