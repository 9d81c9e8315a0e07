/*
 * Builds a sheet's summary text: a centred title, label columns padded to fixed GBK byte widths,
 * the question count, the total score and time, and the comments. durationText formats the total
 * time.
 */
#include "model/exam_sheet_summary.h"

#include "core/gbk.h"
#include "model/exam_sheet.h"
#include "model/question_render.h"


#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace SheetSummary {

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

QString twoDigits(int value)
{
    // Zero-padded to two digits: 5 gives "05", while 100 keeps all its digits.
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

// The trimmed text followed by spaces up to the width; a longer text is kept whole.
QString padded(const QString &text, int widthBytes)
{
    const QString trimmed = text.trimmed();
    // A CJK character counts two bytes. "学  校: " plus a four-character school name is 16 bytes, so
    // 3 spaces pad it to 19.
    return trimmed + QString(std::max(0, widthBytes - Gbk::byteLength(trimmed)), u' ');
}

} // namespace

QString durationText(int seconds)
{
    // For 3725: hours 1, minutes 125/60 = 2, rest 5, giving "01:02:05". 125 gives "02:05", and 45
    // gives "45秒".
    const int hours = seconds / kSecondsPerHour;
    const int minutes = seconds % kSecondsPerHour / kSecondsPerMinute;
    const int rest = seconds % kSecondsPerMinute;
    if (hours > 0)
        return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(rest);
    if (minutes > 0)
        return twoDigits(minutes) + u':' + twoDigits(rest);
    // Below a minute the seconds stay unpadded; 0 gives "0秒".
    return QString::number(seconds) + u"秒"_s;
}

QString text(const TQ8ExamSheet &sheet)
{
    // A title wider than the line gets no indent.
    const int indent = std::max(0, (kTitleLineBytes - Gbk::byteLength(sheet.Title)) / 2);
    const QString score = QuestionRender::scoreText(sheet.TotalScore());
    // Lines end in CRLF. The third column of each row is not padded, since nothing follows it on
    // the line.
    return QString(indent, u' ') + sheet.Title + u"\r\n\r\n"_s
           + padded(u"学  校: "_s + sheet.SchoolName, kColumnBytes) + u' '
           + padded(u"年  级: "_s + sheet.GradeName, kColumnBytes) + u' ' + u"科  目: "_s + sheet.CourseName
           + u"\r\n"_s + padded(u"类  别: "_s + sheet.TypeName, kColumnBytes) + u' '
           + padded(u"单  元: "_s + sheet.SectionName, kColumnBytes) + u' ' + u"编  码: "_s + sheet.SheetCode
           + u"\r\n"_s + padded(u"题目数: "_s + QString::number(sheet.Questions.Count()), kColumnBytes)
           + u"\r\n"_s + padded(u"总  分: "_s + score + u"分"_s, kScoreColumnBytes) + u" 总限时: "_s
           + durationText(sheet.TotalTime()) + u"\r\n说  明: "_s + sheet.Comments;
}

} // namespace SheetSummary
