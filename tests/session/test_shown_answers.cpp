/*
 * Checks that RestoreShownAnswers writes one paper's stored answers back onto a roster and resets
 * each AnswerCount to 0. It sets each status from the student's logged answer seconds against the
 * question's time limit, or against the passed default when that limit is 0. With no question, it
 * leaves every answer empty.
 */
#include "model/exam_question.h"
#include "session/roster_fixture.h"
#include "session/shown_answers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ShownAnswers, StoredAnswersComeBackWithTheirStatus)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u""_s});
    // The fifth student has responded but has no stored answer; the sixth has neither.
    roster.Items(4)->Responded = true;
    for (TQ8CStudentInfo &student : roster)
        student.AnswerCount = 3;
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Single, u"A"_s);
    question.TimeLimit = 0; // the sheet's default applies
    TQ8ExamAnswerList answers;
    storeAnswers(answers, 2, question, roster, {u"A"_s, u"B"_s, u"-"_s, u"C"_s});
    AnswerSecondsLog seconds;
    // Against the default of 30, 30 seconds is on the limit (status 2) and 31 is past it (status
    // 3); students without logged seconds get status 2 from the answer alone.
    seconds.record(question.Id, roster.Items(0)->Id, 30);
    seconds.record(question.Id, roster.Items(1)->Id, 31);

    RestoreShownAnswers(roster, answers, 2, &question, 30, seconds);

    struct Expected
    {
        QString answer;
        int status;
    };
    const Expected expected[] = {
        {u"A"_s, 2},              // on the limit
        {u"B"_s, 3},              // after it
        {u"-"_s, 1}, {u"C"_s, 2}, // no seconds known
        {u""_s, 1},               // seen, nothing stored
        {u""_s, 0},               // never seen
    };
    for (int i = 0; i < roster.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(roster.Items(i)->Answer, expected[i].answer);
        EXPECT_EQ(roster.Items(i)->Status, expected[i].status);
        EXPECT_EQ(roster.Items(i)->AnswerCount, 0);
    }

    // With a limit of 40, 31 seconds falls within it, so the second student gets status 2.
    question.TimeLimit = 40;
    RestoreShownAnswers(roster, answers, 2, &question, 30, seconds);
    EXPECT_EQ(roster.Items(1)->Status, 2);

    RestoreShownAnswers(roster, answers, 2, nullptr, 30, seconds);
    for (const TQ8CStudentInfo &student : roster)
        EXPECT_TRUE(student.Answer.isEmpty());
}
