/*
 * Stateless helpers that turn a question and the counts of its answers into option lists, totals,
 * percentages and chart labels. optionsOf and mergeOptions build the entries that totalsOf then
 * sums.
 */
#include "session/answer_statistics.h"

#include "model/exam_question.h"
#include "model/question_type.h"
#include "model/student_info_list.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace AnswerStatistics {

int percentOf(int part, int whole)
{
    // The part is widened before multiplying so that large counts do not overflow: 7 of 30 gives
    // 700 / 30 = 23.
    return int(qint64(part) * 100 / std::max(whole, 1));
}

int roundedPercent(double fraction)
{
    // Halves round away from zero, so 0.125 shows as 13.
    return int(std::lround(fraction * 100));
}

QStringList optionsOf(const TQ8ExamQuestion &question, bool withKey)
{
    QStringList options {u"A"_s, u"B"_s};
    if (question.QuestionType != QuestionType::TrueFalse) {
        options << u"C"_s << u"D"_s;
        if (!question.CandidateE.isEmpty())
            options << u"E"_s;
        if (!question.CandidateF.isEmpty())
            options << u"F"_s;
    }
    const QString key = question.Answer.trimmed();
    // A key already among the options is not added a second time.
    if (withKey && !key.isEmpty() && !options.contains(key))
        options << key;
    return options;
}

Entries mergeOptions(const QStringList &options, const Entries &distribution)
{
    Entries entries;
    for (const QString &option : options)
        entries.append({option, 0});
    for (const Entry &entry : distribution) {
        const qsizetype at = options.indexOf(entry.first);
        // A label that appears twice in the distribution keeps its last count when it is an
        // option, and is appended twice when it is not.
        if (at >= 0)
            entries[at].second = entry.second;
        else
            entries.append(entry);
    }
    return entries;
}

Totals totalsOf(const Entries &entries, const QString &key)
{
    Totals totals;
    const QString trimmedKey = key.trimmed();
    for (const Entry &entry : entries) {
        if (entry.first == TQ8CStudentInfoList::kAbsentLabel)
            continue;
        totals.answered += entry.second;
        if (trimmedKey.isEmpty())
            continue;
        (entry.first == trimmedKey ? totals.right : totals.wrong) += entry.second;
    }
    return totals;
}

bool showsResults(int questionType)
{
    return questionType == QuestionType::Single || questionType == QuestionType::Multiple ||
           questionType == QuestionType::TrueFalse;
}

bool isRightAnswer(const QString &answer, const QString &key)
{
    const QString trimmedKey = key.trimmed();
    // An empty key makes every answer wrong, unlike IsRightAnswer of the reading rules, where an
    // empty answer matches an empty key.
    return !trimmedKey.isEmpty() && answer.trimmed() == trimmedKey;
}

QString chartBarLabel(const Entry &entry)
{
    return entry.first + u"\r\n("_s + QString::number(entry.second) + u"人)"_s;
}

} // namespace AnswerStatistics
