/*
 * Checks every page ActivityReport builds from ReportFixture::smallClass(), with the expected
 * texts worked out by hand from its five students. byDevice makes a report with students labelled
 * by seat, and showRank chooses whether ranks are given. column pulls one field from each ranking
 * row. Edge cases vary the fixture: tied bands, no answers at all, long answer lists, and
 * groupings with unknown or absent members. The last test drives ReportData::capture on live model
 * objects to check its required inputs and its filtering.
 */
#include "report_fixture.h"

#include "core/lectern_error.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "reports/activity_report.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// With the first option false, students appear as seat labels such as "1号 ". With it true they
// appear by name, as the wrong-question test shows.
ActivityReport byDevice(ReportData data = ReportFixture::smallClass(), bool showRank = true)
{
    return ActivityReport(std::move(data), {false, showRank});
}

// Reads one string field from each ranking row through a pointer to member, keeping row order.
QStringList column(const QList<RankingRow> &rows, QString RankingRow::*field)
{
    QStringList texts;
    for (const RankingRow &row : rows)
        texts << row.*field;
    return texts;
}

} // namespace

TEST(ActivityReportTest, RankingSharesRanksAndSkipsAfterTies)
{
    const ActivityReport report = byDevice();
    const RankingPage &page = report.ranking();
    EXPECT_EQ(page.rankCaption, u"名次"_s);
    EXPECT_EQ(column(page.rows, &RankingRow::student),
              (QStringList{u"1号 "_s, u"2号 "_s, u"3号 "_s, u"5号 "_s, u"4号 "_s}));
    // Student 2's answer equals the key without being marked right: it counts.
    EXPECT_EQ(column(page.rows, &RankingRow::score), (QStringList{u" 25"_s, u" 10"_s, u" 10"_s, u"  5"_s, {}}));
    // The scores are 25, 10, 10 and 5. The tied students share rank 2 and the next rank is 4, not
    // 3. The absent student gets a full-width blank.
    EXPECT_EQ(column(page.rows, &RankingRow::rank), (QStringList{u"  1"_s, u"  2"_s, u"  2"_s, u"  4"_s, u"　"_s}));
    // The average 12.50 is 50 points over the 4 who answered; the absent student counts in neither
    // figure.
    EXPECT_EQ(page.summary, u"总分:25.00 平均分:12.50 回答人数:4 及格人数:1 及格率:25.00%"_s);

    ASSERT_EQ(page.bands.size(), 2);
    EXPECT_EQ(page.bands[0].label, u"0-14"_s);
    EXPECT_EQ(page.bands[0].count, 3);
    EXPECT_EQ(page.bands[1].label, u"15-25"_s);
    EXPECT_EQ(page.bands[1].count, 1);
    // Band 0 holds three of the four scores, so it is highlighted. bandMarkText gives plain 0% for
    // a zero total instead of dividing.
    EXPECT_EQ(page.highlightedBand, 0);
    EXPECT_EQ(ActivityReport::bandMarkText(3, 4), u"75%(3人)"_s);
    EXPECT_EQ(ActivityReport::bandMarkText(1, 3), u"33.33%(1人)"_s);
    EXPECT_EQ(ActivityReport::bandMarkText(0, 0), u"0%"_s);
}

TEST(ActivityReportTest, WithoutRanksTheRosterOrderStays)
{
    const ActivityReport report = byDevice(ReportFixture::smallClass(), false);
    EXPECT_TRUE(report.ranking().rankCaption.isEmpty());
    EXPECT_EQ(column(report.ranking().rows, &RankingRow::student),
              (QStringList{u"1号 "_s, u"2号 "_s, u"3号 "_s, u"4号 "_s, u"5号 "_s}));
    EXPECT_EQ(column(report.ranking().rows, &RankingRow::rank), QStringList(5));
}

TEST(ActivityReportTest, EqualBandCountsHighlightTheHigherBand)
{
    ReportData data = ReportFixture::smallClass();
    // Without students 2 and 5 the scores are 25 and 10, one per band, and the tie goes to the
    // higher band.
    data.answers.removeIf([](const ReportAnswer &a) { return a.studentId == 102 || a.studentId == 105; });
    const ActivityReport report = byDevice(data);
    EXPECT_EQ(report.ranking().bands[0].count, 1);
    EXPECT_EQ(report.ranking().bands[1].count, 1);
    EXPECT_EQ(report.ranking().highlightedBand, 1);
}

TEST(ActivityReportTest, QuestionPageTalliesEveryAnswer)
{
    const ActivityReport report = byDevice();
    const QList<QuestionRow> &rows = report.questionRows();
    ASSERT_EQ(rows.size(), 4);

    EXPECT_EQ(rows[0].qno, u"1"_s);
    EXPECT_EQ(rows[0].rightAnswer, u"C"_s);
    // Question 1: A from seat 3, C from seats 1 and 2 (the blanks around seat 2's C don't matter),
    // "-" from seat 5 as unanswered, and seat 4 absent. 2 right of 4 answered gives 50%.
    EXPECT_EQ(rows[0].summary, u"A.  (1人) 3号 \r\nB.  (0人) \r\nC.√(2人) 1号 2号 \r\nD.  (0人) \r\n"
                               u"未答:1人  5号 \r\n缺席:1人 \r\n已答:4人  正确:2人(50.00%)  错误:2人(50.00%)"_s);
    EXPECT_EQ(rows[0].wrongPercent, 50);

    // True/false keys read 对 and 错.
    EXPECT_EQ(rows[1].summary, u"对.√(2人) 1号 3号 \r\n错.  (1人) 2号 \r\n缺席:2人 \r\n"
                               u"已答:3人  正确:2人(66.67%)  错误:1人(33.33%)"_s);
    EXPECT_EQ(rows[1].wrongPercent, 33);

    // Open questions count answers, pictures apart; no wrong rate.
    EXPECT_EQ(rows[2].summary, u"[答题图片].(1人) 3号 \r\n[答题文字].(2人) 1号 5号 \r\n未答:1人  2号 \r\n缺席:1人 \r\n"
                               u"已答:3人"_s);
    EXPECT_FALSE(rows[2].wrongPercent);

    // The totals row gives the question count where the other rows give a key.
    EXPECT_EQ(rows[3].qno, u"合计"_s);
    EXPECT_EQ(rows[3].rightAnswer, u"共 3 题"_s);
    EXPECT_EQ(rows[3].summary, u"共答:8人次  正确:4人次(50.00%)  错误:4人次(50.00%)"_s);
}

TEST(ActivityReportTest, StudentPageMarksEveryAnswer)
{
    const ActivityReport report = byDevice();
    const QList<StudentRow> &rows = report.studentRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].score, u" 25"_s);
    // scorePercent follows the share of questions right, not of points. Student 5 has 5 of 25
    // points but 1 of 3 questions right, so 33.
    EXPECT_EQ(rows[0].scorePercent, 100);
    EXPECT_EQ(rows[0].summary, u" 1. √ C   2. √ 对   3. √ 正负数\r\n已答:3题  正确:3题(100.00%)  错误:0题(0.00%)"_s);
    EXPECT_EQ(rows[1].summary, u" 1. √ C   2. × 错   3. × -\r\n已答:3题  正确:1题(33.33%)  错误:2题(66.67%)"_s);
    EXPECT_EQ(rows[2].summary, u" 1. × A   2. √ 对   3. [答题图片]\r\n已答:3题  正确:1题(33.33%)  错误:2题(66.67%)"_s);
    // A student without any answer is absent.
    EXPECT_EQ(rows[3].score, u"   "_s);
    EXPECT_FALSE(rows[3].scorePercent);
    EXPECT_TRUE(rows[3].summary.isEmpty());
    // Questions left out count as wrong once the student answered anything.
    EXPECT_EQ(rows[4].score, u"  5"_s);
    EXPECT_EQ(rows[4].scorePercent, 33);
    EXPECT_EQ(rows[4].summary, u" 1. × -   2. × -   3. √ 相反数\r\n已答:3题  正确:1题(33.33%)  错误:2题(66.67%)"_s);
    EXPECT_EQ(rows[5].student, u"合计"_s);
    EXPECT_EQ(rows[5].summary, u"总分:25.00 平均分:12.50 共5人 缺席1人 回答人数:4 及格人数:1 及格率:25.00%"_s);
}

TEST(ActivityReportTest, LongAnswerListsBreakAfterFiveItems)
{
    ReportData data = ReportFixture::smallClass();
    for (int i = 0; i < 4; ++i) {
        data.questions.append({21 + i, 4 + i, 1, u"A"_s, 10, false, false});
        data.answers.append({21 + i, 101, u"A"_s, true, 10});
    }
    const ActivityReport report = byDevice(data);
    // With 7 answers, the line breaks after the fifth item.
    EXPECT_TRUE(report.studentRows()[0].summary.startsWith(
        u" 1. √ C   2. √ 对   3. √ 正负数   4. √ A   5. √ A\r\n 6. √ A   7. √ A\r\n已答:7题"_s));
}

TEST(ActivityReportTest, WrongQuestionPageListsThreeStudentsARow)
{
    const ActivityReport report = byDevice();
    // Three students per row. Each cell lists the numbers of the questions that student got wrong,
    // 满分 when there are none and 未答 when the student is absent. Student 5's missing answer to
    // question 2 is listed as wrong.
    const QList<QStringList> expected{{u"1号　 : 满分"_s, u"2号　 : 2   3"_s, u"3号　 : 1   3"_s},
                                       {u"4号　 : 未答"_s, u"5号　 : 1   2"_s}};
    EXPECT_EQ(report.wrongQuestionRows(), expected);
    // A two-character name reaches five bytes with one full-width blank, which makes six.
    const ActivityReport byName(ReportFixture::smallClass(), {true, true});
    EXPECT_EQ(byName.wrongQuestionRows()[0][0], u"王一　: 满分"_s);
}

TEST(ActivityReportTest, GroupPageSumsTheMembersOfTheChosenGrouping)
{
    const ActivityReport report(ReportFixture::smallClass(), {true, true});
    const auto rows = report.groupRows(u"固定分组::学习小组"_s);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0].name, u"一组"_s);
    // Group 一组: 25 + 10 = 35 over 2 members gives an average of 17.5 and a maximum of 25.
    EXPECT_EQ((*rows)[0].sum, 35);
    EXPECT_EQ((*rows)[0].average, 17.5);
    EXPECT_EQ((*rows)[0].maximum, 25);
    EXPECT_EQ((*rows)[0].members, u"王一 李二"_s);
    // A member outside the roster is left out; an absent one counts with 0.
    EXPECT_EQ((*rows)[1].sum, 10);
    // Seat 3 scores 10 and absent seat 4 adds 0, so 10 over 2 gives 5. Member 999 counts in
    // neither the sum nor the count.
    EXPECT_EQ((*rows)[1].average, 5);
    EXPECT_EQ((*rows)[1].members, u"张三 刘四"_s);

    EXPECT_FALSE(report.groupRows(u"固定分组::没有了"_s)) << "an unknown grouping leaves the page as it was";
    EXPECT_FALSE(report.groupRows(u"临时分组::空"_s)) << "a grouping without groups too";

    // There are three menus for the three grouping categories. The subject grouping is offered
    // only for its own subject. The empty grouping still shows as a choice, though groupRows gives
    // nothing for it.
    const QList<GroupingMenu> menus = report.groupingMenus(u"数学"_s);
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0].choices.size(), 1);
    ASSERT_EQ(menus[1].choices.size(), 1);
    EXPECT_EQ(menus[1].choices[0].key, u"科目分组:数学::数学小组"_s);
    EXPECT_EQ(menus[2].choices[0].caption, u"空"_s);
    EXPECT_TRUE(report.groupingMenus(u"语文"_s)[1].choices.isEmpty());
}

TEST(ActivityReportTest, NothingAnsweredDividesByOne)
{
    ReportData data = ReportFixture::smallClass();
    data.answers.clear();
    // With every answer gone all five students are absent. Averages and rates come out as 0 rather
    // than failing on a zero divisor.
    const ActivityReport report = byDevice(data);
    EXPECT_TRUE(report.answeredQuestions().isEmpty());
    EXPECT_EQ(report.ranking().summary, u"总分:25.00 平均分:0.00 回答人数:0 及格人数:0 及格率:0.00%"_s)
        << "the whole sheet's total is the full mark";
    EXPECT_EQ(report.studentRows().last().summary,
              u"总分:0.00 平均分:0.00 共5人 缺席5人 回答人数:0 及格人数:0 及格率:0.00%"_s);
    EXPECT_EQ(report.questionRows().last().summary, u"共答:0人次  正确:0人次(0.00%)  错误:0人次(0.00%)"_s);
    for (const QuestionRow &row : report.questionRows())
        EXPECT_FALSE(row.wrongPercent);
    EXPECT_EQ(report.wrongQuestionRows()[0][0], u"1号　 : 未答"_s);

    data.questions = {{11, 1, 4, QString(), 0, false, false}};
    data.defaultQuestionScore = 0;
    // When every question and the default score are 0, the band scale falls back to a full mark of
    // 100.
    EXPECT_EQ(byDevice(data).bands().fullMark(), 100) << "a sheet worth nothing";
}

TEST(ActivityReportTest, CapturingCopiesTheRecordsAndLeavesThemAlone)
{
    TQ8CStudentInfoList students;
    TQ8ExamSheet sheet;
    TQ8ExamActivity activity;
    TQ8ExamAnswerList answers;

    // Runs capture and expects a LecternError with exactly this text. A capture that returns
    // normally is reported as a failure.
    const auto missing = [&](ReportRecords records, const QString &message) {
        try {
            ReportData::capture(records);
            ADD_FAILURE() << "no error for " << message.toStdString();
        } catch (const LecternError &error) {
            EXPECT_EQ(error.text(), message);
        }
    };
    // The checks run students, sheet, answers, then activity: each call supplies the field named
    // by the previous error.
    missing({}, u"Students not assigned"_s);
    missing({&students}, u"ExamSheet not assigned"_s);
    missing({&students, nullptr, nullptr, nullptr, &sheet}, u"Q8ExamAnswers not assigned"_s);
    missing({&students, nullptr, nullptr, &answers, &sheet}, u"Q8ExamAct not assigned"_s);

    TQ8CStudentInfo *student = students.Add();
    student->Id = 5;
    student->PodNo = 3;
    TQ8ExamQuestion *material = sheet.Questions.Add();
    material->IsMain = true;
    TQ8ExamQuestion *question = sheet.Questions.Add();
    question->Id = 40;
    question->Qno = 1;
    question->Answer = u"B"_s;
    activity.Id = 9;
    TQ8ExamAnswer *answer = answers.Add();
    answer->QuestionId = 40;
    answer->StudentId = 5;
    answer->ActiveTestId = 9;
    answer->Answer = u"B"_s;
    answer->Score = 10;
    // Same student and question but another activity. Capture keeps only answers whose
    // ActiveTestId matches the activity's Id, hence one answer below.
    TQ8ExamAnswer *other = answers.Add();
    other->QuestionId = 40;
    other->StudentId = 5;
    other->ActiveTestId = 8; // another activity's

    const ActivityReport report(ReportData::capture({&students, nullptr, &activity, &answers, &sheet}), {});
    EXPECT_EQ(report.data().questions.size(), 1) << "reading material is no question";
    EXPECT_EQ(report.data().answers.size(), 1);
    EXPECT_EQ(report.ranking().rows[0].score, u" 10"_s);
    EXPECT_FALSE(answer->IsRight) << "the live answer keeps its flag";
}
