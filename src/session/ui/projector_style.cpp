/*
 * Supplies the session views' fonts, the fill and ink colours of each cell tone, and texts with
 * single-character line breaks.
 */
#include "session/ui/projector_style.h"

using namespace Qt::Literals::StringLiterals;
using Tone = StudentCell::Tone;

namespace ProjectorStyle {

QFont font(int pixelSize, bool bold)
{
    QFont font(kFontFamily);
    font.setStyleHint(QFont::SansSerif);
    // Sizes below kMinTextPixels are raised to it, so callers may pass a computed size as it is.
    font.setPixelSize(std::max(pixelSize, kMinTextPixels));
    font.setBold(bold);
    return font;
}

QColor fill(Tone tone)
{
    switch (tone) {
    case Tone::Absent:
        return QColor(0xBD, 0xBD, 0xBD);
    case Tone::Present:
        return QColor(0xFF, 0xFF, 0xFF);
    case Tone::Answered:
        return QColor(0x15, 0x65, 0xC0);
    case Tone::Late:
        return QColor(0xEF, 0x8A, 0x00);
    case Tone::Right:
    // Right and KeypadPassed share one green, the same green the chart gives the key's bar.
    case Tone::KeypadPassed:
        return QColor(0x2E, 0x7D, 0x32);
    case Tone::Wrong:
        // Wrong red and Late orange stay apart so late and wrong answers are not confused across a
        // room.
        return QColor(0xC6, 0x28, 0x28);
    case Tone::KeypadTooSlow:
        return QColor(0xF9, 0xA8, 0x25);
    }
    return Qt::white;
}

QColor ink(Tone tone)
{
    // Light fills take dark ink, and every other tone, Answered, Right, Wrong and KeypadPassed
    // among them, takes white.
    switch (tone) {
    case Tone::Absent:
        return QColor(0x21, 0x21, 0x21);
    case Tone::Present:
    case Tone::KeypadTooSlow:
    case Tone::Late:
        return Qt::black;
    default:
        return Qt::white;
    }
}

QString displayText(const QString &text)
{
    QString shown = text;
    // Only CR LF pairs become LF; a lone CR or LF is kept.
    return shown.replace(u"\r\n"_s, u"\n"_s);
}

} // namespace ProjectorStyle
