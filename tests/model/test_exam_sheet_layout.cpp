/*
 * Checks the layout that Measure gives a sheet. The summary box starts at the origin and is 600
 * wide. Each question box starts where the box above it ends. A box grows only for line breaks in
 * the text, never for long lines, and its height stops at a fixed bound.
 */
#include "model/exam_question.h"
#include "model/exam_sheet.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ExamSheetLayoutTest, QuestionsStackBelowTheSummaryAndBreakOnlyAtLineEnds)
{
    TQ8ExamSheet sheet;
    sheet.Title = u"有理数测验"_s;
    const QStringList titles = {
        u"短题"_s,
        QString(300, u'长'), // wider than the box: still one line
        QStringList(40, u"一行"_s).join(u"\r\n"_s),
    };
    for (const QString &title : titles)
        sheet.Questions.Add()->Title = title;
    QFont font;
    font.setPixelSize(14);
    sheet.Measure(font);

    // Measure sets QuesCount from the question list; it was never set by hand.
    EXPECT_EQ(sheet.QuesCount, 3);
    EXPECT_EQ(sheet.DisplayText, sheet.Summary());
    EXPECT_EQ(sheet.LayoutRect.topLeft(), QPoint(0, 0));
    EXPECT_EQ(sheet.LayoutRect.right(), 600);
    // At a 14 px font, seven summary lines push the bottom past 16 + 6 * 14 = 100, while it stays
    // under the 255 bound.
    EXPECT_GT(sheet.LayoutRect.bottom(), 16 + 6 * 14) << "seven lines of summary";
    EXPECT_LT(sheet.LayoutRect.bottom(), 255);

    // The first question starts at the summary's bottom. Each later question starts at the
    // previous question's bottom, with no gap between them.
    int top = sheet.LayoutRect.bottom();
    for (int i = 0; i < sheet.Questions.Count(); ++i) {
        const TQ8ExamQuestion &q = *sheet.Questions.Items(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(q.DisplayText, q.RenderText(true, true, false));
        EXPECT_EQ(q.LayoutRect.top(), top);
        EXPECT_EQ(q.LayoutRect.left(), 0);
        EXPECT_EQ(q.LayoutRect.right(), 600);
        top = q.LayoutRect.bottom();
    }
    const auto height = [&](int i) {
        const QRect box = sheet.Questions.Items(i)->LayoutRect;
        return box.bottom() - box.top();
    };
    // Even a one-line question is more than 28 px high.
    EXPECT_GT(height(0), 28);
    EXPECT_EQ(height(1), height(0)) << "no word wrap";
    // The forty-line title is held to exactly 255. That is the same bound the summary stays under.
    EXPECT_EQ(height(2), 255);
}
