#pragma once

#include <QString>

#include <optional>

class TQ8CStudentInfoList;
class TQ8ExamAnswerList;
class TQ8ExamQuestion;

// The texts of the session's status line (the question-count label) for each view.
namespace QuestionCountText {

// One question per screen at a 1-based position of the running order; errorRate is given
// while the questions are ordered by error rate.
QString oneQuestion(int position, const TQ8ExamQuestion &question, int questionCount,
                    std::optional<double> errorRate = std::nullopt);
// Several questions per screen, first to last position.
QString screen(int firstPosition, int lastPosition, bool multiple, int questionCount, bool sortedByErrorRate);
QString noQuestion(int questionCount);
// collectPaperNo above 0: the paper number whose answers are being collected.
QString testOverview(int questionCount, int completed, int classSize, bool multiple, int collectPaperNo);
QString rollCall(int connected, int classSize);

// Students with a stored answer to every question.
int completedCount(const TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int questionCount);

} // namespace QuestionCountText
