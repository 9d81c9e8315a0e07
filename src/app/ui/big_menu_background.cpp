/*
 * Supplies the picture behind the selection menu. It uses the school's picture file when that file
 * exists and decodes. Otherwise it paints a 1024×768 picture in code: a diagonal gradient around
 * kColor, two faint white glows in opposite corners and two translucent white waves along the
 * bottom.
 */
#include "app/ui/big_menu_background.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <utility>

namespace BigMenuBackground {

namespace {

constexpr QSize kBuiltInSize {1024, 768};

void drawGlow(QPainter &painter, QPointF centre, qreal radius, int alpha)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0.0, QColor(255, 255, 255, alpha));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

QPixmap picture(const QString &schoolPictureFile)
{
    // An empty name skips the file check. A missing file and an undecodable one both fall back to
    // the built-in picture.
    if (!schoolPictureFile.isEmpty() && QFileInfo::exists(schoolPictureFile)) {
        QPixmap school(schoolPictureFile);
        if (!school.isNull())
            return school;
    }
    return builtIn();
}

QPixmap builtIn()
{
    // The gradient fill below covers every pixel, so whatever the new pixmap held never shows.
    QPixmap pixmap(kBuiltInSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, kBuiltInSize.width(), kBuiltInSize.height());
    sky.setColorAt(0.0, kColor.lighter(125));
    sky.setColorAt(0.55, kColor);
    sky.setColorAt(1.0, kColor.darker(150));
    painter.fillRect(pixmap.rect(), sky);
    // Without a pen, the glows and waves are drawn with no outline.
    painter.setPen(Qt::NoPen);
    drawGlow(painter, {880, 90}, 320, 70);
    drawGlow(painter, {90, 700}, 260, 40);
    // Two gentle waves along the foot of the picture.
    for (const auto &[height, alpha] : {std::pair {600, 26}, std::pair {660, 34}}) {
        QPainterPath wave;
        wave.moveTo(0, height);
        // Each wave starts at its height on the left edge, dips and rises through the two control
        // points, and ends 30 pixels higher on the right. It is then closed along the bottom. The
        // lower wave at 660 is drawn more opaque (34) than the upper one (26).
        wave.cubicTo(300, height - 70, 650, height + 60, kBuiltInSize.width(), height - 30);
        wave.lineTo(kBuiltInSize.width(), kBuiltInSize.height());
        wave.lineTo(0, kBuiltInSize.height());
        wave.closeSubpath();
        painter.setBrush(QColor(255, 255, 255, alpha));
        painter.drawPath(wave);
    }
    return pixmap;
}

} // namespace BigMenuBackground
