#pragma once

#include <QString>

class TQ8ExamSheetList;

// The sheets of the teacher's data file as the offline pages list them, one position
// (1-based) per sheet; a sheet with an id below 1 is an empty position.
namespace OfflineSheetRows {

inline const QString kClassExercise = QStringLiteral("课堂练习");
inline const QString kClassQuiz = QStringLiteral("课堂小测");
inline const QString kInteractiveKind = QStringLiteral("互动测验");
inline const QString kStandardKind = QStringLiteral("标准测验");

// "addUsbSheet(position, id, title, type, school, date);" lines.
QString scriptCalls(const TQ8ExamSheetList &sheets);
// Table rows with the position's check box, the sheet and one button per class that may
// still take it.
QString htmlRows(const TQ8ExamSheetList &sheets);

// How the list names a sheet's type.
QString kindOf(const QString &sheetType);

} // namespace OfflineSheetRows
