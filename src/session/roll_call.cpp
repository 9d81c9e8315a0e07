/*
 * Keeps roll-call bookkeeping on a student list. Status 0, 1 and 2 mean absent, present and
 * pressed. A press raises a student's status, and it either feeds the pod's keypad test or, in
 * receiver debugging, a timing table keyed by the student's address. The static helpers find
 * entries by pod, count students without the teacher entry, and build the status and log texts.
 * prepareStandalone builds the session class for a roll call that has no activity.
 */
#include "session/roll_call.h"

#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/question_count_text.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order of these values matters: std::max is used to raise a status to present without
// lowering a pressed one.
constexpr quint8 kAbsent = 0;
constexpr quint8 kPresent = 1;
constexpr quint8 kPressed = 2;

// The teacher entry is skipped before the predicate runs, so every count covers students only.
int countStudents(const TQ8CStudentInfoList &students, auto predicate)
{
    return int(std::count_if(students.begin(), students.end(), [&](const TQ8CStudentInfo &student) {
        return !student.IsTeacher() && predicate(student);
    }));
}

// A new teacher entry gets the fixed teacher id and name, pod 0 and seat 0, and is dated now.
void makeTeacherEntry(TQ8CStudentInfo &teacher, OleDate now)
{
    teacher.Id = TQ8CStudentInfo::kTeacherId;
    teacher.Name = TQ8CStudentInfo::kTeacherName;
    teacher.PodNo = RollCall::kTeacherPodNo;
    teacher.SeatNo = 0;
    teacher.CreateDate = now;
}

} // namespace

QString RollCall::normalizeData(const QString &data)
{
    if (data == u"H"_s)
        return u"Re"_s;
    if (data.isEmpty())
        return u"Ok"_s;
    return data;
}

TQ8CStudentInfo *RollCall::studentForPod(const TQ8CStudentInfoList &students, int podNo)
{
    if (podNo == kTeacherPodNo)
        return teacherEntry(students);
    // Pod numbers below 1, other than the teacher's pod 0, belong to nobody.
    return podNo > 0 ? students.FindByPodNo(podNo) : nullptr;
}

TQ8CStudentInfo *RollCall::teacherEntry(const TQ8CStudentInfoList &students)
{
    // Only the first teacher entry in the list is returned.
    for (TQ8CStudentInfo &student : students)
        if (student.IsTeacher())
            return &student;
    return nullptr;
}

void RollCall::enter(TQ8CStudentInfoList &students)
{
    for (TQ8CStudentInfo &student : students) {
        // Responded is kept from before the roll call, so anyone already seen stays present.
        student.Status = student.Responded ? kPresent : kAbsent;
        student.ResetTest();
        student.AnswerCount = 0;
        student.Answer.clear();
    }
    // With no window start, the next debug press opens a fresh timing window.
    m_windowStartMs.reset();
    m_timedPresses.clear();
}

void RollCall::recordPress(TQ8CStudentInfo &student, const QString &data, int retryCount, qint64 nowMs,
                           bool fromReceiver)
{
    const QString keys = normalizeData(data);
    student.Responded = true;
    // In debug mode a receiver press is neither counted nor tested. Its status goes up only to
    // present, and a pressed student keeps 2. The answer shows the keys and the retry count, e.g.
    // "Re 3".
    if (m_debug && fromReceiver) {
        student.Answer = keys + u' ' + QString::number(retryCount);
        student.Status = std::max(student.Status, kPresent);
        timePress(student, nowMs);
        return;
    }
    student.Answer = keys;
    ++student.AnswerCount;
    student.Status = kPressed;
    // Terminal presses are also marked as pressed, but only receiver presses feed the keypad test.
    if (fromReceiver)
        student.AddTestPress(keys, retryCount);
}

void RollCall::recordLogon(TQ8CStudentInfo &student)
{
    student.Responded = true;
    student.Status = std::max(student.Status, kPresent);
}

QString RollCall::toggleDebug()
{
    m_debug = !m_debug;
    return m_debug ? kDebugOnText : kDebugOffText;
}

void RollCall::timePress(const TQ8CStudentInfo &student, qint64 nowMs)
{
    // A window opens at the first press, or at a press more than 20000 ms after the window's
    // start. For example, with a start of 1000, a press at 21001 opens a new window at 21001 and
    // gets offset 0, while a press at 21000 stays in the old window with offset 20000.
    if (!m_windowStartMs || nowMs - *m_windowStartMs > kPressWindowMs)
        m_windowStartMs = nowMs;
    const auto timed = m_timedPresses.constFind(&student);
    // A stored entry with the current window's start means this student was already timed in this
    // window.
    if (timed != m_timedPresses.cend() && timed->windowStartMs == *m_windowStartMs)
        return; // only the first press of the window counts
    // insert replaces the student's entry from an older window.
    m_timedPresses.insert(&student, {*m_windowStartMs, nowMs - *m_windowStartMs});
}

std::optional<qint64> RollCall::pressOffsetMs(const TQ8CStudentInfo &student) const
{
    const auto timed = m_timedPresses.constFind(&student);
    if (timed == m_timedPresses.cend())
        return std::nullopt;
    return timed->offsetMs;
}

int RollCall::presentCount(const TQ8CStudentInfoList &students)
{
    // This counts Responded only, unlike statusLine, which counts any status other than absent.
    return countStudents(students, [](const TQ8CStudentInfo &student) { return student.Responded; });
}

QString RollCall::statusLine(const TQ8CStudentInfoList &students)
{
    return QuestionCountText::rollCall(
        countStudents(students, [](const TQ8CStudentInfo &student) { return student.Status != kAbsent; }),
        countStudents(students, [](const TQ8CStudentInfo &) { return true; }));
}

QString RollCall::leaveLog(const TQ8CStudentInfoList &students)
{
    const QString present = QString::number(presentCount(students));
    // Only a roll call that has a teacher entry ran the keypad test, so only then is the device
    // test summary added.
    if (!teacherEntry(students))
        return u"点名完成，在线人数："_s + present;
    return u"点名检查完成，在线人数："_s + present + u"\r\n"_s + students.DeviceTestSummary();
}

QString RollCall::pairAgainQuestion(const TQ8CStudentInfo &student)
{
    return QString::number(student.PodNo) + u' ' + student.Name + u" 要重新配对吗？"_s;
}

QString RollCall::prepareStandalone(TQ8C_Class &sessionClass, const TQ8C_Class &source, TQ8ExamSheet &sheet,
                                    TQ8ExamActivity &activity, OleDate now)
{
    // The sheet, activity and answers are emptied before the class is rebuilt, so nothing from the
    // previous activity stays tied to the copied class.
    sheet.Clear();
    sheet.Title = kTitle;
    activity.Clear();
    activity.Answers().Clear();
    sessionClass.Clear();
    sessionClass.Assign(&source, false);

    // The teacher entry is added before any student, so it is first in the list.
    TQ8CStudentInfo &teacher = *sessionClass.Students.Add();
    if (const TQ8CStudentInfo *own = teacherEntry(source.Students))
        teacher.Assign(own);
    else
        makeTeacherEntry(teacher, now);
    for (const TQ8CStudentInfo &student : source.Students) {
        if (student.IsTeacher())
            continue;
        TQ8CStudentInfo &copy = *sessionClass.Students.Add();
        copy.Assign(&student);
        // UserName is set explicitly after Assign.
        copy.UserName = student.UserName;
    }
    return source.ClassName + u' ' + kTitle;
}
