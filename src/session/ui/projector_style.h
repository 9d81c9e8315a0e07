#pragma once

#include "session/student_cell.h"

#include <QColor>
#include <QFont>
#include <QString>

// The session's views are read from the back of a classroom on a projector: large CJK text
// and strong, distinct fills.
namespace ProjectorStyle {

inline const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");
// The smallest text any view draws, in pixels of a 1024×768 screen.
inline constexpr int kMinTextPixels = 16;

QFont font(int pixelSize, bool bold = false);
QColor fill(StudentCell::Tone tone);
QColor ink(StudentCell::Tone tone);
// The result texts end their lines with "\r\n"; widgets break lines at "\n" only.
QString displayText(const QString &text);

} // namespace ProjectorStyle
