#pragma once

#include "model/answer_detail_rec.h"
#include "session/answer_statistics.h"

#include <QString>

class QuestionView;
class TQ8CStudentInfoList;
class TQ8ExamAnswerList;
class TQ8ExamQuestion;

// The per-option detail texts of the result panel: every option of a question with its
// count and the students behind it, then the totals. Students appear by name or by seat
// number ("12号") as the ShowRealName setting says.
class AnswerDetail
{
public:
    static inline const QString kScreenTitle = QStringLiteral("当前题目回答明细");
    static inline const QString kEmptyScreen = QStringLiteral("当前屏幕没有题目明细");

    explicit AnswerDetail(bool showRealName) : m_showRealName(showRealName) { }

    // The current question from the students' shown answers. With the answer shown the
    // key's entry is marked "回答正确 " and the totals split into right and wrong.
    QString BuildDetail(const TQ8CStudentInfoList &students, const TQ8ExamQuestion &question, bool showAnswer) const;
    // Every question of a screen from the activity's stored answers, with counts of the
    // whole class; true/false options read "对" and "错".
    QString BuildScreenDetail(const TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int activityId,
                              const QuestionView &screen, bool showAnswer) const;
    // The current question for the report's first page: a line per option, the students who
    // did not answer and those absent apart, and the totals. With the answer shown the key's
    // line is the right option and the totals split into right and wrong.
    TAnswerDetailRec BuildReportDetail(const TQ8CStudentInfoList &students, const TQ8ExamQuestion &question,
                                       bool showAnswer) const;

private:
    // The option lines of a question; answers[i] is the answer of the roster's i-th student.
    QString optionLines(const TQ8CStudentInfoList &students, const QStringList &answers,
                        const AnswerStatistics::Entries &entries, const TQ8ExamQuestion &question, bool showAnswer,
                        bool trueFalseNames) const;
    // One option: its name, the count (marked when it is the key) and the students behind it.
    QString entryLine(const TQ8CStudentInfoList &students, const QStringList &labels,
                      const AnswerStatistics::Entry &entry, bool markedRight, bool trueFalseNames) const;
    QString studentLabel(int rosterIndex, const TQ8CStudentInfoList &students) const;

    bool m_showRealName;
};
