/*
 * Drives SessionController through the SessionTest fixture. makeLesson builds the lesson, open
 * creates the controller over a fake receiver, pass advances time, and press or terminal deliver
 * pods' readings. The tests check the question setups written to the receiver and how answers are
 * accepted, scored, refused or counted as presence. They also cover test runs, roll calls and
 * several-per-screen runs, the dialogs raised and the results saved. Readings from another thread
 * pass through the ReadingQueue, whose limits are checked on their own.
 */
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "session/reading_queue.h"
#include "session/session_event.h"
#include "session_fixture.h"
#include "support/wait.h"

#include <QCoreApplication>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keys C, ACD and A. The third question gives an explicit score of 0, which a test run replaces
// with the sheet's score.
const QList<SheetQuestion> kThreeQuestions = {
    {QuestionType::Single, u"C"_s},
    {QuestionType::Multiple, u"ACD"_s},
    {QuestionType::TrueFalse, u"A"_s, 0},
};

// Records the messages the session posts to the main window.
class MainWindowStandIn : public QObject
{
public:
    bool event(QEvent *event) override
    {
        // Only SessionEvent messages are recorded, as the message code in hex with its parameter;
        // any other event goes to QObject. Posted events arrive only when the test delivers them.
        if (event->type() != SessionEvent::eventType())
            return QObject::event(event);
        const auto *message = static_cast<SessionEvent *>(event);
        messages << u"%1=%2"_s.arg(message->message(), 0, 16).arg(message->parameter());
        return true;
    }
    QStringList messages;
};

} // namespace

class SessionControllerTest : public SessionTest
{
protected:
    QByteArray lastSetup() const
    {
        // Scans the fake receiver's reports newest first for one whose second byte is 0xB1 and
        // third is 1. The size check keeps at(2) in range, and an empty array comes back when no
        // such report was written.
        const QByteArrayList written = m_fake->written(kReceiverPath);
        for (auto report = written.crbegin(); report != written.crend(); ++report)
            if (report->size() > 2 && quint8(report->at(1)) == 0xB1 && report->at(2) == 1)
                return *report;
        return {};
    }
    int setupCount() const
    {
        // Counts the same reports, so a test can prove that a step wrote none.
        const QByteArrayList written = m_fake->written(kReceiverPath);
        return int(std::count_if(written.cbegin(), written.cend(), [](const QByteArray &r) {
            return r.size() > 2 && quint8(r.at(1)) == 0xB1 && r.at(2) == 1;
        }));
    }
};

TEST_F(SessionControllerTest, DevActiveIdOfATestRunStaysWithin21To255)
{
    // A stored value from 21 to 254 becomes the next one (21 gives 22, 254 gives 255). 255 wraps
    // to 21, and 0, 300 and -4 start at 21.
    const std::pair<int, int> cases[] = {{0, 21}, {21, 22}, {254, 255}, {255, 21}, {300, 21}, {-4, 21}};
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored);
        m_sheet.Questions.Clear();
        m_class.Students.Clear();
        makeLesson(kThreeQuestions);
        m_settings.session.devActiveId = stored;
        SessionController &session = open(RunKind::Test);
        session.Start();
        EXPECT_EQ(session.DevActiveID(), expected);
        // Several questions open, several letters allowed (question 2), three questions.
        EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b101") + char(expected) + QByteArray::fromHex("03030000 00"));
        LocalSettings reread(m_settings.filePath());
        reread.LoadSessionSettings();
        // The new id is written back to the settings file.
        EXPECT_EQ(reread.session.devActiveId, expected);
        // A test run puts each student on question 1.
        for (const TQ8CStudentInfo &student : session.Class().Students)
            EXPECT_EQ(student.QuestionPos, 1);
    }
}

TEST_F(SessionControllerTest, EachQuestionShownIsSetUpOnTheReceiverWithItsChannel)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    // The channel and address come from the class and are saved as the last USB parameters when
    // the session opens. A LocalSettings built on the file holds them only after
    // LoadSessionSettings.
    EXPECT_EQ(m_receiver->Channel, u"5"_s);
    EXPECT_EQ(m_receiver->Address, u"$2A6B3C11"_s);
    EXPECT_EQ(LocalSettings(m_settings.filePath()).session.lastUsbParam1, QString()); // not loaded yet
    LocalSettings reread(m_settings.filePath());
    reread.LoadSessionSettings();
    EXPECT_EQ(reread.session.lastUsbParam1, u"5"_s);
    EXPECT_EQ(reread.session.lastUsbParam2, u"$2A6B3C11"_s);

    session.Start();
    // Start, Next and Previous each write a setup for the question shown. Going back to index 0
    // writes the same report as the first time.
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b1010100000000 00"));
    session.Next();
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b1010201000000 00")) << "question 2 takes several letters";
    session.Previous();
    EXPECT_EQ(session.QuestionIndex(), 0);
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b1010100000000 00"));
}

TEST_F(SessionControllerTest, QuestionNumbersBeyondTheReportAreNotWrapped)
{
    QList<SheetQuestion> many;
    for (int i = 0; i < 300; ++i)
        many.append({QuestionType::Single, u"A"_s});
    makeLesson(many);
    SessionController &session = open();
    session.Start();
    // GoTo takes a 0-based index, so index 254 is question 255, the largest number the report's
    // byte holds.
    session.GoTo(254);
    EXPECT_EQ(quint8(lastSetup().at(3)), 255);
    const int sent = setupCount();
    // Index 255 is question 256. The session moves there but writes no setup.
    session.GoTo(255);
    EXPECT_EQ(session.QuestionIndex(), 255);
    EXPECT_EQ(setupCount(), sent) << "question 256 would reach the pods as question 0";

    // The interactive session is dropped so that a test run can open on the same 300 questions.
    m_session.reset();
    SessionController &test = open(RunKind::Test);
    test.Start();
    EXPECT_EQ(quint8(lastSetup().at(5)), 255) << "the pods are offered the first 255 questions";
}

TEST_F(SessionControllerTest, AnswersInTheFirstSecondAreRefusedButMarkThePodPresent)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    session.Start();
    // press takes the pod, letters, question number and retries. In the first second this press
    // marks pod 1 present and Responded but records nothing.
    press(1, u"C"_s, 0, 3);
    EXPECT_EQ(student(1).Status, 1);
    EXPECT_TRUE(student(1).Responded);
    EXPECT_EQ(answerOf(1, 101), nullptr);
    EXPECT_EQ(student(2).Status, 0);

    pass(1);
    // After one second the same press is recorded as right with score 5, and its retries go into
    // the Memo after the name.
    press(1, u"C"_s, 0, 3);
    press(2, u"B"_s);
    const TQ8ExamAnswer *right = answerOf(1, 101);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->IsRight);
    EXPECT_EQ(right->Score, 5);
    EXPECT_EQ(right->Memo, u"学生1[RETRYTIME=3]"_s);
    EXPECT_EQ(student(1).Status, 2);
    EXPECT_FALSE(answerOf(2, 101)->IsRight);
    EXPECT_EQ(answerOf(2, 101)->Score, 0);
    EXPECT_EQ(session.AnswersReceived(), 2);
    EXPECT_EQ(session.QuestionAnswerCount(101), 2);

    // A second press replaces the answer and counts a re-answer.
    press(2, u"C"_s);
    EXPECT_TRUE(answerOf(2, 101)->IsRight);
    // AnsCount counts re-answers, so the second press makes it 1.
    EXPECT_EQ(answerOf(2, 101)->AnsCount, 1);
}

TEST_F(SessionControllerTest, LateAnswersFollowTheTimeoutAction)
{
    const struct
    {
        int action;
        int questionIndexAfter;
        bool recordedOnFirst;
        int status;
    } cases[] = {
        {0, 0, false, 1}, // refused: present only
        {1, 0, true, 3},  // accepted, late
        {2, 1, false, 2}, // the session moved on: the press answers question 2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        m_sheet.Questions.Clear();
        m_class.Students.Clear();
        makeLesson(kThreeQuestions);
        m_settings.session.timeoutAction = c.action;
        SessionController &session = open();
        session.Start();
        // pass(12) runs past the first question's limit. After that, action 0 only marks presence,
        // action 1 records the press with Status 3, and action 2 has already moved to question 2.
        pass(12);
        EXPECT_EQ(session.QuestionIndex(), c.questionIndexAfter);
        if (c.action == 2)
            pass(1);
        press(1, u"C"_s);
        EXPECT_EQ(answerOf(1, 101) != nullptr, c.recordedOnFirst);
        EXPECT_EQ(student(1).Status, c.status);
        if (c.action == 2) {
            EXPECT_NE(answerOf(1, 102), nullptr);
        }
    }
}

TEST_F(SessionControllerTest, TimeoutAction2StopsAfterTheLastQuestion)
{
    makeLesson({{QuestionType::Single, u"A"_s}, {QuestionType::TrueFalse, u"B"_s}});
    m_settings.session.timeoutAction = 2;
    MainWindowStandIn mainWindow;
    SessionController &session = open();
    session.Services().mainWindow = &mainWindow;
    session.Start();
    EXPECT_TRUE(m_running.isSet());
    // With action 2 each expired limit moves on: 11 seconds reach question 2, and 11 more stop the
    // session after the last question.
    pass(11);
    EXPECT_EQ(session.QuestionIndex(), 1);
    EXPECT_EQ(session.State(), RunState::Running);
    pass(11);
    EXPECT_EQ(session.State(), RunState::Stopped);
    EXPECT_EQ(session.View(), SessionView::StartPage);
    EXPECT_TRUE(session.StartPageText().endsWith(u"\r\n课堂互动已完成并停止"_s));
    EXPECT_FALSE(m_running.isSet());
    EXPECT_TRUE(m_dialogs.asked.isEmpty()) << "the time-out stops without asking";
    // Delivering the posted events gives two message codes, each sent with 1 at Start and 0 at the
    // stop.
    QCoreApplication::sendPostedEvents(&mainWindow);
    EXPECT_EQ(mainWindow.messages, (QStringList {u"682=1"_s, u"683=1"_s, u"682=0"_s, u"683=0"_s}));
}

TEST_F(SessionControllerTest, AQuestionWithoutLimitPausesAndPauseResumes)
{
    // An oral question with no key has no time limit, and the session pauses on it.
    makeLesson({{QuestionType::Single, u"A"_s}, {QuestionType::Oral, {}}});
    SessionController &session = open();
    session.Start();
    session.Next();
    EXPECT_EQ(session.QuestionLimit(), SessionLimits::kNoLimit);
    EXPECT_EQ(session.State(), RunState::Paused);
    // While paused, a press records nothing.
    press(1, QString());
    EXPECT_EQ(answerOf(1, 102), nullptr);
    // Pause toggles, so calling it while paused resumes.
    session.Pause();
    EXPECT_EQ(session.State(), RunState::Running);
    press(1, QString());
    EXPECT_EQ(student(1).Answer, u"Ok"_s) << "a press without letters on an open question";
    EXPECT_EQ(answerOf(1, 102), nullptr) << "answers without a time limit are not scored";
}

TEST_F(SessionControllerTest, StartingAgainAfterAnswersAsksFirst)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    session.Start();
    pass(2);
    press(1, u"C"_s);
    // Stop asks for confirmation and saves the results.
    ASSERT_TRUE(session.Stop());
    EXPECT_EQ(m_dialogs.asked, QStringList {u"确定要停止互动答题吗？"_s});
    EXPECT_GE(m_results.saves, 1) << "a stop saves the results";
    // With answers recorded, starting again asks first; declining leaves the session stopped.
    m_dialogs.confirmAnswer = false;
    session.Start();
    EXPECT_EQ(m_dialogs.asked.last(), u"确定要再次开始互动答题吗？"_s);
    EXPECT_EQ(session.State(), RunState::Stopped);
}

TEST_F(SessionControllerTest, AStopOnTheIdleStartPageClosesTheWindow)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    int closing = 0;
    QObject::connect(&session, &SessionController::closeRequested, [&] { ++closing; });
    // Nothing has started, so Stop asks nothing and emits closeRequested once.
    EXPECT_TRUE(session.Stop());
    EXPECT_EQ(closing, 1);
    EXPECT_TRUE(m_dialogs.asked.isEmpty());
}

TEST_F(SessionControllerTest, AFinishedActivityIsReadOnly)
{
    makeLesson(kThreeQuestions);
    TQ8ExamActivity *done = m_sheet.Activities.Add();
    done->ExamClass().Assign(&m_class, true);
    done->ExamStatus = 1;
    TQ8ExamAnswer *answer = done->Answers().Add();
    answer->QuestionId = 101;
    // kFirstStudentId + 1 is student(1), whose stored answer the read-only session shows.
    answer->StudentId = kFirstStudentId + 1;
    answer->Answer = u"C"_s;
    SessionController &session = open(RunKind::Interactive, done);
    EXPECT_TRUE(session.ReadOnly());
    EXPECT_EQ(session.View(), SessionView::Question) << "opened on its first question";
    EXPECT_TRUE(session.AnswerShown());
    EXPECT_EQ(student(1).Answer, u"C"_s);
    // Start shows a message instead of running, and the later close neither asks nor saves.
    session.Start();
    EXPECT_EQ(m_dialogs.shown, QStringList {u"当前活动为只读模式，不能进行答题活动。"_s});
    EXPECT_TRUE(session.RequestClose());
    EXPECT_TRUE(m_dialogs.asked.isEmpty());
    EXPECT_EQ(m_results.saves, 0);
}

TEST_F(SessionControllerTest, ClosingFinishesAnActivityWithEnoughAnswers)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    session.Start();
    pass(2);
    for (int pod = 1; pod <= 5; ++pod)
        press(pod, u"C"_s);
    ASSERT_TRUE(session.Stop());
    // The save counter is reset so the check below counts only the save made by closing.
    m_results.saves = 0;
    // Closing after all five pods answered asks first, marks the activity finished with ExamStatus
    // 1, saves, and removes the session's reading handler from the receiver.
    EXPECT_TRUE(session.RequestClose());
    EXPECT_EQ(m_dialogs.asked.last(), u"确定要结束本次答题活动回到主界面吗？"_s);
    EXPECT_EQ(session.Activity().ExamStatus, 1);
    EXPECT_GE(m_results.saves, 1);
    EXPECT_FALSE(m_receiver->installed(&TQ8DevIntf::OnReadData)) << "the receiver is handed back";
}

TEST_F(SessionControllerTest, AFailedSaveAtCloseKeepsTheWindow)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    session.Start();
    pass(2);
    press(1, u"C"_s);
    ASSERT_TRUE(session.Stop());
    // A failing save shows its message and RequestClose returns false, so the window stays.
    m_results.failure = u"磁盘已满"_s;
    EXPECT_FALSE(session.RequestClose());
    EXPECT_EQ(m_dialogs.shown.last(), u"磁盘已满"_s);
}

TEST_F(SessionControllerTest, NetworkReadingsNameTheStudentByPodOrById)
{
    makeLesson(kThreeQuestions);
    TQ8CStudentInfo *tablet = m_class.Students.Add();
    tablet->Id = 9001;
    tablet->Name = u"平板学生"_s;
    SessionController &session = open();
    session.Start();
    pass(2);
    // The reading names the student by id:9001 and tags the question id and number. It is recorded
    // as right, with no retries in the Memo.
    terminal(u"id:9001"_s, u"[qid=101][qno=1]C"_s);
    const TQ8ExamAnswer *answer = session.Activity().Answers().Find(0, 101, 9001);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->IsRight);
    EXPECT_TRUE(answer->Memo.isEmpty()) << "no retry count from the network";

    terminal(u"2"_s, u"[qid=102][qno=2]A"_s); // another question: present, nothing recorded
    EXPECT_TRUE(student(2).Responded);
    EXPECT_EQ(student(2).Status, 1);
    EXPECT_EQ(answerOf(2, 101), nullptr);
    EXPECT_EQ(answerOf(2, 102), nullptr);

    const int before = session.Activity().Answers().Count();
    // Unknown ids and pods, malformed names, a negative and 0 are all ignored. A 0 from the
    // network does not act as the teacher's remote, so the question does not move.
    for (const QString &pod : {u"id:777"_s, u"99"_s, u"id:"_s, u"x"_s, u"-3"_s, u"0"_s})
        terminal(pod, u"C"_s);
    EXPECT_EQ(session.Activity().Answers().Count(), before) << "nobody else gets these answers";
    EXPECT_EQ(session.QuestionIndex(), 0) << "pod 0 from the network is no remote";
}

TEST_F(SessionControllerTest, TheTeacherRemoteDrivesTheSession)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    QList<RemoteKey> windowKeys;
    QObject::connect(&session, &SessionController::remoteKey, [&](RemoteKey key) { windowKeys << key; });
    session.Start();
    // Pod 0 on the receiver is the teacher's remote. D goes forward and B goes back. A and G reach
    // the window as Up and Enter. H stops after the usual confirmation.
    press(0, u"D"_s);
    EXPECT_EQ(session.QuestionIndex(), 1);
    press(0, u"B"_s);
    EXPECT_EQ(session.QuestionIndex(), 0);
    press(0, u"A"_s);
    press(0, u"G"_s);
    EXPECT_EQ(windowKeys, (QList<RemoteKey> {RemoteKey::Up, RemoteKey::Enter}));
    press(0, u"H"_s);
    EXPECT_EQ(m_dialogs.asked, QStringList {u"确定要停止互动答题吗？"_s});
    EXPECT_EQ(session.State(), RunState::Stopped);
}

TEST_F(SessionControllerTest, ADuplicateReceiverIsReportedOnceAndClearedByItsReply)
{
    makeLesson(kThreeQuestions);
    SessionController &session = open();
    // Input enters through the fake device and is handled asynchronously, so each reply waits
    // until the processed count rises.
    const auto reply = [&](const char *hex) {
        const quint64 before = session.ReadingsProcessed();
        m_fake->sendInput(kReceiverPath, 0, QByteArray::fromHex(hex));
        ASSERT_TRUE(waitUntil([&] { return session.ReadingsProcessed() > before; }));
    };
    // The same reply twice sets the duplicate-receiver warning and shows one dialog.
    reply("b1b2ff0000000000");
    reply("b1b2ff0000000000");
    EXPECT_EQ(session.DuplicateReceiverWarning(), AnswerIntake::kDuplicateReceiverText);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(
        m_dialogs.shown.first().endsWith(u"\r\n请确保只有一个主接收设备使用本班级频道，然后重新启动答题界面。"_s));
    // A different reply clears the warning. A later repeat of the first reply raises no second
    // dialog.
    reply("b1b2a10000000000");
    EXPECT_TRUE(session.DuplicateReceiverWarning().isEmpty());
    reply("b1b2ff0000000000");
    EXPECT_EQ(m_dialogs.shown.size(), 1) << "once per window";
}

TEST_F(SessionControllerTest, PodsStepThroughTheTestOverview)
{
    makeLesson(kThreeQuestions, 3);
    SessionController &session = open(RunKind::Test);
    session.Start();
    // A test run opens on the overview rather than a question.
    ASSERT_EQ(session.View(), SessionView::TestOverview);

    // Pod 1 answers without question numbers: each press is the next question.
    press(1, u"C"_s);
    EXPECT_EQ(student(1).QuestionPos, 2);
    press(1, u"ACD"_s);
    EXPECT_EQ(student(1).QuestionPos, 3);
    press(1, u"B"_s);
    EXPECT_EQ(student(1).QuestionPos, 1) << "past the last question the pod starts again";
    EXPECT_TRUE(answerOf(1, 101)->IsRight);
    EXPECT_TRUE(answerOf(1, 102)->IsRight);
    // B against key A is wrong and scores 0. The later A re-answers it and takes the sheet's 10 in
    // place of the question's 0.
    EXPECT_FALSE(answerOf(1, 103)->IsRight);
    EXPECT_EQ(answerOf(1, 103)->Score, 0);
    EXPECT_EQ(student(1).AnswerCount, 3);

    // H steps back, below the first question to the last.
    press(1, u"H"_s);
    EXPECT_EQ(student(1).QuestionPos, 3);
    press(1, u"A"_s);
    EXPECT_TRUE(answerOf(1, 103)->IsRight);
    EXPECT_EQ(answerOf(1, 103)->Score, 10) << "a question without score takes the sheet's";

    // The receiver's numbered press, twice: recorded once, shown the first time only.
    press(2, u"AC"_s, 2);
    EXPECT_EQ(student(2).QuestionPos, 3);
    EXPECT_EQ(student(2).Answer, u"AC"_s);
    press(2, u"AC"_s, 2);
    // The repeat shows an empty answer, and AnsCount stays 0. Question 102 counts two pods, 1 and
    // 2.
    EXPECT_EQ(student(2).Answer, QString());
    EXPECT_EQ(answerOf(2, 102)->AnsCount, 0);
    EXPECT_EQ(session.QuestionAnswerCount(102), 2);

    // A number outside the sheet is refused; the pod moves on.
    press(3, u"A"_s, 4);
    EXPECT_EQ(answerOf(3, 101), nullptr);
    // Status 1 marks the pod present even though the number 4 is refused.
    EXPECT_EQ(student(3).Status, 1);
}

TEST_F(SessionControllerTest, ReadingsFromAnotherThreadArriveInOrderAndComplete)
{
    makeLesson({{QuestionType::Single, u"A"_s}}, 40);
    SessionController &session = open();
    session.Start();
    pass(2);
    // 30 rounds of 40 pods, 1200 readings, fed from a plain thread straight into OnReadData.
    constexpr int kRounds = 30;
    std::thread device([&] {
        for (int round = 0; round < kRounds; ++round)
            for (int pod = 1; pod <= 40; ++pod)
                session.OnReadData(nullptr, QString::number(pod), round % 2 ? u"B"_s : u"A"_s);
    });
    device.join();
    // The readings are handled apart from the feeding thread, so the test waits until all 1200 are
    // processed.
    ASSERT_TRUE(waitUntil([&] { return session.ReadingsProcessed() == quint64(kRounds * 40); }));
    for (int pod = 1; pod <= 40; ++pod) {
        // Round 29 is odd, so each pod's last reading is B. The 29 readings after its first count
        // as re-answers.
        EXPECT_EQ(answerOf(pod, 101)->Answer, u"B"_s) << "the last of each pod's readings counts";
        EXPECT_EQ(answerOf(pod, 101)->AnsCount, kRounds - 1);
    }
    EXPECT_EQ(session.ReadingsDropped(), 0u);
}

TEST(ReadingQueue, CapsWhatOneReadingAndTheQueueMayHold)
{
    ReadingQueue queue;
    // A text one character over kMaxTextChars is refused and counted as dropped.
    EXPECT_FALSE(queue.push({.podText = u"1"_s, .dataText = QString(ReadingQueue::kMaxTextChars + 1, u'A')}));
    for (std::size_t i = 0; i < ReadingQueue::kMaxItems; ++i)
        ASSERT_TRUE(queue.push({.podText = u"1"_s, .dataText = u"A"_s}));
    // A full queue refuses the next reading, which makes two drops in all.
    EXPECT_FALSE(queue.push({.podText = u"2"_s, .dataText = u"A"_s}));
    EXPECT_EQ(queue.dropped(), 2u);
    EXPECT_EQ(queue.take(3).size(), 3u);
    // After close the queue reports size 0 despite the items left in it, and it refuses further
    // pushes.
    queue.close();
    EXPECT_FALSE(queue.push({.podText = u"2"_s, .dataText = u"A"_s}));
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(SessionControllerTest, RollCallTestsThePodsKeypadsAndCountsTabletsOnline)
{
    makeLesson(kThreeQuestions, 4);
    // PodNo 0 marks the fourth student as a tablet, reached through its id.
    m_class.Students.Items(3)->PodNo = 0; // a tablet
    SessionController &session = open();
    session.EnterRollCall();
    ASSERT_EQ(session.View(), SessionView::RollCall);
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b1010101000000 00")) << "every key of every pod is reported";
    EXPECT_EQ(session.StatusLine(), u"连线人数: 0/4人"_s);

    for (const QString &keys : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s, u""_s, u"H"_s})
        press(1, keys, 0, 2);
    press(2, u"AB"_s, 0, 0);
    const QString tablet = u"id:%1"_s.arg(kFirstStudentId + 4);
    // The tablet's logon is an empty reading naming its id.
    terminal(tablet, {}); // its logon
    const TQ8CStudentInfoList &students = session.Class().Students;
    EXPECT_EQ(students.Items(0)->TestResult, 9) << "every key, but two retries a press";
    EXPECT_EQ(students.Items(0)->Answer, u"Re"_s);
    EXPECT_EQ(students.Items(1)->TestResult, 2);
    EXPECT_EQ(students.Items(1)->Status, 2);
    EXPECT_EQ(students.Items(3)->Status, 1) << "a logon is a sign of life, not a press";
    EXPECT_EQ(students.Items(3)->TestKeyCount, 0);
    // Pods 1 and 2 pressed and the tablet logged on, giving 3 of 4.
    EXPECT_EQ(session.StatusLine(), u"连线人数: 3/4人"_s);
    EXPECT_EQ(session.Activity().Answers().Count(), 0) << "roll call records no answers";

    session.Start();
    EXPECT_EQ(session.State(), RunState::Stopped) << "nothing starts during roll call";
    // H from the teacher's remote ends the roll call without the confirmation that stopping a
    // running activity asks for.
    press(0, u"H"_s); // the teacher's remote stops the roll call
    EXPECT_EQ(session.View(), SessionView::StartPage);
    EXPECT_TRUE(m_dialogs.asked.isEmpty());

    session.Start();
    // Once an activity runs, EnterRollCall leaves the view on the question.
    session.EnterRollCall();
    EXPECT_EQ(session.View(), SessionView::Question) << "no roll call while an activity runs";
}

TEST_F(SessionControllerTest, ALateAnswerShowsLateAgainWhenItsQuestionComesBack)
{
    makeLesson(kThreeQuestions);
    m_settings.session.timeoutAction = 1;
    SessionController &session = open();
    session.Start();
    pass(1);
    press(1, u"C"_s);
    // pass(1) then pass(10) runs past the first question's limit, so pod 2's press is late and is
    // kept with Status 3.
    pass(10);
    press(2, u"C"_s);
    ASSERT_EQ(student(2).Status, 3);
    session.Next();
    // On another question nothing of the late answer is shown.
    EXPECT_EQ(student(2).Status, 1);
    EXPECT_EQ(student(2).Answer, QString());
    ASSERT_TRUE(session.Stop());
    // Back on question 1, each pod's state is rebuilt from its stored answer.
    session.Start(); // on the first question again
    ASSERT_EQ(session.QuestionIndex(), 0);
    EXPECT_EQ(student(1).Status, 2);
    EXPECT_EQ(student(2).Status, 3) << "the seconds of the answer outlast the question";
    EXPECT_EQ(student(2).Answer, u"C"_s);
}

TEST_F(SessionControllerTest, ShowingTheAnswerClosesTheQuestionAfterAsking)
{
    makeLesson({{QuestionType::Single, u"C"_s}, {QuestionType::Subjective, u""_s}});
    m_settings.session.timeoutAction = 2;
    SessionController &session = open();
    session.Start();
    pass(2);
    // Declining the confirmation leaves the answer hidden.
    m_dialogs.confirmAnswer = false;
    session.ToggleAnswer();
    EXPECT_EQ(m_dialogs.asked, QStringList {u"显示答案后当前题目将不再接受学生提交答案。确定要显示答案吗？"_s});
    EXPECT_FALSE(session.AnswerShown());

    m_dialogs.confirmAnswer = true;
    session.ToggleAnswer();
    EXPECT_TRUE(session.AnswerShown());
    EXPECT_TRUE(session.ResultsShown());
    // Showing the answer sets the elapsed time to the limit, and the time then stands. Even with
    // timeout action 2, thirty seconds do not move on, and presses are refused.
    EXPECT_EQ(session.Elapsed(), session.QuestionLimit());
    pass(30);
    EXPECT_EQ(session.QuestionIndex(), 0) << "time stands while the answer is shown";
    press(1, u"C"_s);
    EXPECT_EQ(answerOf(1, 101), nullptr);

    // Hiding the answer hides the results too, while ToggleResults shows the results alone.
    session.ToggleAnswer();
    EXPECT_FALSE(session.AnswerShown());
    EXPECT_FALSE(session.ResultsShown());
    session.ToggleResults();
    EXPECT_TRUE(session.ResultsShown());
    EXPECT_FALSE(session.AnswerShown());

    session.Next();
    session.ToggleAnswer();
    EXPECT_FALSE(session.AnswerShown()) << "an essay question has no key to show";
}

TEST_F(SessionControllerTest, TheStatusLineTellsThePositionAndTheErrorRateOrder)
{
    makeLesson(kThreeQuestions, 2);
    SessionController &session = open();
    // Before Start no question is current, which shows as ?.
    EXPECT_EQ(session.StatusLine(), u"目前第?题 共有3题"_s);
    session.Start();
    EXPECT_EQ(session.StatusLine(), u"目前第1题 共有3题"_s);
    session.Next();
    EXPECT_EQ(session.StatusLine(), u"目前第2题[多选] 共有3题"_s);
    pass(1);
    // Both pods miss question 2 (AC and AD against ACD), and pod 1 gets question 3 right.
    press(1, u"AC"_s);
    press(2, u"AD"_s);
    session.Next();
    pass(1);
    press(1, u"A"_s);
    ASSERT_TRUE(session.Stop());

    // Question 2 was answered wrong by all, question 3 right: 2 comes first.
    session.Next();
    EXPECT_EQ(m_dialogs.asked.last(), u"是否先讲解错误率较高的题目？"_s);
    session.GoTo(0);
    EXPECT_EQ(session.StatusLine(), u"目前第1(2)题[多选] 错误率100% 共有3题"_s);
}

TEST_F(SessionControllerTest, SeveralQuestionsPerScreenKeepThePodsOnTheScreen)
{
    makeLesson({{QuestionType::Single, u"A"_s},
                {QuestionType::Multiple, u"BC"_s},
                {QuestionType::Single, u"C"_s},
                {QuestionType::Single, u"D"_s},
                {QuestionType::Single, u"A"_s, 5, 0}},
               2);
    // The fifth question has no time of its own (0) and takes the sheet's 15 seconds.
    m_sheet.DefTimeLimit = 15;
    SessionController &session = open();
    m_dialogs.textAnswers = {u"3"_s};
    // The typed 3 becomes the number per screen. It switches the run to MultiPerScreen and is
    // stored on the sheet.
    session.ChooseQuestionsPerScreen();
    EXPECT_EQ(m_dialogs.asked.last(), u"一屏多题|请输入每屏显示的题目数目：|1"_s);
    ASSERT_TRUE(session.GroupMode());
    EXPECT_EQ(session.Kind(), RunKind::MultiPerScreen);
    EXPECT_EQ(m_sheet.QuesPerScreen, 3);

    session.Start();
    EXPECT_EQ(session.StatusLine(), u"目前第1-3题[多选] 共有5题"_s);
    // A screen's limit is the sum of its questions' limits: three questions of 10 seconds give 30.
    EXPECT_EQ(session.QuestionLimit(), 30);
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b10115030300 0000")) << "activity 21, several letters, 3 open";
    pass(1);
    // Each press answers the pod's next question of the screen; past its last, its first.
    for (const QString &letters : {u"A"_s, u"BC"_s, u"B"_s, u"D"_s})
        press(1, letters);
    EXPECT_EQ(answerOf(1, 101)->Answer, u"D"_s) << "the fourth press is on the first question again";
    EXPECT_TRUE(answerOf(1, 102)->IsRight);
    EXPECT_FALSE(answerOf(1, 103)->IsRight);
    EXPECT_EQ(student(1).QuestionPos, 2);
    press(2, u"H"_s);
    EXPECT_EQ(student(2).QuestionPos, 3) << "a step back from the first stays on the screen";
    // qno counts from the screen's first question, so qno 2 is question 102 here, and qno 1 is
    // question 104 on the next screen.
    terminal(u"2"_s, u"[qno=2]C"_s);
    EXPECT_EQ(answerOf(2, 102)->Answer, u"C"_s) << "numbered on the screen";

    session.Next();
    EXPECT_EQ(session.StatusLine(), u"目前第4-5题 共有5题"_s);
    EXPECT_EQ(session.QuestionLimit(), 10 + 15) << "the sheet's time for the question without its own";
    EXPECT_EQ(lastSetup(), QByteArray::fromHex("00b10116030200 0000"));
    // Moving to the next screen puts each pod on that screen's first question, 4.
    EXPECT_EQ(student(1).QuestionPos, 4);
    pass(1);
    terminal(u"2"_s, u"[qno=1]D"_s);
    EXPECT_TRUE(answerOf(2, 104)->IsRight);
    session.Previous();
    // Previous returns to the first screen, indices 0 to 2.
    EXPECT_EQ(session.ScreenFirst(), 0);
    EXPECT_EQ(session.ScreenLast(), 2);
}

TEST_F(SessionControllerTest, TheNumberOfQuestionsPerScreenIsAskedWithItsLimits)
{
    // Each case types a value and answers the confirmation raised for large values. A number is
    // taken, and text or a cancel keeps 2. 12 asks first and is taken only when confirmed. 0 gives
    // one per screen, which ends group mode.
    const struct
    {
        std::optional<QString> typed;
        bool confirmMany;
        int perScreen; // after
        QStringList asked;
    } cases[] = {
        {u"4"_s, true, 4, {}},
        {u"abc"_s, true, 2, {}},
        {std::nullopt, true, 2, {}},
        {u"12"_s, false, 2, {u"你输入的题目数目太大，在屏幕上可能显示不下，仍然要继续吗？"_s}},
        {u"12"_s, true, 12, {u"你输入的题目数目太大，在屏幕上可能显示不下，仍然要继续吗？"_s}},
        {u"0"_s, true, 1, {}},
    };
    makeLesson(kThreeQuestions);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.value_or(u"(cancel)"_s).toStdString());
        m_sheet.QuesPerScreen = 2;
        SessionController &session = open();
        ASSERT_TRUE(session.GroupMode()) << "a sheet of two per screen runs that way";
        // asked is cleared so that mid(1) skips the prompt and keeps only the confirmation, if
        // there is one.
        m_dialogs.asked.clear();
        m_dialogs.textAnswers = {c.typed};
        m_dialogs.confirmAnswer = c.confirmMany;
        session.ChooseQuestionsPerScreen();
        EXPECT_EQ(m_dialogs.asked.mid(1), c.asked);
        // 0 may be stored as 0 or as 1, and max makes both read as one per screen.
        EXPECT_EQ(std::max(m_sheet.QuesPerScreen, 1), c.perScreen);
        EXPECT_EQ(session.GroupMode(), c.perScreen > 1);
    }
    m_sheet.QuesPerScreen = 3;
    SessionController &test = open(RunKind::Test);
    // A test run is never in group mode, whether three per screen come from the sheet or are
    // typed.
    EXPECT_FALSE(test.GroupMode()) << "a test shows every question anyway";
    m_dialogs.textAnswers = {u"3"_s};
    test.ChooseQuestionsPerScreen();
    EXPECT_FALSE(test.GroupMode());
}
