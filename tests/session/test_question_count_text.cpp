/*
 * Checks three things: the status-line texts that QuestionCountText builds, the count of students
 * with a stored answer to every question, and the error-rate sort of a sheet's questions followed
 * by the restore of their sheet order. Each test builds questions, a roster and stored answers
 * with the roster fixture's helpers, then compares the results with exact strings or numbers.
 */
#include "model/exam_question_list.h"
#include "session/question_count_text.h"
#include "session/question_error_order.h"
#include "session/roster_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The number in parentheses appears only for the multiple-choice question or when an error rate is
// passed. It is the last value given to setQuestion: 5 for the multiple, 3 for the single.
TEST(QuestionCountText, EveryViewHasItsLine)
{
    TQ8ExamQuestion single;
    setQuestion(single, QuestionType::Single, u"A"_s, 1, 3);
    TQ8ExamQuestion multiple;
    setQuestion(multiple, QuestionType::Multiple, u"AB"_s, 2, 5);
    struct Case
    {
        QString text;
        QString expected;
    };
    using namespace QuestionCountText;
    // Rates are rounded, not cut: 2.0 / 3 is 0.667 and shows as 67%. An explicit 0.0 still prints
    // a 0% rate, so passing no rate and passing zero give different lines.
    const Case cases[] = {
        {oneQuestion(3, single, 10), u"目前第3题 共有10题"_s},
        {oneQuestion(2, multiple, 10), u"目前第2(5)题[多选] 共有10题"_s},
        {oneQuestion(1, single, 10, 2.0 / 3), u"目前第1(3)题 错误率67% 共有10题"_s},
        {oneQuestion(3, single, 10, 0.0), u"目前第3(3)题 错误率0% 共有10题"_s},
        {screen(4, 6, true, 10, false), u"目前第4-6题[多选] 共有10题"_s},
        {screen(1, 3, false, 10, true), u"目前第1-3题 共有10题 (按错误率排序)"_s},
        {noQuestion(10), u"目前第?题 共有10题"_s},
        {testOverview(10, 7, 40, false, 0), u"共10题  完成人数: 7/40人"_s},
        {testOverview(10, 7, 40, true, 3), u"试卷号:3 [多选] 共10题  完成人数: 7/40人"_s},
        {rollCall(38, 40), u"连线人数: 38/40人"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(QuestionCountText, CompletedMeansAStoredAnswerToEveryQuestion)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u""_s, u""_s, u""_s});
    TQ8ExamQuestion first;
    setQuestion(first, QuestionType::Single, u"A"_s, 1, 1);
    TQ8ExamQuestion second;
    setQuestion(second, QuestionType::Single, u"A"_s, 2, 2);
    TQ8ExamAnswerList answers;
    // Both questions belong to activity 9. The second student stores an empty answer to the second
    // question, and that is what keeps the student out of the count of 2.
    storeAnswers(answers, 9, first, roster, {u"A"_s, u"B"_s, u"C"_s});
    storeAnswers(answers, 9, second, roster, {u"A"_s, u""_s, u"C"_s});
    EXPECT_EQ(QuestionCountText::completedCount(roster, answers, 2), 2);
    // With zero questions nobody counts as complete, rather than every student counting by
    // default.
    EXPECT_EQ(QuestionCountText::completedCount(roster, answers, 0), 0);
}

TEST(QuestionErrorOrder, WorstQuestionsFirstTiesByNumberAndTheSheetOrderComesBack)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u""_s, u""_s, u""_s, u""_s});
    TQ8ExamQuestionList questions;
    const QStringList keys = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    for (int i = 0; i < 4; ++i) {
        TQ8ExamQuestion *question = questions.Add();
        setQuestion(*question, QuestionType::Single, keys.at(i), 100 + i, i + 1);
        // ListPosition records each question's place on the sheet, which is the order the test
        // expects RestoreOrder to bring back after the sort.
        question->ListPosition = i + 1;
    }
    TQ8ExamAnswerList answers;
    // Rates for activity 3: question 1 (key A) has 1 of 4 wrong, 0.25. Question 2 (key B) stores
    // only the A and the dash, both wrong, 1.0. Question 3 (key C) is 0.25. Question 4 has answers
    // only in activity 4, so 0.0. The sort gives 2, then 1 and 3 tied and kept in Qno order, then
    // 4.
    storeAnswers(answers, 3, *questions.Items(0), roster, {u"A"_s, u"A"_s, u"B"_s, u"A"_s}); // 1 of 4 wrong
    storeAnswers(answers, 3, *questions.Items(1), roster, {u"A"_s, u"-"_s, u""_s, u""_s});   // 2 of 2 wrong
    storeAnswers(answers, 3, *questions.Items(2), roster, {u"A"_s, u"C"_s, u"C"_s, u"C"_s}); // 1 of 4 wrong
    storeAnswers(answers, 4, *questions.Items(3), roster, {u"A"_s});                         // other activity

    QuestionErrorOrder::SortByErrorRate(questions, answers, 3);
    QList<int> order;
    for (const TQ8ExamQuestion &question : questions)
        order.append(question.Qno);
    EXPECT_EQ(order, (QList<int> {2, 1, 3, 4}));
    EXPECT_DOUBLE_EQ(questions.Items(0)->ErrorRate, 1.0);
    EXPECT_DOUBLE_EQ(questions.Items(1)->ErrorRate, 0.25);
    // A question with no answers in the activity is left at a rate of 0.0.
    EXPECT_DOUBLE_EQ(questions.Items(3)->ErrorRate, 0.0);

    questions.RestoreOrder();
    EXPECT_EQ(questions.Items(0)->Qno, 1);
    EXPECT_EQ(questions.Items(1)->Qno, 2);
}
