/*
 * Checks how AnswerDetail and AnswerStatistics turn a roster's answers into per-option text. It
 * covers which options are listed, how blanks, "-", absent students, photos and free text are
 * grouped, how the right option is marked and how totals and percentages are computed.
 * AnswerDetail(true) names students by name, AnswerDetail(false) by seat as "N号". BuildDetail
 * reads each student's shown answer, while BuildScreenDetail reads the answers stored for one
 * activity.
 */
#include "model/exam_question.h"
#include "model/question_view.h"
#include "session/answer_detail.h"
#include "session/answer_statistics.h"
#include "session/roster_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drops the trailing blank lines and keeps the last CRLF-separated line, the totals.
QString lastLine(const QString &text)
{
    return text.trimmed().split(u"\r\n"_s).last();
}

} // namespace

TEST(AnswerDetail, ListsEveryOptionWithItsStudentsThenTheAnsweredCount)
{
    TQ8CStudentInfoList roster;
    // "" is absent, "-" counts as answered but is listed under 未答, and " A " is trimmed and
    // counted with A.
    fillRoster(roster, {u"A"_s, u"C"_s, u""_s, u"-"_s, u" A "_s});
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Single, u"A"_s);

    // Without the key shown there is no right mark, and the totals give only the answered count, 4
    // of the 5.
    EXPECT_EQ(AnswerDetail(true).BuildDetail(roster, question, false), u"A. (2人) 学生1 学生5 \r\n\r\n"
                                                                       u"B. (0人) \r\n\r\n"
                                                                       u"C. (1人) 学生2 \r\n\r\n"
                                                                       u"D. (0人) \r\n\r\n"
                                                                       u"未答. (1人) 学生4 \r\n\r\n"
                                                                       u"缺席. (1人) \r\n\r\n"
                                                                       u"已答: 4人\r\n\r\n"_s);
    // With the key, A's count carries the right mark and the totals split the 4 answered into 2
    // right and 2 wrong, the "-" among the wrong.
    EXPECT_EQ(AnswerDetail(false).BuildDetail(roster, question, true),
              u"A. (回答正确 2人) 1号 5号 \r\n\r\n"
              u"B. (0人) \r\n\r\n"
              u"C. (1人) 2号 \r\n\r\n"
              u"D. (0人) \r\n\r\n"
              u"未答. (1人) 4号 \r\n\r\n"
              u"缺席. (1人) \r\n\r\n"
              u"已答: 4人  正确: 2人(50%)  错误: 2人(50%)\r\n\r\n"_s);
}

TEST(AnswerDetail, TheReportsDetailKeepsTheOptionsApartFromTheStudentsWithoutAnAnswer)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"A"_s, u"C"_s, u""_s, u"-"_s, u" A "_s});
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::TrueFalse, u"B"_s);
    question.Qno = 3;
    question.Title = u"0 是正数。 "_s;
    // Student 2 now answers B, the key, so one of the four answered is right.
    roster.Items(1)->Answer = u"B"_s;

    // A true/false question's options are labelled 对 and 错. The report detail gives the right one
    // as an index (1 for B) instead of marking its line, and puts "Qno. " before the trimmed
    // title.
    const TAnswerDetailRec withKey = AnswerDetail(false).BuildReportDetail(roster, question, true);
    EXPECT_EQ(withKey.title, u"3. 0 是正数。"_s);
    EXPECT_EQ(withKey.optionLines, (QStringList {u"对. (2人) 1号 5号 "_s, u"错. (1人) 2号 "_s}));
    EXPECT_EQ(withKey.rightOption, 1);
    EXPECT_EQ(withKey.noAnswerLine, u"未答. (1人) 4号 "_s);
    EXPECT_EQ(withKey.absentLine, u"缺席. (1人) "_s);
    EXPECT_EQ((QStringList {withKey.answeredText, withKey.rightText, withKey.wrongText}),
              (QStringList {u"已答: 4人"_s, u"正确: 1人(25%)"_s, u"错误: 3人(75%)"_s}));
    EXPECT_TRUE(withKey.hasQuestion());

    // Without the key the option lines stay the same, rightOption is -1 and only the answered
    // total is filled.
    const TAnswerDetailRec withoutKey = AnswerDetail(false).BuildReportDetail(roster, question, false);
    EXPECT_EQ(withoutKey.optionLines, withKey.optionLines);
    EXPECT_EQ(withoutKey.rightOption, -1);
    EXPECT_EQ(withoutKey.answeredText, u"已答: 4人"_s);
    EXPECT_TRUE(withoutKey.rightText.isEmpty() && withoutKey.wrongText.isEmpty());
}

TEST(AnswerDetail, TotalsTruncateAndNeverDivideByZero)
{
    struct Case
    {
        QStringList answers;
        QString totals;
    };
    // Percentages are truncated: 3 of 7 right is 42.8% shown as 42, and 4 of 7 wrong is 57.1%
    // shown as 57. With nobody answering, every share is 0%.
    const Case cases[] = {
        {{}, u"已答: 0人  正确: 0人(0%)  错误: 0人(0%)"_s},
        {{u""_s, u""_s}, u"已答: 0人  正确: 0人(0%)  错误: 0人(0%)"_s},
        {{u"B"_s, u"B"_s, u"B"_s, u"A"_s, u"C"_s, u"-"_s, u"D"_s, u""_s},
         u"已答: 7人  正确: 3人(42%)  错误: 4人(57%)"_s},
        {{u"B"_s, u"B"_s, u"B"_s}, u"已答: 3人  正确: 3人(100%)  错误: 0人(0%)"_s},
    };
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Single, u"B"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.join(u',').toStdString());
        TQ8CStudentInfoList roster;
        fillRoster(roster, c.answers);
        EXPECT_EQ(lastLine(AnswerDetail(true).BuildDetail(roster, question, true)), c.totals);
    }
}

TEST(AnswerDetail, OptionsFollowTheQuestion)
{
    struct Case
    {
        const char *name;
        quint8 type;
        QString candidateE;
        QString candidateF;
        QString key;
        bool showAnswer;
        QStringList options;
    };
    // A true/false question has options A and B whatever its candidates E and F. A single-choice
    // question adds E or F only where that candidate is non-empty. A multiple-choice key is
    // appended trimmed only when the answer is shown.
    const Case cases[] = {
        {"true/false", QuestionType::TrueFalse, u"e"_s, u"f"_s, u"A"_s, true, {u"A"_s, u"B"_s}},
        {"E and F",
         QuestionType::Single,
         u"e"_s,
         u"f"_s,
         u"E"_s,
         true,
         {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s}},
        {"F without E", QuestionType::Single, {}, u"f"_s, u"B"_s, true, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"F"_s}},
        {"key AC shown", QuestionType::Multiple, {}, {}, u" AC "_s, true, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"AC"_s}},
        {"key AC hidden", QuestionType::Multiple, {}, {}, u"AC"_s, false, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQ8ExamQuestion question;
        setQuestion(question, c.type, c.key);
        question.CandidateE = c.candidateE;
        question.CandidateF = c.candidateF;
        EXPECT_EQ(AnswerStatistics::optionsOf(question, c.showAnswer), c.options);
    }
}

TEST(AnswerDetail, MultipleAnswerKeyIsMarkedAndOtherAnswersFollowTheOptions)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"AC"_s, u"AB"_s, u"AC"_s, u"A"_s});
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Multiple, u"AC"_s);
    const QString text = AnswerDetail(false).BuildDetail(roster, question, true);
    // The multiple key AC follows A to D as its own option with the right mark, other combinations
    // follow it, and a lone A counts under A.
    EXPECT_TRUE(text.startsWith(u"A. (1人) 4号 \r\n\r\nB. (0人) \r\n\r\nC. (0人) \r\n\r\nD. (0人) \r\n\r\n"
                                u"AC. (回答正确 2人) 1号 3号 \r\n\r\nAB. (1人) 2号 \r\n\r\n"_s))
        << text.toStdString();
    EXPECT_EQ(lastLine(text), u"已答: 4人  正确: 2人(50%)  错误: 2人(50%)"_s);
}

TEST(AnswerDetail, PhotoAndTextAnswersCountUnderTheirLabels)
{
    TQ8CStudentInfoList roster;
    // The upload-picture text counts under [答题图片], and the other two texts under [答题文字].
    fillRoster(roster, {u"ANSWER_TYPE=UPLOAD_PIC\r\nPIC_FILE_NAME=a.jpg"_s, u"相反数是 -3"_s, u"-3"_s});
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Subjective, {});
    const QString text = AnswerDetail(true).BuildDetail(roster, question, false);
    EXPECT_TRUE(text.contains(u"[答题图片]. (1人) 学生1 \r\n\r\n[答题文字]. (2人) 学生2 学生3 \r\n\r\n"_s))
        << text.toStdString();

    // For a choice question the same "-3" becomes an option of its own rather than joining the "-"
    // of 未答.
    question.QuestionType = QuestionType::Single;
    EXPECT_TRUE(AnswerDetail(true).BuildDetail(roster, question, false).contains(u"-3. (1人) 学生3 "_s));
}

TEST(AnswerDetail, ScreenDetailCountsEachQuestionOfTheClassFromTheStoredAnswers)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"X"_s, u"X"_s, u"X"_s, u"X"_s, u"X"_s, u"X"_s, u""_s}); // shown answers play no part
    TQ8ExamQuestion trueFalse;
    setQuestion(trueFalse, QuestionType::TrueFalse, u"A"_s, 11, 3);
    TQ8ExamQuestion multiple;
    setQuestion(multiple, QuestionType::Multiple, u"BD"_s, 12, 4);
    TQ8ExamAnswerList answers;
    // Students 6 and 7 get no stored answer for the true/false question and so count as 缺席,
    // although student 6 shows "X".
    storeAnswers(answers, 5, trueFalse, roster, {u"A"_s, u"A"_s, u"B"_s, u"-"_s, u"A"_s, u""_s, u""_s});
    storeAnswers(answers, 5, multiple, roster, {u"BD"_s});
    storeAnswers(answers, 6, multiple, roster, {u""_s, u"BD"_s}); // another activity
    QuestionView screen;
    screen.Append(&trueFalse);
    screen.Append(&multiple);

    const QString text = AnswerDetail(false).BuildScreenDetail(roster, answers, 5, screen, false);
    // Percentages here are of the whole class of 7, and 未答 in the totals counts the students
    // without a stored answer. For example 3/7 = 42%, 2/7 = 28% (the B and the "-" as wrong) and
    // 6/7 = 85%.
    EXPECT_EQ(text, u"当前题目回答明细\r\n\r\n"
                    u"第3题\r\n"
                    u"对. (3人) 1号 2号 5号 \r\n\r\n"
                    u"错. (1人) 3号 \r\n\r\n"
                    u"未答. (1人) 4号 \r\n\r\n"
                    u"缺席. (2人) \r\n\r\n"
                    u"已答: 5人\r\n正确: 3人(42%)\r\n错误: 2人(28%)\r\n未答: 2人(28%)\r\n\r\n"
                    u"第4题[多选]\r\n"
                    u"A. (0人) \r\n\r\nB. (0人) \r\n\r\nC. (0人) \r\n\r\nD. (0人) \r\n\r\n"
                    u"BD. (1人) 1号 \r\n\r\n"
                    u"缺席. (6人) \r\n\r\n"
                    u"已答: 1人\r\n正确: 1人(14%)\r\n错误: 0人(0%)\r\n未答: 6人(85%)\r\n\r\n"_s);

    // A view without questions gives the fixed kEmptyScreen text.
    EXPECT_EQ(AnswerDetail(false).BuildScreenDetail(roster, answers, 5, QuestionView(), false),
              AnswerDetail::kEmptyScreen);
}

TEST(AnswerDetail, ChartBarLabelNamesTheCount)
{
    // Label and count are joined by CRLF, so the count sits on its own line.
    EXPECT_EQ(AnswerStatistics::chartBarLabel({u"缺席"_s, 12}), u"缺席\r\n(12人)"_s);
}
