#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The picture behind the selection menu's buttons.
namespace BigMenuBackground {

inline constexpr QColor kColor {7, 149, 211};

// The school's own picture (conf/ImageSelBk.jpg) when it can be read, else the built-in one.
QPixmap picture(const QString &schoolPictureFile);
// Soft light shapes over a blue gradient, drawn here rather than shipped.
QPixmap builtIn();

} // namespace BigMenuBackground
