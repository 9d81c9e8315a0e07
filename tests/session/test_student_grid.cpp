/*
 * Checks the pure pieces of the student grid: how a layout style and a class size become rows,
 * columns and pages, and what one student's cell shows in each view. The cell tests fill a roster
 * and a question through the fixture's helpers. They then compare the title, text and tone from
 * StudentCell::of with results hidden and shown, and check when results may be shown at all.
 */
#include "session/roster_fixture.h"
#include "session/student_cell.h"
#include "session/student_grid_layout.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(StudentGridLayout, StylePagesAndRows)
{
    // Each row gives a style index and a class size with the expected grid. onLastPage is what
    // countOnPage reports for the final page.
    struct Case
    {
        int style;
        int students;
        int rows;
        int columns;
        int pages;
        int onLastPage;
    };
    // Rows count only the rows filled, at least one and no more than the style allows. Style 6
    // holds 2×8 = 16 per page, so 40 students give pages of 16, 16 and 8. Style 5 holds 3×8 = 24,
    // so 25 students leave 1 on a second page. An empty class still has one page. Styles 7 and -1
    // fall back to style 0's 15 columns.
    const Case cases[] = {
        {0, 40, 3, 15, 1, 40},                                              // 5×15: a class of 40 fills three rows
        {3, 40, 4, 10, 1, 40},                                              // 4×10: exactly one page
        {6, 40, 2, 8, 3, 8},                                                // 2×8: pages of 16, 16 and 8
        {5, 25, 3, 8, 2, 1},    {0, 0, 1, 15, 1, 0}, {7, 10, 1, 15, 1, 10}, // unknown style: the first
        {-1, 10, 1, 15, 1, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", " << c.students << " students");
        const StudentGridLayout layout(c.style, c.students);
        EXPECT_EQ(layout.rows(), c.rows);
        EXPECT_EQ(layout.columns(), c.columns);
        EXPECT_EQ(layout.pageCount(), c.pages);
        EXPECT_EQ(layout.countOnPage(c.pages - 1), c.onLastPage);
        // Paging wraps: after the last page, nextPage returns page 0.
        EXPECT_EQ(layout.nextPage(c.pages - 1), 0);
    }
    // With 16 per page, page 1 starts at student index 16 and is full.
    const StudentGridLayout layout(6, 40);
    EXPECT_EQ(layout.firstIndex(1), 16);
    EXPECT_EQ(layout.countOnPage(1), 16);
    // The style's name is kept with its trailing space.
    EXPECT_EQ(StudentGridLayout::styles().at(5).name, u"3行8列共24人 "_s);
}

TEST(StudentCell, QuestionCellsShowTheAnswerAndColourRightAndWrongOnlyWithResults)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"A"_s, u"B"_s, u"-"_s, u""_s, u""_s, u"ANSWER_TYPE=UPLOAD_PIC"_s});
    const quint8 statuses[] = {2, 3, 1, 1, 0, 2};
    for (int i = 0; i < roster.Count(); ++i)
        roster.Items(i)->Status = statuses[i];
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Single, u"A"_s);

    using StudentCell::Tone;
    struct Expected
    {
        QString text;
        Tone hidden;
        Tone shown;
    };
    // With results hidden, the tone follows the status: 2 Answered, 3 Late, 1 Present, 0 Absent.
    // Shown against the key A, only the matching answer is Right. A dash or a picture answer turns
    // Wrong, while an empty answer or an absent student keeps its tone.
    const Expected expected[] = {
        {u"A"_s, Tone::Answered, Tone::Right},   {u"B"_s, Tone::Late, Tone::Wrong},
        {u"未答"_s, Tone::Present, Tone::Wrong}, {u""_s, Tone::Present, Tone::Present},
        {u""_s, Tone::Absent, Tone::Absent},     {u"[答题图片]"_s, Tone::Answered, Tone::Wrong},
    };
    StudentCell::Context context;
    context.question = &question;
    // Without real names the title is the seat number, i + 1.
    context.showRealName = false;
    for (int i = 0; i < roster.Count(); ++i) {
        SCOPED_TRACE(i);
        context.showResults = false;
        const StudentCell::Content hidden = StudentCell::of(*roster.Items(i), context);
        EXPECT_EQ(hidden.title, QString::number(i + 1));
        EXPECT_EQ(hidden.text, expected[i].text);
        EXPECT_EQ(hidden.tone, expected[i].hidden);
        context.showResults = true;
        const StudentCell::Content shown = StudentCell::of(*roster.Items(i), context);
        EXPECT_EQ(shown.tone, expected[i].shown);
        // The late flag comes with status 3 only.
        EXPECT_EQ(shown.late, statuses[i] == 3);
    }
}

TEST(StudentCell, ResultsNeedTheAnswerShownTheSettingAndAKeyedQuestion)
{
    TQ8ExamQuestion question;
    struct Case
    {
        bool answerShown;
        bool autoShow;
        quint8 type;
        bool results;
    };
    // Results need all three: the answer shown, automatic showing on, and a question of a keyed
    // type. A fill-in question never qualifies.
    for (const Case &c :
         {Case {true, true, QuestionType::Single, true}, Case {true, true, QuestionType::TrueFalse, true},
          Case {true, true, QuestionType::Multiple, true}, Case {false, true, QuestionType::Single, false},
          Case {true, false, QuestionType::Single, false}, Case {true, true, QuestionType::FillIn, false}}) {
        question.QuestionType = c.type;
        EXPECT_EQ(StudentCell::showsResults(c.answerShown, c.autoShow, &question), c.results)
            << c.answerShown << c.autoShow << int(c.type);
    }
    EXPECT_FALSE(StudentCell::showsResults(true, true, nullptr));
}

TEST(StudentCell, OverviewAndRollCallShowProgress)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u""_s, u""_s});
    TQ8ExamQuestion question;
    setQuestion(question, QuestionType::Single, u"A"_s);
    TQ8ExamAnswerList answers;
    // The expected 1/12 and 0/12 below show that the one stored answer belongs to the first
    // student only.
    storeAnswers(answers, 1, question, roster, {u"A"_s});

    StudentCell::Context overview;
    overview.view = StudentCell::View::TestOverview;
    overview.answers = &answers;
    overview.questionCount = 12;
    EXPECT_EQ(StudentCell::of(*roster.Items(0), overview).text, u"1/12"_s);
    EXPECT_EQ(StudentCell::of(*roster.Items(0), overview).title, u"学生1"_s);
    EXPECT_EQ(StudentCell::of(*roster.Items(1), overview).text, u"0/12"_s);

    StudentCell::Context rollCall;
    rollCall.view = StudentCell::View::RollCall;
    TQ8CStudentInfo &student = *roster.Items(1);
    for (const QString &key : {u"A"_s, u"B"_s, u"C"_s})
        student.AddTestPress(key, 0);
    // Roll call counts presses against 8: three keys give 3/8.
    EXPECT_EQ(StudentCell::of(student, rollCall).text, u"3/8"_s);
    for (const QString &key : {u"D"_s, u"E"_s, u"F"_s, u"Re"_s})
        student.AddTestPress(key, 0);
    // With the seven keys A to F and Re pressed, the cell turns KeypadPassed.
    EXPECT_EQ(StudentCell::of(student, rollCall).tone, StudentCell::Tone::KeypadPassed);

    // The column headers depend only on the name setting and the view.
    EXPECT_EQ(StudentCell::titleHeader(true), u"姓名"_s);
    EXPECT_EQ(StudentCell::titleHeader(false), u"座号"_s);
    EXPECT_EQ(StudentCell::textHeader(StudentCell::View::TestOverview), u"题号"_s);
    EXPECT_EQ(StudentCell::textHeader(StudentCell::View::RollCall), u"内容"_s);
}
