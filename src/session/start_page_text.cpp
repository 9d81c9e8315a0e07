/*
 * Builds the texts of the session's start page and of the welcome screen over it from one
 * StartPageFacts. text() joins the sheet summary, the activity caption, a paragraph on the kind of
 * run, the class line and any refusal hint, each piece led by "\r\n". welcome() splits much the
 * same facts into title, class line, unit line and description, and decides whether starting is
 * allowed. Both take the refusal from refusalHint, so they agree on it.
 */
#include "session/start_page_text.h"

#include "model/exam_question_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_summary.h"
#include "session/countdown_text.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace StartPageText {

namespace {

QString kindText(RunKind kind)
{
    // Interactive and MultiPerScreen leave the switch and share the closing text, as would any
    // value outside the enum.
    switch (kind) {
    case RunKind::Test:
        return u"\r\n随堂测试: 首先给学生发下试卷或布置题目，然后系统在屏幕上集中显示座号和题号，学生用答题器选择题号并提交相应的答案。答题结束后，老师可按左右键逐题查看结果。"_s;
    case RunKind::Presentation:
        return u"\r\n互动课堂: 系统在屏幕上显示演示和题目内容，当有题目时学生可在限定时间内用答题器提交答案。"_s;
    case RunKind::Interactive:
    case RunKind::MultiPerScreen:
        break;
    }
    return u"\r\n随堂互动: 系统在屏幕上逐一显示题目内容，学生在限定时间内用答题器提交答案。"_s;
}

// The finished and read-only hints: starting is not possible then.
QString refusalHint(const StartPageFacts &facts)
{
    // Finished is checked first, so an activity both finished and read-only shows only the
    // finished hint.
    if (facts.activityFinished)
        return kFinishedHint;
    if (facts.readOnly)
        return kReadOnlyHint;
    return {};
}

QString unitLine(const TQ8ExamSheet &sheet)
{
    const double score = sheet.TotalScore();
    // Whole scores print with no decimals and others with one: 10.0 gives "10", 7.5 gives "7.5".
    const QString scoreText =
        std::floor(score) == score ? QString::number(qint64(score)) : QString::number(score, 'f', 1);
    const QString counts =
        u"共计%1题, 共%2分, 总限时 %3"_s.arg(sheet.Questions.Count()).arg(scoreText, CountdownTime(sheet.TotalTime()));
    // With a section name the counts go in parentheses after it; without one the counts line
    // stands alone.
    return sheet.SectionName.isEmpty() ? counts : u"%1(%2)"_s.arg(sheet.SectionName, counts);
}

} // namespace

QString text(const StartPageFacts &facts)
{
    QString text = SheetSummary::text(facts.sheet) + u"\r\n"_s;
    if (!facts.activityCaption.isEmpty())
        text += u"\r\n"_s + facts.activityCaption;
    text += kindText(facts.kind);
    text += u"\r\n\r\n当前班级: "_s + facts.className + u"\r\n学生人数: "_s + QString::number(facts.studentCount);
    if (const QString hint = refusalHint(facts); !hint.isEmpty())
        text += u"\r\n\r\n"_s + hint;
    return text;
}

WelcomeTexts welcome(const StartPageFacts &facts)
{
    WelcomeTexts texts;
    texts.title = facts.sheet.Title;
    texts.classLine = u"当前班级: %1  %2人"_s.arg(facts.className).arg(facts.studentCount);
    if (facts.collectPaperNo > 0)
        texts.classLine += u" 试卷号: "_s + QString::number(facts.collectPaperNo);
    const QString refusal = refusalHint(facts);
    // Instant mode may start with an empty sheet, because its questions are cut from the screen;
    // otherwise at least one question is needed. A refusal blocks starting in either mode.
    texts.canStart = refusal.isEmpty() && (facts.instantMode || facts.sheet.Questions.Count() > 0);
    if (facts.instantMode) {
        texts.unitLine = u"选择屏幕上的任何区域裁剪后下发给学生平板作为题目进行互动"_s;
        texts.description = u"说明：下发时请指定是选择题、填空题或问答题以及答题方式"_s;
        return texts;
    }
    texts.unitLine = unitLine(facts.sheet);
    QString hint = refusal;
    // The answer-collection hint appears only when there is no refusal hint.
    if (hint.isEmpty() && facts.collectPaperNo > 0)
        hint = u"提示: 当前活动为答案收集模式，试卷号%1，请准备好答题器。"_s.arg(facts.collectPaperNo);
    texts.description = facts.sheet.Comments;
    if (!hint.isEmpty())
        texts.description += (texts.description.isEmpty() ? QString() : u"\r\n"_s) + hint;
    if (!facts.activityTime.isEmpty())
        texts.description += u"\r\n时间: "_s + facts.activityTime;
    return texts;
}

} // namespace StartPageText
