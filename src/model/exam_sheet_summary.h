#pragma once

#include <QString>

class TQ8ExamSheet;

// The text that stands for a sheet in lists and in the design preview. Widths count GBK
// bytes, so that the columns line up in a fixed-width font.
namespace SheetSummary {

inline constexpr int kTitleLineBytes = 54;
inline constexpr int kColumnBytes = 19;
inline constexpr int kScoreColumnBytes = 17;

QString text(const TQ8ExamSheet &sheet);
// "hh:mm:ss" from an hour on, "mm:ss" from a minute on, else the seconds and "秒".
QString durationText(int seconds);

} // namespace SheetSummary
