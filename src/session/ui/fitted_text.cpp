/*
 * Keeps each fit in m_fits, keyed by text, width, maximum size and weight, and measures only on a
 * miss.
 */
#include "session/ui/fitted_text.h"

#include "session/ui/projector_style.h"

#include <QFontMetricsF>

const FittedText::Fit &FittedText::fit(const QString &text, double width, int maxPixels, bool bold)
{
    Key key {text, width, maxPixels, bold};
    if (const auto found = m_fits.constFind(key); found != m_fits.cend())
        return *found;
    QFont font = ProjectorStyle::font(maxPixels, bold);
    double advance = QFontMetricsF(font).horizontalAdvance(text);
    // Shrinks one pixel at a time until the text fits or the minimum size is reached.
    while (font.pixelSize() > ProjectorStyle::kMinTextPixels && advance > width) {
        font.setPixelSize(font.pixelSize() - 1);
        advance = QFontMetricsF(font).horizontalAdvance(text);
    }
    QString shown = advance <= width ? text : QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    // At kMaxFits the whole cache is emptied before the new fit goes in, not only the oldest fits.
    if (m_fits.size() >= kMaxFits)
        m_fits.clear();
    return *m_fits.insert(std::move(key), {std::move(font), std::move(shown)});
}
