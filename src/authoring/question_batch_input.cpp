/*
 * Holds the decisions of batch question input. It parses the typed text into a sheet, appends
 * parsed questions to a design sheet with generated page content, and tells typed input apart from
 * the built-in examples. It also fills in examples or random sample questions, and loads and saves
 * the sample font. ParseInto is the single route to the sheet parser. AppendTo parses into a
 * scratch sheet first, so a parse that throws adds nothing to the design sheet. ShowExamples
 * relies on InputChanged to decide whether to ask before it overwrites the texts.
 */
#include "authoring/question_batch_input.h"

#include "authoring/mhtml_document.h"
#include "core/dialogs.h"
#include "core/program_info.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_text.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

const QString QuestionBatchInput::kHelpText =
    u"题目以数字题号开头（必须是半角数字如1、2、3，不能是全角数字如１、２、３）\r\n"
    "答案则可以由数字开头（如1.A 2.C 3.B 4.C 5.D），也可以连着写（如ACBCD）。\r\n详见示例内容。"_s;

// The examples vary the number separator ("." "、" "．"), add a leading blank and indent options, so
// the text exercises trimming as well as numbering.
const QString QuestionBatchInput::kExampleQuestions = u"1. 下列各数中，哪个是质数？\r\n"
                                                      "A. 4    B. 7\r\n"
                                                      "C. 9    D. 15\r\n"
                                                      "\r\n"
                                                      " 2、“床前明月光”出自哪位诗人？\r\n"
                                                      "A 杜甫\r\n"
                                                      "B 王维\r\n"
                                                      "C 李白\r\n"
                                                      "D 白居易\r\n"
                                                      "\r\n"
                                                      "3．水在一个标准大气压下的沸点是：\r\n"
                                                      "   A. 0 ℃\r\n"
                                                      "   B. 37 ℃\r\n"
                                                      "   C. 90 ℃\r\n"
                                                      "   D. 100 ℃\r\n"
                                                      "\r\n"
                                                      "4. 我国的首都是：\r\n"
                                                      "A. 北京\r\n"
                                                      "B. 上海\r\n"
                                                      "C. 广州\r\n"
                                                      "D. 深圳\r\n"
                                                      "\r\n"
                                                      "5. 一年有几个季节？\r\n"
                                                      "A. 两个\r\n"
                                                      "B. 三个\r\n"
                                                      "C. 四个\r\n"
                                                      "D. 五个\r\n"
                                                      "\r\n"
                                                      "6. 地球绕太阳转一圈大约需要：\r\n"
                                                      "A. 一天\r\n"
                                                      "B. 一年\r\n"
                                                      "C. 一个月\r\n"
                                                      "D. 十年\r\n"_s;

// Mixes the answer forms: dotted numbers, a blank instead of the dot, a leading blank and line
// breaks.
const QString QuestionBatchInput::kExampleAnswers = u"1.B 2.C 3.D\r\n 4.A 5 C\r\n6 B"_s;

namespace {

const QString kSampleLetters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;

// Random words of at least n characters, now and then broken by a blank or a line break.
QString randomWords(int n, QRandomGenerator &random)
{
    QString text;
    int sinceSeparator = 0;
    // The loop does not stop while the last word has exactly one letter. For n = 1 the first
    // letter gives size 1 with sinceSeparator 1, so a second letter is added and "ab" is returned.
    // The text may still end right after a separator, and n of 0 or less gives an empty string.
    while (text.size() < n || sinceSeparator == 1) {
        text += kSampleLetters.at(random.bounded(int(kSampleLetters.size())));
        ++sinceSeparator;
        // Separators come only after at least 5 letters, each following letter then has a 1 in 5
        // chance; a separator is a line break 1 time in 8, otherwise a blank.
        if (sinceSeparator >= 5 && random.bounded(5) == 0) {
            text += random.bounded(8) == 0 ? u"\r\n"_s : u" "_s;
            sinceSeparator = 0;
        }
    }
    return text;
}

} // namespace

void QuestionBatchInput::ParseInto(TQ8ExamSheet &sheet) const
{
    // The parser's collected problems land here and are discarded; only a thrown LecternError
    // reaches the caller.
    QString ignoredErrors;
    sheet.ParseQuestionText(autoTrim ? QuestionText::trimLines(questions) : questions, answers, questionPattern, {},
                            {}, ignoredErrors);
}

int QuestionBatchInput::AppendTo(TQ8ExamSheet &designSheet) const
{
    TQ8ExamSheet scratch;
    ParseInto(scratch);
    for (const TQ8ExamQuestion &parsed : scratch.Questions) {
        TQ8ExamQuestion *question = designSheet.Questions.Add();
        // The parsed question is copied into a new entry of the design sheet, so the scratch sheet
        // can go when this returns.
        question->Assign(&parsed);
        // Only questions that parsed without content get a generated page: their rendered HTML,
        // made bold when the font asks for it, wrapped as MHTML.
        if (question->Content.isEmpty()) {
            QString html = question->RenderHtml();
            if (font.bold)
                html.replace(u"<BODY>"_s, u"<BODY><strong>"_s).replace(u"</BODY>"_s, u"</strong></BODY>"_s);
            question->Content = MhtmlDocument::fromHtml(html);
        }
        question->Modified = true;
    }
    designSheet.Modified = true;
    // The scratch sheet held only the new questions, so its count is the number appended.
    return scratch.Questions.Count();
}

bool QuestionBatchInput::InputChanged() const
{
    // After trimming, input counts as changed only if it is non-empty and differs from the
    // example. Questions are checked first; the answers decide only when the questions are empty
    // or equal to the example questions.
    const QString typedQuestions = QuestionText::trimControls(questions);
    if (!typedQuestions.isEmpty() && typedQuestions != QuestionText::trimControls(kExampleQuestions))
        return true;
    const QString typedAnswers = QuestionText::trimControls(answers);
    return !typedAnswers.isEmpty() && typedAnswers != QuestionText::trimControls(kExampleAnswers);
}

void QuestionBatchInput::ShowExamples(Dialogs &dialogs, bool shiftHeld, QRandomGenerator &random)
{
    bool changed = InputChanged();
    // With changed input the teacher must confirm, and the help text is shown inside that
    // question; declining leaves both texts as they were.
    if (changed
        && !dialogs.confirm(ProgramInfo::kTitle,
                            kHelpText + u"\r\n\r\n是否查看示例？注意：将以示例内容覆盖当前已输入的信息！"_s))
        return;
    if (shiftHeld) {
        // The default answer is 12, and cancelling the prompt returns without touching the texts.
        const std::optional<QString> count = dialogs.askText(u"生成测试题目"_s, u"请输入生成数量:"_s, u"12"_s);
        if (!count)
            return;
        bool valid = false;
        // Text that is not a number falls back to 12: "abc" gives 12 and " 30 " gives 30. Zero or
        // a negative number generates nothing and leaves both texts empty.
        const int number = count->trimmed().toInt(&valid);
        GenerateSample(valid ? number : 12, random);
        // Marking the input changed suppresses the help message below after generating.
        changed = true;
    } else {
        questions = kExampleQuestions;
        answers = kExampleAnswers;
    }
    // The help is shown on its own only when the input was empty or the unchanged example and
    // plain examples were filled in.
    if (!changed)
        dialogs.showMessage(ProgramInfo::kTitle, kHelpText, Dialogs::Icon::Information);
}

void QuestionBatchInput::GenerateSample(int count, QRandomGenerator &random)
{
    questions.clear();
    answers.clear();
    // Each question gets a numbered title line, a body line, options A to D and a blank line. Its
    // answer line is the number, a dot and a random letter.
    for (int i = 1; i <= count; ++i) {
        const QString number = QString::number(i);
        questions += number + u". 题目"_s + number + u" "_s + randomWords(20 + random.bounded(10), random) + u"\r\n"_s
                     + randomWords(50 + random.bounded(20), random) + u"\r\n"_s;
        for (const QString &option : {u"A. "_s, u"B. "_s, u"C. "_s, u"D. "_s})
            questions += option + randomWords(5 + random.bounded(10), random) + u"\r\n"_s;
        questions += u"\r\n"_s;
        // bounded(4) gives 0 to 3, so the letter is one of A to D.
        answers += number + u"."_s + QChar(u'A' + random.bounded(4)) + u"\r\n"_s;
    }
}

void QuestionBatchInput::LoadFont(LocalSettings &settings)
{
    // The settings are seeded with the current font; when LoadBatchInputFont returns false, font
    // keeps its value.
    settings.session.batchInputFont = font;
    if (!settings.LoadBatchInputFont())
        return;
    font = settings.session.batchInputFont;
    // A stored bold 黑体 of 22 in black falls back to the plain 宋体 of 11.
    if (font.bold && font.name == u"黑体"_s && font.size == 22 && font.color == 0)
        font = {u"宋体"_s, 11, 0, false};
}

void QuestionBatchInput::SaveFont(LocalSettings &settings) const
{
    // The font is copied into the settings before SaveBatchInputFont writes them.
    settings.session.batchInputFont = font;
    settings.SaveBatchInputFont();
}
