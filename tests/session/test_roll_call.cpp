/*
 * Exercises RollCall, which keeps a roster's presence and keypad tests during a roll call. Each
 * recordPress updates a student's grade, key counts, Status and shown answer. enter resets the
 * roster, and statusLine and leaveLog summarise it. Further tests cover the receiver debug mode,
 * which times presses in windows of kPressWindowMs. They also cover prepareStandalone, which
 * builds a roll-call class with a teacher entry first, along with the pod lookup and the
 * re-pairing question. The calls follow a session's order: enter, then presses, then the summary
 * lines.
 */
#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "session/roll_call.h"
#include "session/roster_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed base time in milliseconds. The debug test reads offsets such as 350 and kPressWindowMs
// against it.
constexpr qint64 kT0 = 1'000'000;

} // namespace

TEST(RollCall, KeypadGradesFromTheReceiversPresses)
{
    struct Case
    {
        const char *name;
        QStringList presses;
        int retriesEach;
        bool teacher;
        int grade;
    };
    // Eight presses: A to F, an empty press where G would be, and H.
    const QStringList allKeys = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u""_s, u"H"_s};
    const QStringList teacherKeys = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"G"_s, u"H"_s};
    // Grades from the table: retries lower the grade (10 with one, 9 with two). A repeated key
    // adds nothing (A, B, C, A gives 3). G counts for F only on the teacher entry (10, against the
    // student's 7). Letters of one press count separately, so the two presses ABCDEF and GH reach
    // 10.
    const Case cases[] = {
        {"A to H, one retry a press", allKeys, 1, false, 10},
        {"A to H, two retries a press", allKeys, 2, false, 9},
        {"A, B and C", {u"A"_s, u"B"_s, u"C"_s, u"A"_s}, 0, false, 3},
        {"teacher with G for F", teacherKeys, 0, true, 10},
        {"student with G for F", teacherKeys, 0, false, 7},
        {"several keys in one press", {u"ABCDEF"_s, u"GH"_s}, 0, false, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQ8CStudentInfo student;
        student.Id = c.teacher ? TQ8CStudentInfo::kTeacherId : 7;
        student.Name = c.teacher ? TQ8CStudentInfo::kTeacherName : u"学生"_s;
        RollCall rollCall;
        for (const QString &press : c.presses)
            rollCall.recordPress(student, press, c.retriesEach, kT0, true);
        EXPECT_EQ(student.TestResult, c.grade);
        // Key and answer counts go by presses, not letters, so the two-press case counts 2.
        EXPECT_EQ(student.TestKeyCount, c.presses.size());
        EXPECT_EQ(student.AnswerCount, c.presses.size());
    }
}

TEST(RollCall, PressesMarkPresenceTerminalsSkipTheKeypadTest)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u"A"_s, u""_s, u""_s, u""_s});
    roster.Items(0)->TestKeys = u"ABC"_s;
    roster.Items(0)->Status = 2;
    roster.Items(1)->Responded = true;
    RollCall rollCall;
    // enter clears Answer and TestKeys. It sets Status 1 for a student already seen, whether
    // through a Status of 2 or through Responded, and leaves the others at 0, so the line reads 2
    // of 4.
    rollCall.enter(roster);
    EXPECT_EQ(roster.Items(0)->Status, 1);
    EXPECT_TRUE(roster.Items(0)->Answer.isEmpty());
    EXPECT_TRUE(roster.Items(0)->TestKeys.isEmpty());
    EXPECT_EQ(roster.Items(1)->Status, 1);
    EXPECT_EQ(roster.Items(2)->Status, 0);
    EXPECT_EQ(RollCall::statusLine(roster), u"连线人数: 2/4人"_s);

    // A receiver press with 3 retries adds them to TestDelayTotal and shows Re. Status 2 marks a
    // tested keypad.
    rollCall.recordPress(*roster.Items(2), u"H"_s, 3, kT0, true);
    EXPECT_EQ(roster.Items(2)->Answer, u"Re"_s);
    EXPECT_EQ(roster.Items(2)->Status, 2);
    EXPECT_EQ(roster.Items(2)->TestKeys, u"H"_s);
    EXPECT_EQ(roster.Items(2)->TestDelayTotal, 3);

    // A terminal press (last argument false) with no letters shows Ok and reaches Status 2 without
    // a keypad test, so TestKeyCount stays 0.
    rollCall.recordPress(*roster.Items(3), {}, 0, kT0, false); // a terminal
    EXPECT_EQ(roster.Items(3)->Answer, u"Ok"_s);
    EXPECT_EQ(roster.Items(3)->Status, 2);
    EXPECT_EQ(roster.Items(3)->TestKeyCount, 0);
    EXPECT_EQ(RollCall::statusLine(roster), u"连线人数: 4/4人"_s);
    EXPECT_EQ(RollCall::leaveLog(roster), u"点名完成，在线人数：4"_s);
}

TEST(RollCall, TerminalLogonRaisesTheOnlineCountWithoutAPress)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u""_s, u""_s});
    RollCall rollCall;
    rollCall.enter(roster);
    // A logon counts toward the online line but is not an answer.
    rollCall.recordLogon(*roster.Items(1));
    EXPECT_EQ(RollCall::statusLine(roster), u"连线人数: 1/2人"_s);
    EXPECT_EQ(roster.Items(1)->AnswerCount, 0);
}

TEST(RollCall, ReceiverDebugTimesTheFirstPressOfEachWindow)
{
    TQ8CStudentInfoList roster;
    fillRoster(roster, {u""_s, u""_s});
    TQ8CStudentInfo &first = *roster.Items(0);
    TQ8CStudentInfo &second = *roster.Items(1);
    RollCall rollCall;
    // toggleDebug switches the mode and returns the text for the new state: on here, off at the
    // end.
    EXPECT_EQ(rollCall.toggleDebug(), RollCall::kDebugOnText);

    rollCall.recordPress(first, u"A"_s, 4, kT0, true);
    // In debug a press shows its letters and retries, sets Status 1 only, and leaves the keypad
    // test untouched.
    EXPECT_EQ(first.Answer, u"A 4"_s);
    EXPECT_EQ(first.TestKeyCount, 0); // timed, not tested
    EXPECT_EQ(first.Status, 1);
    rollCall.recordPress(second, u"B"_s, 0, kT0 + 350, true);
    rollCall.recordPress(second, u"B"_s, 0, kT0 + 900, true); // same window: kept
    // Offsets are measured from the first press of the window. first, at kT0, reads 0. second, at
    // kT0 + 350, reads 350, and its later press at kT0 + 900 does not replace that.
    EXPECT_EQ(rollCall.pressOffsetMs(first), 0);
    EXPECT_EQ(rollCall.pressOffsetMs(second), 350);

    // Past kPressWindowMs a new window starts with this press, so second reads 0 and first,
    // pressing 40 ms later, reads 40.
    rollCall.recordPress(second, u"B"_s, 0, kT0 + RollCall::kPressWindowMs + 1, true); // a new window
    EXPECT_EQ(rollCall.pressOffsetMs(second), 0);
    rollCall.recordPress(first, u"A"_s, 0, kT0 + RollCall::kPressWindowMs + 41, true);
    EXPECT_EQ(rollCall.pressOffsetMs(first), 40);

    rollCall.recordPress(first, u"C"_s, 0, kT0, false); // terminals are handled as usual
    EXPECT_EQ(first.Answer, u"C"_s);
    EXPECT_EQ(rollCall.toggleDebug(), RollCall::kDebugOffText);
    rollCall.recordPress(first, u"D"_s, 0, kT0, true);
    // With debug off the keypad test resumes. TestKeys holds only D because the debug presses were
    // never tested.
    EXPECT_EQ(first.TestKeys, u"D"_s);
}

TEST(RollCall, StandaloneRollCallPutsTheTeacherFirstAndAnswersPod0WithIt)
{
    TQ8C_Class source;
    source.ClassName = u"七年级(1)班"_s;
    fillRoster(source.Students, {u""_s, u""_s});
    source.Students.Items(0)->PodNo = 0; // not paired yet
    source.Students.Items(1)->UserName = u"s2"_s;
    TQ8C_Class sessionClass;
    fillRoster(sessionClass.Students, {u"old"_s});
    TQ8ExamSheet sheet;
    sheet.Questions.Add();
    TQ8ExamActivity activity;
    activity.Answers().Add();
    const OleDate now {46000.5};

    // prepareStandalone returns the title and empties the sheet's questions and the activity's
    // answers. It replaces the session class's students, dropping the old entry, with a new
    // teacher entry first, dated now, followed by the source students.
    EXPECT_EQ(RollCall::prepareStandalone(sessionClass, source, sheet, activity, now), u"七年级(1)班 点名"_s);
    EXPECT_EQ(sheet.Title, u"点名"_s);
    EXPECT_EQ(sheet.Questions.Count(), 0);
    EXPECT_EQ(activity.Answers().Count(), 0);
    ASSERT_EQ(sessionClass.Students.Count(), 3);
    const TQ8CStudentInfo &teacher = *sessionClass.Students.Items(0);
    EXPECT_TRUE(teacher.IsTeacher());
    EXPECT_EQ(teacher.PodNo, 0);
    EXPECT_EQ(teacher.SeatNo, 0);
    EXPECT_EQ(teacher.CreateDate, now);
    EXPECT_EQ(sessionClass.Students.Items(2)->UserName, u"s2"_s);

    // Pod 0 resolves only to a teacher entry. The source list has a student with PodNo 0 but no
    // teacher, so it yields nullptr. Pod 2 finds the entry at index 2, and -1 finds nobody.
    EXPECT_EQ(RollCall::studentForPod(sessionClass.Students, 0), &teacher);
    EXPECT_EQ(RollCall::studentForPod(sessionClass.Students, 2), sessionClass.Students.Items(2));
    EXPECT_EQ(RollCall::studentForPod(sessionClass.Students, -1), nullptr);
    EXPECT_EQ(RollCall::studentForPod(source.Students, 0), nullptr); // no teacher entry

    RollCall rollCall;
    rollCall.enter(sessionClass.Students);
    rollCall.recordPress(*sessionClass.Students.Items(0), u"A"_s, 0, kT0, true);
    // The teacher's press is not counted, and the teacher is left out of the total, so the line
    // reads 0 of 2. The log gets its own heading and a line with the teacher's one key.
    EXPECT_EQ(RollCall::statusLine(sessionClass.Students), u"连线人数: 0/2人"_s);
    const QString log = RollCall::leaveLog(sessionClass.Students);
    EXPECT_TRUE(log.startsWith(u"点名检查完成，在线人数：0\r\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"\r\n1按键：教师 (共1人)\r\n"_s)) << log.toStdString();

    // A class that already has a teacher entry keeps that one, moved to the front.
    source.Students.Add()->Assign(&teacher);
    TQ8C_Class withTeacher;
    // The copied teacher entry keeps its CreateDate of now, not the 1.0 passed here, so an
    // existing teacher entry is reused rather than created.
    RollCall::prepareStandalone(withTeacher, source, sheet, activity, OleDate {1.0});
    ASSERT_EQ(withTeacher.Students.Count(), 3);
    EXPECT_TRUE(withTeacher.Students.Items(0)->IsTeacher());
    EXPECT_EQ(withTeacher.Students.Items(0)->CreateDate, now);
}

TEST(RollCall, PairAgainQuestionNamesPodAndStudent)
{
    TQ8CStudentInfo student;
    student.PodNo = 12;
    student.Name = u"王子涵"_s;
    EXPECT_EQ(RollCall::pairAgainQuestion(student), u"12 王子涵 要重新配对吗？"_s);
}
