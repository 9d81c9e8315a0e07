/*
 * Turns each reading from a receiver or a terminal into student state and stored answers. Process
 * sends readings to the batch path, where each press addresses a question position, in the test
 * overview or a group-mode question view. Otherwise it uses the single path, where roll-call
 * readings go to RollCall and the rest answer the current question. Both paths resolve the pod
 * text to a student, pass pod 0 to the remote-key handling and unknown pods to the receiver status
 * or the log. ResetQuestion clears the per-question press state, and redraw only flags the
 * session's students as changed.
 */
#include "session/answer_intake.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/diagnostic_log.h"
#include "devices/terminal/terminal_request_handler.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/reading_queue.h"
#include "session/session_controller.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Caps logged pod and data text at kMaxLoggedChars.
QString logged(const QString &text)
{
    return text.left(AnswerIntake::kMaxLoggedChars);
}

} // namespace

void AnswerIntake::Process(const TQ8ReadData &reading)
{
    const SessionView view = m_session.View();
    if (view == SessionView::TestOverview || (view == SessionView::Question && m_session.GroupMode()))
        ProcessReadingBatch(reading);
    else
        ProcessReading(reading);
}

// Must run between questions: the first press of each student is detected by m_presses, so without
// this clear a student who answered before would get no new AnswerTime or answer seconds.
void AnswerIntake::ResetQuestion()
{
    m_presses.clear();
    m_answerSeconds.clear();
}

// pod is set to -1 for a podless reading or unparsable text, and to the parsed number otherwise.
// Text "7" looks up pod 7; text "0" sets pod 0 but returns no student, which lets callers send it
// to the remote keys.
TQ8CStudentInfo *AnswerIntake::studentOf(const QString &podText, int &pod) const
{
    const TQ8CStudentInfoList &students = m_session.Class().Students;
    if (podText.startsWith(TerminalRequestHandler::kPodlessPrefix)) {
        pod = -1;
        bool ok = false;
        const int id = podText.mid(TerminalRequestHandler::kPodlessPrefix.size()).toInt(&ok);
        return ok ? students.FindById(id) : nullptr;
    }
    bool ok = false;
    pod = podText.toInt(&ok);
    if (!ok)
        pod = -1;
    return pod >= 1 ? students.FindByPodNo(pod) : nullptr;
}

// A receiver reading without pod text is a receiver status message rather than an answer.
void AnswerIntake::notAStudent(const TQ8ReadData &reading, int pod)
{
    if (reading.fromReceiver && reading.podText.isEmpty()) {
        receiverStatus(reading.dataText);
        return;
    }
    WriteLog(u"未知学生的答题已忽略: "_s + logged(reading.podText) + u' ' + logged(reading.dataText) +
             (pod >= 1 ? u" (本班没有此答题器)"_s : QString()));
}

void AnswerIntake::ProcessReading(const TQ8ReadData &reading)
{
    WriteLog(u"OnReadDataEx: "_s + logged(reading.podText) + u' ' + logged(reading.dataText));
    const bool rollCall = m_session.View() == SessionView::RollCall;
    ReadingTags tags = ReadingTags::parse(reading.dataText);
    const bool refused = !rollCall && RefusedSingle(m_session.Acceptance(), tags);
    int pod = -1;
    TQ8CStudentInfo *student = studentOf(reading.podText, pod);
    // Only in a roll call from the receiver can pod 0 resolve to a student; otherwise pod 0 goes
    // to the remote keys below.
    if (pod == 0 && rollCall && reading.fromReceiver)
        student = RollCall::teacherEntry(m_session.Class().Students); // a stand-alone roll call tests the remote too
    if (pod == 0 && !student) {
        remoteKey(reading, false);
        return;
    }
    if (!student) {
        notAStudent(reading, pod);
        return;
    }
    if (rollCall) {
        takeRollCallReading(reading, tags.data, *student);
        return;
    }
    if (tags.data.isEmpty() && m_session.QuestionLimit() == SessionLimits::kNoLimit)
        tags.data = u"Ok"_s;
    // Responded is set even for refused readings and comments.
    student->Responded = true;
    if (refused || tags.comment) {
        // A comment belongs to the comment window, not to the answers.
        if (student->Status == 0)
            student->Status = 1;
        redraw();
        return;
    }
    student->Answer = tags.data;
    // Only the first press on a question stamps AnswerTime and the elapsed seconds, so changing an
    // answer keeps the first time.
    if (!m_presses.contains(student->Id)) {
        student->AnswerTime = OleDate::fromDateTime(m_session.Services().clock.now());
        if (m_session.QuestionLimit() != SessionLimits::kNoLimit)
            m_answerSeconds.insert(student->Id, m_session.Elapsed());
    }
    ++m_presses[student->Id];
    // Empty data sets status 1. Otherwise the status is 2 within the question limit and 3 after
    // it.
    if (tags.data.isEmpty())
        student->Status = 1;
    else
        student->Status = m_session.Elapsed() > m_session.QuestionLimit() ? 3 : 2;
    const TQ8ExamQuestion *question = m_session.CurrentQuestion();
    // An answer is stored and counted only when there is a current question and the question has a
    // limit. Otherwise only the student's display changes.
    if (question && m_session.QuestionLimit() != SessionLimits::kNoLimit) {
        record(reading, *student, *question, AnswerSeconds(student->Id));
        m_session.countAnswer(question->Id);
    }
    redraw();
}

void AnswerIntake::ProcessReadingBatch(const TQ8ReadData &reading)
{
    WriteLog(u"OnReadDataEx: "_s + logged(reading.podText) + u' ' + logged(reading.dataText));
    ReadingTags tags;
    tags.data = reading.dataText;
    // Without a "[qno=" tag the whole text is the answer, and a receiver reading takes its
    // question number from TakeReceiverQuestionNumber.
    if (reading.dataText.contains(u"[qno="_s))
        tags = ReadingTags::parse(reading.dataText);
    else if (reading.fromReceiver)
        TakeReceiverQuestionNumber(tags);
    bool refused = RefusedBatch(m_session.Acceptance(), tags.data);
    int pod = -1;
    TQ8CStudentInfo *student = studentOf(reading.podText, pod);
    // In batch mode pod 0 is always the remote, with no roll-call teacher entry.
    if (pod == 0) {
        remoteKey(reading, true);
        return;
    }
    if (!student) {
        notAStudent(reading, pod);
        return;
    }
    student->Responded = true;
    const int count = m_session.Sheet().Questions.Count();
    if (tags.qno) {
        bool ok = false;
        const int qno = tags.qno->toInt(&ok);
        // qno is 1-based on the screen. In group mode, with ScreenFirst 10, qno 2 becomes position
        // 12, which is the second question of the screen.
        if (!ok || qno < 1 || qno > count)
            refused = true;
        else
            student->QuestionPos = qno + (m_session.GroupMode() ? m_session.ScreenFirst() : 0);
    }
    if (student->QuestionPos < 1 || student->QuestionPos > count)
        refused = true;
    const bool collecting = m_session.CollectPaperNo() > 0;
    // While paper numbers are collected, a refused reading is dropped without a redraw, although
    // Responded is already set.
    if (refused && collecting)
        return;
    if (tags.data == u"H"_s) {
        student->Answer.clear();
        stepProgress(*student, -1);
        if (student->Status == 0)
            student->Status = 1;
    } else if (!refused) {
        const TQ8ExamQuestion &question = *m_session.Sheet().Questions.Items(student->QuestionPos - 1);
        TQ8ExamActivity &activity = m_session.Activity();
        const TQ8ExamAnswer *previous = activity.Answers().Find(activity.Id, question.Id, student->Id);
        // Pressing the stored answer again only clears the display. It is not recorded again, not
        // counted, and the position does not advance.
        if (previous && previous->Answer == tags.data) {
            student->Answer.clear(); // a repeated press toggles the display
        } else {
            ++m_presses[student->Id];
            student->Answer = tags.data;
            student->Status = m_session.Elapsed() > m_session.QuestionLimit() ? 3 : 2;
            // Batch answers store 0 seconds.
            record(reading, *student, question, 0);
            m_session.countAnswer(question.Id);
            student->AnswerCount = activity.Answers().AnsweredCount(student->Id);
            if (!collecting)
                stepProgress(*student, 1);
        }
    } else {
        // A refused reading outside collection still advances the student to the next position.
        student->Answer.clear();
        if (student->Status == 0)
            student->Status = 1;
        stepProgress(*student, 1);
    }
    redraw();
}

// Positions wrap within the bounds. For a screen with ScreenFirst 10 and ScreenLast 14, the
// positions are 11..15, so 15 + 1 gives 11 and 11 - 1 gives 15.
void AnswerIntake::stepProgress(TQ8CStudentInfo &student, int step) const
{
    const int count = m_session.Sheet().Questions.Count();
    if (count == 0)
        return;
    // A screen of several questions keeps the pods on its questions.
    const int first = m_session.GroupMode() ? m_session.ScreenFirst() + 1 : 1;
    const int last = m_session.GroupMode() ? m_session.ScreenLast() + 1 : count;
    int position = student.QuestionPos + step;
    if (position < first)
        position = last;
    else if (position > last)
        position = first;
    student.QuestionPos = position;
}

void AnswerIntake::takeRollCallReading(const TQ8ReadData &reading, const QString &data, TQ8CStudentInfo &student)
{
    RollCall &rollCall = m_session.m_rollCall;
    // A terminal's reading without data is its logon or its poll: present, but no key.
    if (!reading.fromReceiver && data.isEmpty())
        rollCall.recordLogon(student);
    else
        rollCall.recordPress(student, data, reading.retryByte, m_session.Services().clock.now().toMSecsSinceEpoch(),
                             reading.fromReceiver);
    redraw();
}

// The stored answer is found or added per activity, question and student, and takes the student's
// current answer. The score is ScoreOfRightAnswer of the question's and the sheet's scores when
// the answer is right, and 0 otherwise.
void AnswerIntake::record(const TQ8ReadData &reading, const TQ8CStudentInfo &student, const TQ8ExamQuestion &question,
                          int seconds)
{
    TQ8ExamActivity &activity = m_session.Activity();
    TQ8ExamAnswer &answer = *activity.Answers().FindOrAdd(activity.Id, question.Id, student.Id);
    WriteLog(u"记录答案: podNo="_s + logged(reading.podText) + u" testId="_s + QString::number(activity.Id) +
             u" qid="_s + QString::number(question.Id) + u" stuId="_s + QString::number(student.Id) + u" data="_s +
             logged(reading.dataText));
    answer.Answer = student.Answer;
    m_secondsLog.record(question.Id, student.Id, seconds);
    answer.IsRight = IsRightAnswer(answer.Answer, question.Answer);
    answer.Score = answer.IsRight ? ScoreOfRightAnswer(question.Score, m_session.Sheet().QuesScore) : 0;
    // Only receiver readings write the memo with the retry byte.
    if (reading.fromReceiver)
        answer.Memo = student.Name + u"[RETRYTIME="_s + QString::number(reading.retryByte) + u']';
    answer.SetModified(true);
}

void AnswerIntake::remoteKey(const TQ8ReadData &reading, bool batch)
{
    if (!reading.fromReceiver) {
        // Pod 0 is the teacher's remote on the receiver; a terminal cannot speak for it.
        WriteLog(u"终端的0号答题器数据已忽略: "_s + logged(reading.dataText));
        return;
    }
    // Data that names no remote key is ignored.
    const std::optional<RemoteKey> key = RemoteKeyOf(reading.dataText);
    if (!key)
        return;
    // In batch mode the menu key goes out through the session's signal instead of the key handler.
    if (batch && *key == RemoteKey::Menu) {
        emit m_session.remoteKey(RemoteKey::Menu);
        return;
    }
    m_keys.OnRemoteKey(*key);
}

void AnswerIntake::receiverStatus(const QString &data)
{
    switch (ReceiverStatusOf(data)) {
    case ReceiverStatus::DuplicateReceiver:
        m_duplicateWarning = kDuplicateReceiverText;
        // The dialog appears at most once per AnswerIntake, since m_duplicateShown is not reset
        // here. The warning text stays in m_duplicateWarning until a cleared status arrives.
        if (!m_duplicateShown) {
            m_duplicateShown = true;
            m_session.Services().dialogs.showMessage(
                u"随堂互动"_s,
                kDuplicateReceiverText + u"\r\n请确保只有一个主接收设备使用本班级频道，然后重新启动答题界面。"_s,
                Dialogs::Icon::Warning);
        }
        break;
    case ReceiverStatus::DuplicateCleared:
        m_duplicateWarning.clear();
        break;
    case ReceiverStatus::None:
        return;
    }
    // Both status changes notify the session; no status returns before this.
    emit m_session.changed();
}

// Nothing is drawn here; the flag tells the session that its students changed.
void AnswerIntake::redraw()
{
    m_session.m_studentsChanged = true;
}
