/*
 * Builds the plain-text form of a question, and an HTML page that wraps it. text pads the number
 * to kNumberWidthBytes GBK bytes, indents the stem's continuation lines and appends the option
 * lines from options. When asked, answer adds the key and padded facts. Trailing whitespace is
 * removed last.
 */
#include "model/question_render.h"

#include "core/gbk.h"
#include "model/exam_question.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLineEnd = u"\r\n"_s;
const QString kHtmlStart =
    u"<HTML><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"><style>body { border: 0px; "
    "overflow: auto; word-wrap: break-word; font-size:11pt;} </style></head><BODY>"_s;
const QString kHtmlEnd = u"</BODY></HTML>"_s;

QString paddedToBytes(QString text, int bytes)
{
    // Widths count GBK bytes, so a Chinese character counts two. For example, "分值: 5" is 7 bytes
    // and gets 4 spaces to reach kFactWidthBytes.
    const int missing = bytes - Gbk::byteLength(text);
    if (missing > 0)
        text += QString(missing, u' ');
    return text;
}

QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString options(const TQ8ExamQuestion &q, bool withAnswer, const QString &indent)
{
    QString text;
    const auto line = [&](QChar letter, const QString &option) {
        text += indent + u"  "_s + letter + u'.' + option + kLineEnd;
    };
    // With no option A the options are left out, except when a key is shown for a question without
    // a stem; then at least the A and B lines appear, even if empty.
    if (q.CandidateA.isEmpty() && !(withAnswer && q.Title.isEmpty()))
        return text;
    line(u'A', q.CandidateA);
    line(u'B', q.CandidateB);
    // A and B are written whenever options are written at all.
    if (!q.CandidateC.isEmpty())
        line(u'C', q.CandidateC);
    if (!q.CandidateD.isEmpty())
        line(u'D', q.CandidateD);
    // E is written, even empty, when F has text, so the letters stay in sequence.
    if (!q.CandidateE.isEmpty() || !q.CandidateF.isEmpty())
        line(u'E', q.CandidateE);
    if (!q.CandidateF.isEmpty())
        line(u'F', q.CandidateF);
    return text;
}

QString answer(const TQ8ExamQuestion &q, bool numbered)
{
    QString text = kLineEnd + u"答案: "_s + q.Answer;
    if (q.QuestionType == QuestionType::TrueFalse) {
        // Only the two true/false keys get a word: "A" becomes "答案: A.正确".
        if (q.Answer == QuestionType::kTrueKey)
            text += u".正确"_s;
        else if (q.Answer == QuestionType::kFalseKey)
            text += u".错误"_s;
    }
    if (!numbered)
        return text;
    text += kLineEnd;
    const auto fact = [&](const QString &value) { text += paddedToBytes(value, QuestionRender::kFactWidthBytes) + u' '; };
    // Facts with value 0 or no text are left out.
    if (q.Score != 0)
        fact(u"分值: "_s + QuestionRender::scoreText(q.Score));
    if (q.TimeLimit != 0)
        fact(u"限时: "_s + QString::number(q.TimeLimit));
    if (q.DifficultLevel != 0)
        fact(u"难度: "_s + QuestionType::difficultyName(q.DifficultLevel));
    if (!q.Tags.isEmpty())
        text += u"分类: "_s + q.Tags;
    return text;
}

} // namespace

namespace QuestionRender {

QString text(const TQ8ExamQuestion &q, bool numbered, bool withAnswer, bool compact)
{
    QString text;
    QString indent;
    QString stem = q.Title.trimmed();
    if (numbered) {
        indent = QString(kNumberWidthBytes, u' ');
        // Qno 7 gives "7." plus one space; Qno 123 gives "123.", which is already past the width
        // and is not cut.
        text = paddedToBytes(QString::number(q.Qno) + u'.', kNumberWidthBytes);
        stem.replace(kLineEnd, kLineEnd + indent);
    }
    text += stem + kLineEnd;
    // In the spaced form, a blank line follows the stem and the indent starts with a line end, so
    // a blank line also comes before each option.
    if (!compact && !withAnswer) {
        text += kLineEnd;
        indent = kLineEnd + indent;
    }
    text += options(q, withAnswer, indent);
    if (withAnswer)
        text += answer(q, numbered);
    return withoutTrailingSpace(text);
}

QString html(const TQ8ExamQuestion &q)
{
    if (q.Title.isEmpty() && q.CandidateA.isEmpty())
        return {};
    // The page always holds the unnumbered, compact form without a key.
    return kHtmlStart + plainTextToHtml(text(q, false, false, true).trimmed()) + kHtmlEnd;
}

QString plainTextToHtml(const QString &text)
{
    QString html = text;
    html.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // "&" is escaped before the other replacements, so the entities they add are not escaped a
    // second time.
    html.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s).replace(u' ', u"&nbsp;"_s).replace(u'\n', u"<br>"_s);
    return html;
}

QString scoreText(double score)
{
    return QString::number(score, 'f', QLocale::FloatingPointShortest);
}

} // namespace QuestionRender
