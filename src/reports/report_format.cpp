/*
 * Number-to-text helpers for the report pages and exports. The two rounding variants round to
 * hundredths first and share withoutTrailingZeros to produce the text.
 */
#include "reports/report_format.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withoutTrailingZeros(double rounded)
{
    QString text = QString::number(rounded, 'f', 2);
    // 1.50 becomes "1.5" and 2.00 becomes "2"; "-0.00" ends as "-0", which the return maps to "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0"_s ? u"0"_s : text;
}

} // namespace

namespace ReportFormat {

QString scoreText(double x)
{
    const QString digits = QString::number(x, 'g', QLocale::FloatingPointShortest);
    // Negative values get two blanks as well, since they are below 10.
    if (x < 10)
        return u"  "_s + digits;
    if (x < 100)
        return u" "_s + digits;
    return digits;
}

QString fixed2(double x)
{
    return QString::number(x, 'f', 2);
}

QString upToTwoDecimals(double x)
{
    return withoutTrailingZeros(std::round(x * 100) / 100);
}

QString upToTwoDecimalsHalfEven(double x)
{
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return withoutTrailingZeros(std::nearbyint(x * 100) / 100);
}

QString number2(int n)
{
    return QString::number(n).rightJustified(2, u' ');
}

} // namespace ReportFormat
