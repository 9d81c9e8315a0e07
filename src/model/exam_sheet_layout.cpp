/*
 * Measures the boxes of the design preview. boxHeight sizes a text by its own line breaks at the
 * fixed width, and measureQuestion renders a question, sizes it and stacks it below the previous
 * box by moving the caller's top.
 */
#include "model/exam_sheet_layout.h"

#include "model/exam_question.h"

#include <QFontMetrics>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace SheetLayout {

int boxHeight(const QFontMetrics &metrics, const QString &text, int padding)
{
    // No word wrap and no mnemonic prefixes: only the text's own line ends break lines.
    QString lines = text;
    // CRLF is converted first so that it becomes one line end, not two; a lone CR then becomes LF.
    lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QRect box(0, 0, kWidth, std::numeric_limits<int>::max() / 2);
    const int textHeight = metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, lines).height();
    // The padding counts within the cap: a 240-pixel text with 28 padding gives 255, not 268.
    return std::min(textHeight + padding, kMaxHeight);
}

void measureQuestion(TQ8ExamQuestion &question, int &top, const QFontMetrics &metrics)
{
    question.DisplayText = question.RenderText(true, true, false);
    const int height = boxHeight(metrics, question.DisplayText, kQuestionPadding);
    question.LayoutRect = QRect(QPoint(0, top), QPoint(kWidth, top + height));
    top += height;
}

} // namespace SheetLayout
