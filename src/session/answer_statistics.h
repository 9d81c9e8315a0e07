#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TQ8ExamQuestion;

// Counting rules shared by the detail texts, the chart and the grid: what counts as an
// option of a question, who answered right, and the whole-number percentages shown.
namespace AnswerStatistics {

using Entry = QPair<QString, int>; // an answer label and how many students gave it
using Entries = QList<Entry>;

struct Totals
{
    int answered = 0;
    int right = 0;
    int wrong = 0;
};

// part × 100 div whole, truncated; a whole of 0 divides by 1.
int percentOf(int part, int whole);
// Error rates are stored as fractions; the status line shows them rounded.
int roundedPercent(double fraction);

// "A", "B", and unless true/false also "C", "D", "E" when CandidateE and "F" when
// CandidateF is filled in; with the answer shown, a key that is none of these (a
// multiple-answer key such as "AC") is added.
QStringList optionsOf(const TQ8ExamQuestion &question, bool withKey);
// The options with 0, each set to its count from the distribution, and the distribution's
// other labels appended in its order.
Entries mergeOptions(const QStringList &options, const Entries &distribution);
// With the key: right = the key's entry, wrong = every other entry but "缺席" ("未答"
// counts as wrong). Without it everything but "缺席" is answered.
Totals totalsOf(const Entries &entries, const QString &key);
// Single, multiple and true/false questions: the ones whose answer and results are shown.
bool showsResults(int questionType);
// The trimmed answer equals the trimmed key (letter case and order matter).
bool isRightAnswer(const QString &answer, const QString &key);

// The chart's mark text of one bar: the label, "\r\n(", the count, "人)".
QString chartBarLabel(const Entry &entry);

} // namespace AnswerStatistics
