/*
 * Builds the session test fixture: a receiver device over an in-memory HID backend, a sheet and
 * class made to order, and a SessionController over them with the fixture's services. Tests call
 * makeLesson, then open, then drive the session with press (a raw receiver report), terminal (a
 * terminal reading) and pass (clock ticks). They read the results through student and answerOf.
 * press and terminal process the queued readings before returning, so a test can check the outcome
 * at once.
 */
#include "session_fixture.h"

#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "support/wait.h"

using namespace Qt::Literals::StringLiterals;

// m_folder is declared before m_settings, so the folder exists when its file path is taken.
SessionTest::SessionTest() : m_settings(m_folder.filePath(u"lectern.ini"_s))
{
    auto backend = std::make_unique<FakeHidBackend>();
    // A raw pointer is kept before ownership moves to the receiver, so tests can still feed
    // reports to the backend.
    m_fake = backend.get();
    m_receiver = std::make_unique<TQ8UsbDev>(std::move(backend), m_settings.session);
    m_fake->plug(receiverInfo(kReceiverPath));
}

void SessionTest::makeLesson(const QList<SheetQuestion> &questions, int pods)
{
    m_sheet.Id = 77;
    m_sheet.Title = u"测试卷"_s;
    m_sheet.QuesScore = 10;
    for (const SheetQuestion &q : questions) {
        TQ8ExamQuestion *question = m_sheet.Questions.Add();
        // Counted after Add: the first question gets Id 101 and Qno 1, the second 102 and 2.
        question->Id = 100 + m_sheet.Questions.Count();
        question->Qno = m_sheet.Questions.Count();
        question->QuestionType = q.type;
        question->Answer = q.key;
        question->Score = q.score;
        question->TimeLimit = q.timeLimit;
    }
    m_class.Id = 9;
    m_class.ClassName = u"七年级(3)班"_s;
    m_class.PodChannelNo = 5;
    m_class.PodAdDress = u"$2A6B3C11"_s;
    for (int pod = 1; pod <= pods; ++pod) {
        TQ8CStudentInfo *student = m_class.Students.Add();
        student->Id = kFirstStudentId + pod;
        student->Name = u"学生"_s + QString::number(pod);
        student->PodNo = pod;
    }
}

SessionController &SessionTest::open(RunKind kind, TQ8ExamActivity *continued, bool readOnly)
{
    const SessionServices services {.settings = m_settings,
                                    .clock = m_clock,
                                    .dialogs = m_dialogs,
                                    .activityRunning = m_running,
                                    .results = m_results,
                                    .uploads = m_uploads,
                                    .receiver = m_receiver.get(),
                                    .pairing = m_pairing};
    m_session = std::make_unique<SessionController>(services, m_sheet, m_class, kind, continued, readOnly);
    m_controller = m_session.get();
    m_controller->TimerTick(); // the pending start: the start page
    return *m_controller;
}

void SessionTest::press(int pod, const QString &letters, int question, int retries)
{
    quint8 bits = 0;
    for (const QChar letter : letters)
        bits |= quint8(1 << (letter.unicode() - u'A'));
    // Pod 3 pressing "AC" gives the bytes 00 02 03 00 05 00 00 00, the key bits being 1 << 0 | 1
    // << 2.
    const QByteArray report =
        QByteArray::fromHex("0002") + char(pod) + char(0) + char(bits) + char(question) + char(0) + char(retries);
    // Counting before sending lets the wait end only when this report has been processed; if the
    // wait times out, ASSERT_TRUE fails the test and returns from press.
    const quint64 before = m_controller->ReadingsProcessed();
    m_fake->sendInput(kReceiverPath, 0, report);
    ASSERT_TRUE(waitUntil([&] {
        m_controller->ProcessQueuedReadings();
        return m_controller->ReadingsProcessed() > before;
    }));
}

void SessionTest::terminal(const QString &podText, const QString &data)
{
    m_controller->OnReadData(nullptr, podText, data);
    m_controller->ProcessQueuedReadings();
}

void SessionTest::pass(int seconds)
{
    // One second per tick, so the session sees every second in turn rather than one jump.
    for (int i = 0; i < seconds; ++i) {
        m_clock.advance(1);
        m_controller->TimerTick();
    }
}

TQ8CStudentInfo &SessionTest::student(int pod) const
{
    return *m_controller->Class().Students.FindByPodNo(pod);
}

const TQ8ExamAnswer *SessionTest::answerOf(int pod, int questionId) const
{
    // Looked up under activity 0 and the student Id that makeLesson gave the pod, 500 + pod.
    return m_controller->Activity().Answers().Find(0, questionId, kFirstStudentId + pod);
}
