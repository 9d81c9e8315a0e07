// Typed questions and answer lists turned into the questions of a sheet.
#include "core/lectern_error.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_text.h"
#include "model/question_type.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects both ways ParseQuestionText reports trouble: messages appended to errors, and the text
// of a thrown LecternError. Each test can then check that a case only appends, only throws, or
// does neither.
struct Parsed
{
    QString errors;
    QString raised;
};

// Runs ParseQuestionText with the optional answers, options and number pattern; the fourth
// argument is always empty here. A LecternError is caught and its text kept, so the sheet holds
// whatever the parse built before throwing.
Parsed parse(TQ8ExamSheet &sheet, const QString &questions, const QString &answers = {},
             const QString &options = {}, const QString &questionPattern = {})
{
    Parsed parsed;
    try {
        sheet.ParseQuestionText(questions, answers, questionPattern, {}, options, parsed.errors);
    } catch (const LecternError &error) {
        parsed.raised = error.text();
    }
    return parsed;
}

// Collects the Answer of each question in sheet order. An empty entry marks a question that no
// answer reached, so the list shows where each answer landed.
QStringList keys(const TQ8ExamSheet &sheet)
{
    QStringList keys;
    for (const TQ8ExamQuestion &question : sheet.Questions)
        keys << question.Answer;
    return keys;
}

// Puts the six candidate slots A to F in one list, so a single comparison also checks that the
// unused tail slots stay empty.
QStringList candidates(const TQ8ExamQuestion &question)
{
    return {question.CandidateA, question.CandidateB, question.CandidateC,
            question.CandidateD, question.CandidateE, question.CandidateF};
}

// One numbered stem followed by four options on their own lines; mid(2) drops the "1." to give the
// title expected when options are not split out.
const QString kFiveLines = u"1.题干\nA.甲\nB.乙\nC.丙\nD.丁"_s;

} // namespace

// Numbers followed by ".", "、", full-width "．", a space or a full-width space all start a
// question, and leading blanks are skipped. Text before the first number becomes its own question.
TEST(QuestionTextTest, QuestionsAreCutAtTheirNumbers)
{
    TQ8ExamSheet sheet;
    const Parsed parsed = parse(sheet, u"一、选择题\n1.第一题\n  2、第二题\n3．第三题\n3 再一个三\n10　第十题"_s);
    EXPECT_EQ(parsed.errors, u""_s);
    ASSERT_EQ(sheet.Questions.Count(), 6);
    // Numbers are read as written, not counted: the heading gets 0, the repeated 3 stays 3 and 10
    // follows it with no gap filled.
    const QList<int> numbers = {0, 1, 2, 3, 3, 10};
    const QStringList titles = {u"一、选择题"_s, u"第一题"_s, u"第二题"_s, u"第三题"_s, u"再一个三"_s, u"第十题"_s};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet.Questions.Items(i)->Qno, numbers[i]) << i;
        EXPECT_EQ(sheet.Questions.Items(i)->Title, titles[i]) << i;
    }
}

TEST(QuestionTextTest, TextWithoutAnyNumberIsRefused)
{
    // A full-width digit, text with no number, and questions numbered only 0 are all refused by a
    // throw, not by a message in errors.
    for (const QString &text : {u"１．全角的题号"_s, u"没有题号"_s, u"0.零号题\n0.又一个"_s}) {
        TQ8ExamSheet sheet;
        EXPECT_EQ(parse(sheet, text).raised, u"请在每个题目前输入题号。"_s) << text.toStdString();
    }
    TQ8ExamSheet sheet;
    // Empty questions with empty answers neither throw nor report, and leave the sheet without
    // questions.
    const Parsed empty = parse(sheet, u""_s, u""_s);
    EXPECT_EQ(empty.raised + empty.errors, u""_s);
    EXPECT_EQ(sheet.Questions.Count(), 0);
}

TEST(QuestionTextTest, OptionsAreReadInOrder)
{
    struct Case
    {
        QString text;
        QString options;
        QString title;
        QStringList candidates;
        int optionCount;
        QString key;
    };
    // Six empty slots, which is what candidates() gives when the options were not split out.
    const QStringList none = {{}, {}, {}, {}, {}, {}};
    // Without kKeepCandidates the options stay in the title, yet Bak_Answer_Num still counts 4.
    // With it, the stem alone is the title. An "答案：" line sets Answer but stays in the title.
    // "(A)" counts as a marker, while the full-width "（Ｂ）" and a lowercase "a." do not. Options at
    // the very start leave an empty title, and all six slots A to F can be filled.
    const Case cases[] = {
        {kFiveLines, u""_s, kFiveLines.mid(2), none, 4, u""_s},
        {kFiveLines, QuestionText::kKeepCandidates, u"题干"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, {}, {}}, 4, u""_s},
        {u"1.题干\n答案：B"_s, u""_s, u"题干\n答案：B"_s, none, 0, u"B"_s},
        // "？" is no delimiter in front of a marker
        {u"1.今天星期几？答案：B"_s, u""_s, u"今天星期几？答案：B"_s, none, 0, u""_s},
        {u"1.选 (A) 还是（Ｂ）"_s, QuestionText::kKeepCandidates, u"选"_s, {u"还是"_s, {}, {}, {}, {}, {}}, 1, u""_s},
        {u"1.小写 a. 不算"_s, QuestionText::kKeepCandidates, u"小写 a. 不算"_s, none, 0, u""_s},
        {u"1.A.甲 B.乙"_s, QuestionText::kKeepCandidates, u""_s, {u"甲"_s, u"乙"_s, {}, {}, {}, {}}, 2, u""_s},
        {u"1.六项 A.1 B.2 C.3 D.4 E.5 F.6 答案：F"_s, QuestionText::kKeepCandidates, u"六项"_s,
         {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}, 6, u"F"_s},
    };
    for (const Case &c : cases) {
        TQ8ExamSheet sheet;
        const Parsed parsed = parse(sheet, c.text, {}, c.options);
        SCOPED_TRACE(c.text.toStdString());
        // Joined so that one check proves neither channel reported anything.
        EXPECT_EQ(parsed.errors + parsed.raised, u""_s);
        ASSERT_EQ(sheet.Questions.Count(), 1);
        const TQ8ExamQuestion &question = *sheet.Questions.Items(0);
        EXPECT_EQ(question.Title, c.title);
        EXPECT_EQ(candidates(question), c.candidates);
        EXPECT_EQ(question.Bak_Answer_Num, c.optionCount);
        EXPECT_EQ(question.Answer, c.key);
    }
}

// An option out of order, a repeated letter, or an option after the answer does not throw. One
// message is appended naming the piece around the bad marker, and the question falls back to its
// whole text with empty slots.
TEST(QuestionTextTest, OptionsOutOfOrderKeepTheWholeTextAndAreReported)
{
    for (const auto &[text, piece] : {std::pair{u"2.题 A.甲 C.乙"_s, u"甲 C"_s}, std::pair{u"2.题 A.甲 A.乙"_s, u"甲 A"_s},
                                      std::pair{u"2.题 答案：B C.乙"_s, u"B C"_s}}) {
        TQ8ExamSheet sheet;
        const Parsed parsed = parse(sheet, text, {}, QuestionText::kKeepCandidates);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parsed.raised, u""_s);
        // The message is followed by CR LF, the question restated as "2. " plus the rest of its
        // text, then a blank line, which is the separator every message in errors ends with.
        EXPECT_EQ(parsed.errors, u"识别内容出错：无法识别的内容（题号后必须有点号或空格，备选答案项ABCD必须按照顺序，"
                                 "必须是大写，不能与文字挨着）："_s
                                     + piece + u"\r\n2. "_s + text.mid(2) + u"\r\n\r\n"_s);
        ASSERT_EQ(sheet.Questions.Count(), 1);
        const TQ8ExamQuestion &question = *sheet.Questions.Items(0);
        EXPECT_EQ(question.Title, text.mid(2));
        EXPECT_EQ(candidates(question), QStringList(6));
        // The count is 4 even though only one or two options were written, so it is not a count of
        // markers here.
        EXPECT_EQ(question.Bak_Answer_Num, 4);
    }
}

TEST(QuestionTextTest, AnswerListsReachTheirQuestions)
{
    const QString sixQuestions = u"1.一\n2.二\n3.三\n4.四\n5.五\n6.六"_s;
    struct Case
    {
        QString questions;
        QString answers;
        QStringList keys;
        QString errors;
    };
    // Numbered answers go to the question with that number, split by spaces or newlines. Answer 0
    // reaches the heading. Only the first of two questions numbered 3 gets one, and an unknown
    // number is reported and dropped. Unnumbered letters are dealt out in order, with X holding a
    // place. Each surplus letter gets its own message counted from 4. With no questions there is
    // one message and nothing else.
    const Case cases[] = {
        {sixQuestions, u"1.B 2.C 3.D\n 4.A 5 C\n6 B"_s, {u"B"_s, u"C"_s, u"D"_s, u"A"_s, u"C"_s, u"B"_s}, u""_s},
        {u"一、选择题\n1.一"_s, u"0.A 1.B"_s, {u"A"_s, u"B"_s}, u""_s},
        {u"3.甲\n3.乙"_s, u"3.B"_s, {u"B"_s, u""_s}, u""_s},
        {u"1.一"_s, u"1.A 7.B"_s, {u"A"_s}, u"读取答案出错，未找到对应的题目：7.B\r\n\r\n"_s},
        {u"1.一\n2.二\n3.三"_s, u"A X B"_s, {u"A"_s, u""_s, u"B"_s}, u""_s},
        {u"1.一\n2.二\n3.三"_s, u"ACBCD"_s, {u"A"_s, u"C"_s, u"B"_s},
         u"读取答案出错，答案个数比题目数(3)多：第4个答案 \r\nACBCD\r\n\r\n"
         u"读取答案出错，答案个数比题目数(3)多：第5个答案 \r\nACBCD\r\n\r\n"_s},
        {u"1.一\n2.二"_s, u"A　B"_s, {u"A"_s, u"B"_s}, u""_s},
        // a Chinese character is two GBK bytes: two messages, and the letters still count
        {u"1.一\n2.二"_s, u"A对B"_s, {u"A"_s, u"B"_s},
         u"读取答案出错，无法识别的格式：\r\nA对B\r\n\r\n读取答案出错，无法识别的格式：\r\nA对B\r\n\r\n"_s},
        {u""_s, u"1.A"_s, {}, u"没有找到题目信息，请输入题目内容\r\n\r\n"_s},
    };
    for (const Case &c : cases) {
        TQ8ExamSheet sheet;
        const Parsed parsed = parse(sheet, c.questions, c.answers);
        SCOPED_TRACE(QString(c.questions + u" / "_s + c.answers).toStdString());
        EXPECT_EQ(parsed.raised, u""_s);
        EXPECT_EQ(parsed.errors, c.errors);
        EXPECT_EQ(keys(sheet), c.keys);
    }
}

// Only SetAnswerText is tested here. The reference answer starts as "旧", so each case shows
// whether AnswerContent was replaced or kept.
TEST(QuestionTextTest, ChoiceTagsSplitKeyAndReferenceAnswer)
{
    struct Case
    {
        QString options;
        QString text;
        QString key;
        QString reference;
    };
    // kMultiSelect takes the leading capital letters, trimmed, as the key, and any rest as the
    // reference; text that starts with a non-letter becomes all reference with an empty key.
    // kSingleSelect takes one letter and moves the rest to the reference, while non-letter text
    // like "正确" becomes the key as it is. Both flags together act as single select. With no flag
    // the untrimmed text is the key.
    const Case cases[] = {
        {QuestionText::kMultiSelect, u" ACD "_s, u"ACD"_s, u"旧"_s},
        {QuestionText::kMultiSelect, u"ACD 三个都对"_s, u"ACD"_s, u"三个都对"_s},
        {QuestionText::kMultiSelect, u"解析ACD"_s, u""_s, u"解析ACD"_s},
        {QuestionText::kSingleSelect, u"BC"_s, u"B"_s, u"C"_s},
        {QuestionText::kSingleSelect, u"B"_s, u"B"_s, u"旧"_s},
        {QuestionText::kSingleSelect, u"正确"_s, u"正确"_s, u"旧"_s},
        {QuestionText::kSingleSelect + QuestionText::kMultiSelect, u"BC"_s, u"B"_s, u"C"_s},
        {u""_s, u" B "_s, u" B "_s, u"旧"_s},
    };
    for (const Case &c : cases) {
        TQ8ExamQuestion question;
        question.AnswerContent = u"旧"_s;
        question.SetAnswerText(c.text, c.options);
        EXPECT_EQ(question.Answer, c.key) << c.options.toStdString() << c.text.toStdString();
        EXPECT_EQ(question.AnswerContent, c.reference) << c.options.toStdString() << c.text.toStdString();
    }
}

// For true/false only two buttons are offered, so C is ignored. A later text that cannot be read
// throws, and the count from the earlier parse stays as it was.
TEST(QuestionTextTest, TrueFalseQuestionsOfferTwoButtons)
{
    TQ8ExamQuestion question;
    question.QuestionType = QuestionType::TrueFalse;
    question.ParseText(u"地球是圆的 A.对 B.错 C.不知道"_s, {});
    EXPECT_EQ(question.Bak_Answer_Num, 2);
    EXPECT_THROW(question.ParseText(u"乱 C.x"_s, {}), LecternError);
    EXPECT_EQ(question.Bak_Answer_Num, 2);
}

TEST(QuestionTextTest, PatternsThatCannotNumberAnythingAreRefused)
{
    // Refused: an unbalanced parenthesis, a pattern with no capture groups, and one whose groups
    // can match nothing. Each throws the invalid-pattern message before any question is added.
    for (const QString &pattern : {u"(\\d+"_s, u"\\d+\\."_s, u"\\n?()(\\d*)"_s}) {
        TQ8ExamSheet sheet;
        const Parsed parsed = parse(sheet, u"1.一\n2.二"_s, {}, {}, pattern);
        EXPECT_TRUE(parsed.raised.startsWith(u"题号的格式（正则表达式）无效："_s)) << pattern.toStdString();
        EXPECT_EQ(sheet.Questions.Count(), 0);
    }
    TQ8ExamSheet sheet;
    // The accepted pattern has two groups, with the digits in the second, and finds both questions
    // even though the first line has no newline before it.
    EXPECT_EQ(parse(sheet, u"第1题 一\n第2题 二"_s, {}, {}, u"\\n(第)(\\d+)题"_s).raised, u""_s);
    EXPECT_EQ(sheet.Questions.Count(), 2);
}

TEST(QuestionTextTest, LongPastedAnswersDoNotRepeatTheWholeText)
{
    TQ8ExamSheet sheet;
    // 20000 unrecognizable characters after the letter A. The key is still found, while the
    // messages stay under 2000 characters.
    const QString answers = u"A"_s + QString(20000, u'对');
    const Parsed parsed = parse(sheet, u"1.一"_s, answers);
    EXPECT_EQ(keys(sheet), QStringList{u"A"_s});
    EXPECT_LT(parsed.errors.size(), 2000);
    // Each Chinese character yields two messages, giving 40000 in all. Five are written out and
    // the remaining 39995 are summed up in one closing line.
    EXPECT_TRUE(parsed.errors.endsWith(u"读取答案出错，另有39995处无法识别的格式。\r\n\r\n"_s)) << parsed.errors.toStdString();
}

TEST(QuestionTextTest, LinesAreTrimmedOfControlsButNotOfFullWidthBlanks)
{
    EXPECT_EQ(QuestionText::trimControls(u"\t 　题 \r\n"_s), u"　题"_s);
    // Each line is trimmed but keeps its own break, whether CR LF or LF, and trailing empty lines
    // remain.
    EXPECT_EQ(QuestionText::trimLines(u"  1. 甲  \r\n\t A. 乙\n\n"_s), u"1. 甲\r\nA. 乙\n\n"_s);
}
