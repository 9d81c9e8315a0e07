/*
 * Builds the per-option answer texts of the result panel and the report's first page. Answers come
 * either from each roster student's shown answer or from the activity's stored answer for a
 * question, always as a list parallel to the roster. They are turned into labels and into option
 * entries with counts, and each entry is written as a line listing the students whose label
 * matches. The totals and percentages come from the AnswerStatistics helpers, and the students
 * appear by name or by seat number.
 */
#include "session/answer_detail.h"

#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/question_view.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/answer_statistics.h"

using namespace Qt::Literals::StringLiterals;
using namespace AnswerStatistics;

namespace {

// Separates the option lines from each other and ends each block of totals.
const QString kParagraphEnd = u"\r\n\r\n"_s;
const QString kRightMark = u"回答正确 "_s;
const QString kMultipleTag = u"[多选]"_s;

// Only the two key labels are renamed; any other label, such as the absent or unanswered one, is
// returned as it is.
QString trueFalseName(const QString &label)
{
    if (label == QuestionType::kTrueKey)
        return u"对"_s;
    if (label == QuestionType::kFalseKey)
        return u"错"_s;
    return label;
}

// One answer per roster student in roster order, so index i here is the roster index that
// studentLabel receives.
QStringList shownAnswers(const TQ8CStudentInfoList &students)
{
    QStringList answers;
    for (const TQ8CStudentInfo &student : students)
        answers.append(student.Answer);
    return answers;
}

// A student without a stored answer gets an empty string, which keeps the list parallel to the
// roster.
QStringList storedAnswers(const TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers, int activityId,
                          int questionId)
{
    QStringList texts;
    for (const TQ8CStudentInfo &student : students) {
        const TQ8ExamAnswer *answer = answers.Find(activityId, questionId, student.Id);
        texts.append(answer ? answer->Answer : QString());
    }
    return texts;
}

// The label each roster student's answer is counted under.
QStringList labelsOf(const QStringList &answers, const TQ8ExamQuestion &question)
{
    QStringList labels;
    for (const QString &answer : answers)
        labels.append(TQ8CStudentInfoList::AnswerLabel(answer, question.QuestionType));
    return labels;
}

// The question's options, as optionsOf gives them for showAnswer, merged with the count of each
// label among the answers.
Entries entriesOf(const QStringList &answers, const TQ8ExamQuestion &question, bool showAnswer)
{
    return mergeOptions(optionsOf(question, showAnswer),
                        TQ8CStudentInfoList::Distribution(answers, question.QuestionType));
}

} // namespace

// Percentages here are of the students judged right or wrong. For example, 8 right and 2 wrong
// give 已答: 10人 with percentOf(8, 10) and percentOf(2, 10).
QString AnswerDetail::BuildDetail(const TQ8CStudentInfoList &students, const TQ8ExamQuestion &question,
                                  bool showAnswer) const
{
    const QStringList answers = shownAnswers(students);
    const Entries entries = entriesOf(answers, question, showAnswer);
    // The last argument is false, so true/false options keep their raw labels in this text.
    QString text = optionLines(students, answers, entries, question, showAnswer, false);
    if (showAnswer) {
        const Totals totals = totalsOf(entries, question.Answer);
        const int judged = totals.right + totals.wrong;
        text += u"已答: %1人  正确: %2人(%3%)  错误: %4人(%5%)"_s.arg(judged)
                    .arg(totals.right)
                    .arg(percentOf(totals.right, judged))
                    .arg(totals.wrong)
                    .arg(percentOf(totals.wrong, judged));
    } else {
        // Without a key, only the count of answered students is used from the totals.
        text += u"已答: %1人"_s.arg(totalsOf(entries, {}).answered);
    }
    return text + kParagraphEnd;
}

QString AnswerDetail::BuildScreenDetail(const TQ8CStudentInfoList &students, const TQ8ExamAnswerList &answers,
                                        int activityId, const QuestionView &screen, bool showAnswer) const
{
    if (screen.Count() == 0)
        return kEmptyScreen;
    // Unlike BuildDetail, percentages here are of the whole class. For example, in a class of 40
    // with 30 answered and 24 right, there are 6 wrong and 10 unanswered, each given as a share of
    // 40.
    const int classSize = students.Count();
    QString text = kScreenTitle + kParagraphEnd;
    for (const TQ8ExamQuestion &question : screen) {
        const QStringList texts = storedAnswers(students, answers, activityId, question.Id);
        int answered = 0;
        int right = 0;
        for (const QString &answer : texts) {
            // An answer of only whitespace counts as unanswered.
            if (answer.trimmed().isEmpty())
                continue;
            ++answered;
            right += isRightAnswer(answer, question.Answer) ? 1 : 0;
        }
        const int wrong = answered - right;
        const int unanswered = classSize - answered;
        text += u"第%1题"_s.arg(question.Qno) +
                (question.QuestionType == QuestionType::Multiple ? kMultipleTag : QString()) + u"\r\n"_s;
        // Only this text renames true/false options, and only for true/false questions.
        text += optionLines(students, texts, entriesOf(texts, question, showAnswer), question, showAnswer,
                            question.QuestionType == QuestionType::TrueFalse);
        text += u"已答: %1人\r\n"_s.arg(answered);
        text += u"正确: %1人(%2%)\r\n"_s.arg(right).arg(percentOf(right, classSize));
        text += u"错误: %1人(%2%)\r\n"_s.arg(wrong).arg(percentOf(wrong, classSize));
        text += u"未答: %1人(%2%)"_s.arg(unanswered).arg(percentOf(unanswered, classSize)) + kParagraphEnd;
    }
    return text;
}

// An entry is marked right only when the answer is shown, the trimmed key is not empty and the
// entry's label equals the trimmed key.
QString AnswerDetail::optionLines(const TQ8CStudentInfoList &students, const QStringList &answers,
                                  const Entries &entries, const TQ8ExamQuestion &question, bool showAnswer,
                                  bool trueFalseNames) const
{
    const QStringList labels = labelsOf(answers, question);
    const QString key = question.Answer.trimmed();
    QString text;
    for (const Entry &entry : entries)
        text += entryLine(students, labels, entry, showAnswer && !key.isEmpty() && entry.first == key, trueFalseNames) +
                kParagraphEnd;
    return text;
}

// The entries are split into the absent line, the unanswered line and the option lines.
// rightOption counts only option lines: for entries A, B, absent, C with key C, optionLines is A,
// B, C and rightOption is 2.
TAnswerDetailRec AnswerDetail::BuildReportDetail(const TQ8CStudentInfoList &students, const TQ8ExamQuestion &question,
                                                 bool showAnswer) const
{
    TAnswerDetailRec detail;
    detail.title = u"%1. "_s.arg(question.Qno) + question.Title.trimmed();
    const QStringList answers = shownAnswers(students);
    const QStringList labels = labelsOf(answers, question);
    const Entries entries = entriesOf(answers, question, showAnswer);
    const QString key = question.Answer.trimmed();
    const bool trueFalse = question.QuestionType == QuestionType::TrueFalse;
    for (const Entry &entry : entries) {
        // The window marks the right option itself.
        const QString line = entryLine(students, labels, entry, false, trueFalse);
        if (entry.first == TQ8CStudentInfoList::kAbsentLabel) {
            detail.absentLine = line;
        } else if (entry.first == TQ8CStudentInfoList::kUnansweredLabel) {
            detail.noAnswerLine = line;
        } else {
            if (showAnswer && !key.isEmpty() && entry.first == key)
                detail.rightOption = int(detail.optionLines.size());
            detail.optionLines.append(line);
        }
    }
    // Without the answer shown, rightText and wrongText are left as the record's defaults.
    if (!showAnswer) {
        detail.answeredText = u"已答: %1人"_s.arg(totalsOf(entries, {}).answered);
        return detail;
    }
    const Totals totals = totalsOf(entries, question.Answer);
    const int judged = totals.right + totals.wrong;
    detail.answeredText = u"已答: %1人"_s.arg(judged);
    detail.rightText = u"正确: %1人(%2%)"_s.arg(totals.right).arg(percentOf(totals.right, judged));
    detail.wrongText = u"错误: %1人(%2%)"_s.arg(totals.wrong).arg(percentOf(totals.wrong, judged));
    return detail;
}

// The line reads label, ". (", the optional right mark, then the count and "人) ", followed by
// every student whose label equals the entry's raw label. The renaming of true/false options
// affects the display only. The absent entry shows its count without names.
QString AnswerDetail::entryLine(const TQ8CStudentInfoList &students, const QStringList &labels, const Entry &entry,
                                bool markedRight, bool trueFalseNames) const
{
    QString line = (trueFalseNames ? trueFalseName(entry.first) : entry.first) + u". ("_s;
    if (markedRight)
        line += kRightMark;
    line += QString::number(entry.second) + u"人) "_s;
    if (entry.first != TQ8CStudentInfoList::kAbsentLabel) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels.at(i) == entry.first)
                line += studentLabel(int(i), students);
    }
    return line;
}

// rosterIndex must be a valid index into the roster, since the returned item is dereferenced. The
// trailing space separates consecutive students: seat 12 gives "12号 ".
QString AnswerDetail::studentLabel(int rosterIndex, const TQ8CStudentInfoList &students) const
{
    const TQ8CStudentInfo &student = *students.Items(rosterIndex);
    return m_showRealName ? student.Name + u" "_s : QString::number(student.SeatNo) + u"号 "_s;
}
