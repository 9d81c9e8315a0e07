#pragma once

#include <QHash>
#include <QPair>

#include <optional>

class TQ8CStudentInfoList;
class TQ8ExamAnswerList;
class TQ8ExamQuestion;

// Seconds from a question's opening to each student's first answer, kept by the session
// for as long as it runs: the stored answer records have no field for them.
class AnswerSecondsLog
{
public:
    void record(int questionId, int studentId, int seconds) { m_seconds.insert({questionId, studentId}, seconds); }
    std::optional<int> find(int questionId, int studentId) const;
    void clear() { m_seconds.clear(); }

private:
    QHash<QPair<int, int>, int> m_seconds;
};

// On every question change the grid shows what each student has already answered to the
// new question: the stored answer becomes the shown Answer, presses restart at 0, and
// Status becomes 1 for an empty or "-" answer (0 when a student without an answer was never
// seen in this session), 3 for an
// answer given after the question's limit (the sheet's default limit when the question has
// none), else 2. Without a question every shown answer is cleared.
void RestoreShownAnswers(TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int activityId,
                         const TQ8ExamQuestion *question, int sheetDefaultLimit, const AnswerSecondsLog &seconds);
