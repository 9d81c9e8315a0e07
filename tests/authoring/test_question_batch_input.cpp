// The batch input of typed questions, and its window on the offscreen platform.
#include "authoring/question_batch_input.h"
#include "authoring/ui/ques_batch_input_window.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects the questions' answer keys in sheet order.
QStringList keys(const TQ8ExamSheet &sheet)
{
    QStringList keys;
    for (const TQ8ExamQuestion &question : sheet.Questions)
        keys << question.Answer;
    return keys;
}

QuestionBatchInput examples()
{
    QuestionBatchInput input;
    input.questions = QuestionBatchInput::kExampleQuestions;
    input.answers = QuestionBatchInput::kExampleAnswers;
    return input;
}

} // namespace

TEST(QuestionBatchInputTest, TheExamplesParseIntoSixQuestionsWithTheirKeys)
{
    // Both autoTrim settings must give the same keys from the examples.
    for (const bool autoTrim : {true, false}) {
        QuestionBatchInput input = examples();
        input.autoTrim = autoTrim;
        TQ8ExamSheet sheet;
        input.ParseInto(sheet);
        EXPECT_EQ(keys(sheet), (QStringList{u"B"_s, u"C"_s, u"D"_s, u"A"_s, u"C"_s, u"B"_s})) << autoTrim;
        // The first example question has 4 options, and numbering comes from the text, so the
        // second has Qno 2.
        EXPECT_EQ(sheet.Questions.Items(0)->Bak_Answer_Num, 4);
        EXPECT_EQ(sheet.Questions.Items(1)->Qno, 2);
    }
}

TEST(QuestionBatchInputTest, QuestionsAppendedToADesignSheetCarryTheirPage)
{
    QuestionBatchInput input = examples();
    input.font.bold = true;
    TQ8ExamSheet design;
    design.Questions.Add()->Title = u"已有的题目"_s;
    // AppendTo returns the number added, 6. The questions follow the existing one, so the first
    // added is at index 1, and both the sheet and each new question are marked Modified.
    EXPECT_EQ(input.AppendTo(design), 6);
    ASSERT_EQ(design.Questions.Count(), 7);
    EXPECT_TRUE(design.Modified);
    const TQ8ExamQuestion &added = *design.Questions.Items(1);
    EXPECT_TRUE(added.Modified);
    EXPECT_EQ(added.Answer, u"B"_s);
    ASSERT_TRUE(added.Content.startsWith(u"MIME-Version: 1.0\r\n"_s));
    // Content is a MIME document. The HTML body starts after the blank line that follows the first
    // "base64", and +4 skips that "\r\n\r\n". The base64 text then runs to the next blank line and
    // decodes to HTML in which the bold font wraps the body in <strong>.
    const qsizetype body = added.Content.indexOf(u"\r\n\r\n"_s, added.Content.indexOf(u"base64"_s)) + 4;
    const QByteArray html = QByteArray::fromBase64(added.Content.mid(body).section(u"\r\n\r\n"_s, 0, 0).toLatin1());
    EXPECT_TRUE(html.contains("<BODY><strong>")) << html.constData();
    EXPECT_TRUE(html.contains("</strong></BODY>"));
}

TEST(QuestionBatchInputTest, ExamplesReplaceTypedTextOnlyWhenTheTeacherAgrees)
{
    struct Case
    {
        QString typed;
        bool agrees;
        bool replaced;
        bool helpShown;
    };
    const Case cases[] = {
        {u""_s, false, true, true},         // nothing typed: no question, examples and the help
        {u"1.我的题目"_s, false, false, false}, // declined: the typed text stays
        {u"1.我的题目"_s, true, true, false},
    };
    for (const Case &c : cases) {
        QuestionBatchInput input;
        input.questions = c.typed;
        ScriptedDialogs dialogs;
        dialogs.confirmAnswer = c.agrees;
        // A fixed seed keeps ShowExamples repeatable.
        QRandomGenerator random(1);
        input.ShowExamples(dialogs, false, random);
        EXPECT_EQ(input.questions == QuestionBatchInput::kExampleQuestions, c.replaced) << c.typed.toStdString();
        // Confirmation is asked for only when there is typed text to replace.
        EXPECT_EQ(dialogs.asked.size(), c.typed.isEmpty() ? 0 : 1);
        EXPECT_EQ(dialogs.shown, c.helpShown ? QStringList{QuestionBatchInput::kHelpText} : QStringList{});
    }
}

TEST(QuestionBatchInputTest, ShiftGeneratesSampleQuestionsThatParse)
{
    QuestionBatchInput input;
    ScriptedDialogs dialogs;
    // The count is asked in a text dialog answered "3"; the recorded question also holds the
    // offered 12.
    dialogs.textAnswers = {u"3"_s};
    QRandomGenerator random(7);
    input.ShowExamples(dialogs, true, random);
    EXPECT_EQ(dialogs.asked, QStringList{u"生成测试题目|请输入生成数量:|12"_s});
    EXPECT_TRUE(dialogs.shown.isEmpty());
    TQ8ExamSheet sheet;
    input.ParseInto(sheet);
    ASSERT_EQ(sheet.Questions.Count(), 3);
    for (const TQ8ExamQuestion &question : sheet.Questions) {
        EXPECT_EQ(question.Answer.size(), 1);
        EXPECT_EQ(question.Bak_Answer_Num, 4);
    }
}

TEST(QuestionBatchInputTest, TheFontIsKeptOnlyInAnExistingSettingsFile)
{
    QTemporaryDir folder;
    LocalSettings settings(folder.filePath(u"lectern.ini"_s));
    QuestionBatchInput input;
    input.font = {u"楷体"_s, 16, 0x0000FF, true};
    // With no settings file yet, SaveFont writes nothing and creates no file.
    input.SaveFont(settings);
    EXPECT_FALSE(QFile::exists(settings.filePath()));

    // Once SaveMainSettings has created the file, the font survives a save and reload.
    settings.SaveMainSettings();
    input.SaveFont(settings);
    QuestionBatchInput reread;
    reread.LoadFont(settings);
    EXPECT_EQ(reread.font.name, u"楷体"_s);
    EXPECT_EQ(reread.font.size, 16);
    EXPECT_EQ(reread.font.color, 0x0000FF);
    EXPECT_TRUE(reread.font.bold);

    // This font is not read back: the reread font falls back to 宋体, 11, not bold.
    input.font = {u"黑体"_s, 22, 0, true};
    input.SaveFont(settings);
    reread.LoadFont(settings);
    EXPECT_EQ(reread.font.name, u"宋体"_s);
    EXPECT_EQ(reread.font.size, 11);
    EXPECT_FALSE(reread.font.bold);
}

TEST(QuesBatchInputWindowTest, OkIsRefusedWithoutQuestionNumbersAndThePastedTextStaysAsTyped)
{
    QTemporaryDir folder;
    LocalSettings settings(folder.filePath(u"lectern.ini"_s));
    ScriptedDialogs dialogs;
    TfrmQ8CQuesBatchInput window(settings, dialogs);
    window.show();

    // Text with no question number is refused with a message, and the window stays open.
    window.Memo_BatchInputQues->setPlainText(u"没有题号的题目"_s);
    window.btnOk->click();
    EXPECT_EQ(dialogs.shown, QStringList{u"请在每个题目前输入题号。"_s});
    EXPECT_TRUE(window.isVisible());

    window.Memo_BatchInputQues->setPlainText(QuestionBatchInput::kExampleQuestions);
    window.Memo_BatchInputAnswer->setPlainText(QuestionBatchInput::kExampleAnswers);
    ASSERT_TRUE(window.ckbAutoTrim->isChecked());
    // Saves a screenshot only when LECTERN_SCREENSHOT_DIR is set.
    if (const QByteArray shots = qgetenv("LECTERN_SCREENSHOT_DIR"); !shots.isEmpty())
        window.grab().save(QString::fromLocal8Bit(shots) + u"/batch-input.png"_s);
    window.btnOk->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    TQ8ExamSheet sheet;
    window.ParseInto(sheet);
    EXPECT_EQ(sheet.Questions.Count(), 6);
    // The text edit stores line breaks as "\n", so the example text is compared with its "\r\n"
    // replaced.
    EXPECT_EQ(window.Memo_BatchInputQues->toPlainText(),
              QString(QuestionBatchInput::kExampleQuestions).replace(u"\r\n"_s, u"\n"_s));
}
