#pragma once

#include <QString>

class QFontMetrics;
class TQ8ExamQuestion;

// The boxes of the sheet design preview: the sheet's summary on top and its questions
// one below the other, all of one width. Texts break only at their own line ends.
namespace SheetLayout {

inline constexpr int kWidth = 600;
inline constexpr int kMaxHeight = 255;
inline constexpr int kSheetPadding = 16;
inline constexpr int kQuestionPadding = 28;

// The text's height plus the padding, at most kMaxHeight.
int boxHeight(const QFontMetrics &metrics, const QString &text, int padding);
// Renders the question with number and answer into its DisplayText and places its box
// at top; top moves below it.
void measureQuestion(TQ8ExamQuestion &question, int &top, const QFontMetrics &metrics);

} // namespace SheetLayout
