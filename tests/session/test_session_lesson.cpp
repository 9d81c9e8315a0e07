// A whole lesson: the demo class's 40 pods through the receiver in memory and 35 tablets
// over real loopback sockets, answering a sheet of three questions in the session window,
// whose counts and chart follow them, its results saved to the teacher's data file and
// read back.
#include "core/local_settings.h"
#include "devices/terminal/udp_dev.h"
#include "model/course_plan.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/q8c_run_window.h"
#include "session_fixture.h"
#include "support/free_service_ports.h"
#include "support/wait.h"
#include "terminal_fleet.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"
#include "window_labels.h"

#include <QAction>
#include <QCoreApplication>

#include <QTcpServer>
#include <QUdpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo class already holds these 40 pods. Together with the 35 tablets added below, that gives
// the 75 students that every "/75" count on screen expects.
constexpr int kPods = 40;
constexpr int kTablets = 35;
// Tablet n gets id kFirstTabletId + n, so the ids run from 300002 to 300036.
constexpr int kFirstTabletId = 300001;
constexpr int kSheetId = 2;


// Pads to two digits: 1 gives "T01" and 35 gives "T35". The same strings become each tablet's
// StudentNo, its UserName and the fleet's student list, so each fleet logon matches one student.
QString tabletNo(int n)
{
    return u"T%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

// What one student's stored answer to a question must be; an empty answer: none stored.
struct Expected
{
    QString answer;
    bool right = false;
    double score = 0;
    int status = 0; // on screen at the last question
};

} // namespace

class SessionLessonTest : public SessionTest
{
protected:
    // Builds the demo teacher's data in the temporary folder and adds the 35 tablet students to
    // the demo class. It then gives the sheet three questions and readies a fleet of simulated
    // tablets on a free local port.
    SessionLessonTest()
    {
        m_teacher.userId = 1001;
        m_teacher.orgId = 100;
        DemoUserData::Fill(m_user);
        m_user.SetFileAccess({.programFolder = m_folder.path()}, DemoUserData::kPassword, true);

        for (int n = 1; n <= kTablets; ++n) {
            TQ8CStudentInfo *tablet = demoClass().Students.Add();
            tablet->Id = kFirstTabletId + n;
            tablet->Name = u"平板"_s + QString::number(n);
            tablet->StudentNo = tabletNo(n);
            tablet->UserName = tablet->StudentNo;
        }
        m_lessonSheet = m_user.Sheets().Add();
        m_lessonSheet->Id = kSheetId;
        m_lessonSheet->Title = u"课堂练习"_s;
        const SheetQuestion questions[] = {
            {QuestionType::Single, u"C"_s}, {QuestionType::Multiple, u"ACD"_s}, {QuestionType::TrueFalse, u"A"_s, 0}};
        for (const SheetQuestion &q : questions) {
            TQ8ExamQuestion *question = m_lessonSheet->Questions.Add();
            // Count() already includes the question just added. The first question therefore gets
            // id 201 and Qno 1, and the third gets id 203 and Qno 3. The expectations below rely
            // on these ids.
            question->Id = 200 + m_lessonSheet->Questions.Count();
            question->Qno = m_lessonSheet->Questions.Count();
            question->ExamSheetId = kSheetId;
            question->QuestionType = q.type;
            question->Answer = q.key;
            question->Score = q.score;
            question->TimeLimit = q.timeLimit;
        }

        SessionSettings &s = m_settings.session;
        // Millisecond delays and a single repeat keep each command round trip short enough for the
        // test's waits.
        s.udpCmdDelayMs = 1;
        s.udpRepeatTimes = 1;
        s.udpRepeatDelayMs = 1;
        s.udpPkgDelayMs = 0;
        s.udpBroadcastAddress = u"127.0.0.2"_s; // the tablets answer when the test says so
        s.enableTcpServer = false;
        // The session's channel and the fleet both use this one port, so the commands and replies
        // reach each other.
        m_port = freeServicePorts();
        m_network.Channel = QString::number(m_port);

        FleetOptions options;
        options.port = m_port;
        options.broadcastAddress = QHostAddress(u"127.0.0.3"_s);
        options.classId = QString::number(DemoUserData::kClassId);
        options.teacherId = u"1001"_s;
        // Every tablet replies "C". That is why the tablets are right on question 1 (key C) and
        // wrong on question 2 (key ACD).
        options.answer = u"C"_s;
        options.answers = 1000;
        for (int n = 1; n <= kTablets; ++n)
            options.students << tabletNo(n);
        m_fleet = std::make_unique<TerminalFleet>(options);
    }

    // The session window of the demo class (and its tablets) with the lesson's sheet.
    SessionController &openLesson(RunKind kind)
    {
        const SessionServices services {.settings = m_settings,
                                        .clock = m_clock,
                                        .dialogs = m_dialogs,
                                        .activityRunning = m_running,
                                        .results = m_dataFile,
                                        .receiver = m_receiver.get(),
                                        .network = &m_network};
        // The controller is created by the test, but the window takes ownership of it at the next
        // step.
        m_session = std::make_unique<SessionController>(services, *m_lessonSheet, demoClass(), kind);
        // A raw pointer is kept because m_session is empty once it has been moved into the window.
        m_controller = m_session.get();
        m_controller->TimerTick();
        m_window = std::make_unique<TfrmQ8CRun>(std::move(m_session));
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(1024, 768);
        m_window->show();
        // The fleet starts only after the window is up. The wait then requires all 35 logons and a
        // quiet fleet.
        m_fleet->Start();
        EXPECT_TRUE(waitUntil([&] { return m_fleet->LoggedOn() == kTablets && m_fleet->Idle(); }));
        // Processing the queued logons is what marks the tablets' students Responded before the
        // test looks at them.
        m_controller->ProcessQueuedReadings();
        return *m_controller;
    }

    // What the window shows once it has drawn the latest readings.
    QString shown(const char *label) const
    {
        // Pending events run first, so the label reflects readings that were just processed.
        QCoreApplication::processEvents();
        return shownLabel(*m_window, label);
    }

    TQ8C_Class &demoClass() const { return m_user.CoursePlans().Items(0)->TeachClass(); }

    // The teacher's data file as it is now.
    std::unique_ptr<TQ8User> reread() const
    {
        // A fresh user object is loaded from disk with the same login and password. The checks
        // therefore see what was written, not the in-memory m_user.
        auto user = std::make_unique<TQ8User>(&m_teacher);
        user->UserName = DemoUserData::kLogin;
        user->SetFileAccess({.programFolder = m_folder.path()}, DemoUserData::kPassword, true);
        EXPECT_TRUE(user->LoadFromFile(m_folder.path()));
        return user;
    }

    static const TQ8ExamActivity *lessonActivity(const TQ8User &user)
    {
        // This matches only a sheet with exactly one activity. Either no saved activity or a
        // second one yields null and fails the test.
        for (const TQ8ExamSheet &sheet : user.Sheets())
            if (sheet.Id == kSheetId && sheet.Activities.Count() == 1)
                return sheet.Activities.Items(0);
        return nullptr;
    }

    ~SessionLessonTest() override
    {
        // The tablets stop before the window, and with it the controller it owns, is destroyed.
        // The network is closed last.
        m_fleet.reset();
        m_window.reset();
        m_network.Close({});
    }

    // Every pod presses, each with its own letters and retry count.
    void podsPress(int first, int last, const QString &letters)
    {
        const quint64 before = m_controller->ReadingsProcessed();
        for (int pod = first; pod <= last; ++pod) {
            // Each report carries the pod number, the letter bits and pod % 4 as the retry count.
            // For example, pod 6 pressing "ACD" sends bits 13 and retry 2. char(pod) holds any pod
            // up to 40.
            const QByteArray report = QByteArray::fromHex("0002") + char(pod) + char(0) + char(bitsOf(letters)) +
                                      char(0) + char(0) + char(pod % 4);
            m_fake->sendInput(kReceiverPath, 0, report);
        }
        // The wait ends once the processed-readings counter has grown by the number of pods sent,
        // for example by 40 for pods 1 to 40.
        ASSERT_TRUE(waitUntil([&] {
            m_controller->ProcessQueuedReadings();
            return m_controller->ReadingsProcessed() >= before + quint64(last - first + 1);
        }));
    }

    // Every tablet answers the question; returns once each has its reply.
    void tabletsAnswer(const QString &qid, const QString &qno)
    {
        // The fleet is told which question id and number to answer. An empty number leaves the
        // question unnamed.
        m_fleet->AnswerNow(qid, qno);
        ASSERT_TRUE(waitUntil([&] { return m_fleet->Idle(); }));
        m_controller->ProcessQueuedReadings();
    }

    // "A" sets bit 0, "B" bit 1 and so on, so "ACD" gives 1|4|8 = 13. Only A to H fit in the byte.
    static quint8 bitsOf(const QString &letters)
    {
        quint8 bits = 0;
        for (const QChar letter : letters)
            bits |= quint8(1 << (letter.unicode() - u'A'));
        return bits;
    }

    // Index 0 gives "201", the id set in the constructor.
    QString qid(int index) const { return QString::number(m_lessonSheet->Questions.Items(index)->Id); }

    SignedInTeacher m_teacher;
    TQ8User m_user {&m_teacher};
    // Results are written to m_user's data file in the test folder. That is what reread() later
    // loads.
    DataFileResults m_dataFile {m_user, m_folder.path()};
    TQ8UdpDev m_network {m_settings.session, m_teacher};
    TQ8ExamSheet *m_lessonSheet = nullptr;
    quint16 m_port = 0;
    std::unique_ptr<TerminalFleet> m_fleet;
    std::unique_ptr<TfrmQ8CRun> m_window;
};

TEST_F(SessionLessonTest, PodsAndTabletsAnswerASheetAndTheResultsReachTheDataFile)
{
    SessionController &session = openLesson(RunKind::Interactive);
    ASSERT_TRUE(m_network.IsActive());
    EXPECT_EQ(std::count_if(session.Class().Students.begin(), session.Class().Students.end(),
                            [](const TQ8CStudentInfo &s) { return s.Responded; }),
              kTablets)
        << "a logon marks the tablet's student present";
    // Only the 35 tablets are online at this point; the pods count once they press.
    EXPECT_EQ(shown("counts"), u"在线 35/75人"_s);

    // Question 1: nothing counts in its first second.
    session.Start();
    // In interactive mode, Start() opens the first question and broadcasts "start" to the tablets.
    ASSERT_EQ(session.View(), SessionView::Question);
    EXPECT_EQ(m_network.StateMsg.cmd, u"start"_s);
    podsPress(1, kPods, u"C"_s);
    tabletsAnswer(qid(0), {});
    EXPECT_EQ(session.Activity().Answers().Count(), 0);
    EXPECT_EQ(session.AnswersReceived(), 0);

    // One second later, answers start to count. Pods 1 to 20 press C and pods 21 to 40 press B.
    m_clock.advance(1);
    session.TimerTick();
    podsPress(1, 20, u"C"_s);
    podsPress(21, kPods, u"B"_s);
    tabletsAnswer(qid(0), u"1"_s);
    EXPECT_EQ(session.QuestionAnswerCount(201), kPods + kTablets);
    EXPECT_EQ(shown("status"), u"目前第1题 共有3题"_s);
    EXPECT_EQ(shown("answerCount"), u"已答 75 / 75 人"_s);
    EXPECT_EQ(shown("counts"), u"在线 75/75人"_s);
    m_window->actShowChart->trigger();
    // C has 55 votes, from 20 pods plus 35 tablets. B has the other 20 pods.
    EXPECT_EQ(m_window->Chart()->barLabels(),
              (QStringList {u"A\n(0人)"_s, u"B\n(20人)"_s, u"C\n(55人)"_s, u"D\n(0人)"_s}));
    // Late under time-out action 0: refused.
    m_settings.session.timeoutAction = 0;
    pass(11);
    // These late C presses from pods 21 to 25 must be refused; the expectations below still hold B
    // for them on question 201.
    podsPress(21, 25, u"C"_s);

    // Question 2 under action 2: the session moves on by itself at its time-out.
    session.Next();
    m_settings.session.timeoutAction = 2;
    pass(1);
    podsPress(1, 20, u"ACD"_s);
    podsPress(21, kPods, u"AC"_s);
    tabletsAnswer(qid(1), u"2"_s);
    EXPECT_EQ(shown("status"), u"目前第2题[多选] 共有3题"_s);
    // C holds the 35 tablets, which always answer "C". AC and ACD get 20 pods each.
    EXPECT_EQ(m_window->Chart()->barLabels(),
              (QStringList {u"A\n(0人)"_s, u"B\n(0人)"_s, u"C\n(35人)"_s, u"D\n(0人)"_s, u"AC\n(20人)"_s,
                            u"ACD\n(20人)"_s}));
    pass(10);
    // Index 2 is the third question, reached by the time-out alone without calling Next().
    ASSERT_EQ(session.QuestionIndex(), 2);

    // Question 3 under action 1: late answers count, marked late. The tablets stay silent.
    m_settings.session.timeoutAction = 1;
    pass(1);
    podsPress(1, kPods, u"A"_s);
    pass(11);
    // Pods 1 to 5 change to B after the time-out. Their stored answer becomes B, scoring 0, and
    // they end with status 3 rather than 2.
    podsPress(1, 5, u"B"_s);
    EXPECT_EQ(shown("status"), u"目前第3题 共有3题"_s);
    EXPECT_EQ(shown("answerCount"), u"已答 40 / 75 人"_s) << "the tablets left the last question open";

    QHash<QPair<int, int>, Expected> expected; // by (student id, question id)
    for (const TQ8CStudentInfo &student : session.Class().Students) {
        // Pods 1 to 20 are right on questions 1 and 2 for 5 points each; pods 21 to 40 are wrong.
        // On question 3 every pod except 1 to 5 is right for 10 points. Tablets are right only on
        // 201 and store nothing for 203.
        if (student.PodNo > 0) {
            const bool first = student.PodNo <= 20;
            expected[{student.Id, 201}] = first ? Expected {u"C"_s, true, 5} : Expected {u"B"_s, false, 0};
            expected[{student.Id, 202}] = first ? Expected {u"ACD"_s, true, 5} : Expected {u"AC"_s, false, 0};
            expected[{student.Id, 203}] =
                student.PodNo <= 5 ? Expected {u"B"_s, false, 0, 3} : Expected {u"A"_s, true, 10, 2};
        } else {
            expected[{student.Id, 201}] = {u"C"_s, true, 5};
            expected[{student.Id, 202}] = {u"C"_s, false, 0};
            expected[{student.Id, 203}] = {{}, false, 0, 1};
        }
    }
    for (const TQ8CStudentInfo &student : session.Class().Students) {
        SCOPED_TRACE(student.Name.toStdString());
        const Expected &last = expected[{student.Id, 203}];
        EXPECT_EQ(student.Status, last.status);
        EXPECT_EQ(student.Answer, last.answer);
        for (int questionId : {201, 202, 203}) {
            const Expected &e = expected[{student.Id, questionId}];
            const TQ8ExamAnswer *answer = session.Activity().Answers().Find(0, questionId, student.Id);
            if (e.answer.isEmpty()) {
                EXPECT_EQ(answer, nullptr);
                continue;
            }
            ASSERT_NE(answer, nullptr) << questionId;
            EXPECT_EQ(answer->Answer, e.answer) << questionId;
            EXPECT_EQ(answer->IsRight, e.right) << questionId;
            EXPECT_EQ(answer->Score, e.score) << questionId;
            // Pod answers store the student's name with the retry byte sent in podsPress. Tablet
            // answers store an empty memo.
            EXPECT_EQ(answer->Memo,
                      student.PodNo > 0 ? student.Name + u"[RETRYTIME=%1]"_s.arg(student.PodNo % 4) : QString());
        }
    }
    // Pods answered all three questions and tablets two, so the total is 40 × 3 + 35 × 2 = 190.
    EXPECT_EQ(session.Activity().Answers().Count(), kPods * 3 + kTablets * 2);

    // Stopping broadcasts "finish" and clears the running flag. After closing, the activity is
    // marked with ExamStatus 1.
    ASSERT_TRUE(session.Stop());
    EXPECT_EQ(m_network.StateMsg.cmd, u"finish"_s);
    EXPECT_FALSE(m_running.isSet());
    ASSERT_TRUE(session.RequestClose());
    EXPECT_EQ(session.Activity().ExamStatus, 1);

    const std::unique_ptr<TQ8User> file = reread();
    const TQ8ExamActivity *storedActivity = lessonActivity(*file);
    ASSERT_NE(storedActivity, nullptr);
    const TQ8ExamActivity &stored = *storedActivity;
    EXPECT_EQ(stored.ExamStatus, 1);
    EXPECT_EQ(stored.TypeName, TQ8ExamActivity::kInteractiveType);
    EXPECT_EQ(stored.ExamClass().Students.Count(), kPods + kTablets);
    ASSERT_EQ(stored.Answers().Count(), session.Activity().Answers().Count());
    // Every field compared here has to survive the save and the reload unchanged.
    for (const TQ8ExamAnswer &answer : session.Activity().Answers()) {
        const TQ8ExamAnswer *back = stored.Answers().Find(0, answer.QuestionId, answer.StudentId);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Answer, answer.Answer);
        EXPECT_EQ(back->IsRight, answer.IsRight);
        EXPECT_EQ(back->Score, answer.Score);
        EXPECT_EQ(back->Memo, answer.Memo);
        EXPECT_EQ(back->AnsCount, answer.AnsCount);
        EXPECT_EQ(back->FirstAnsTime, answer.FirstAnsTime);
    }
}

TEST_F(SessionLessonTest, PodsStepThroughTheTestOverviewAndTabletsNameTheirQuestion)
{
    // In test mode, Start() shows the overview and sends the receiver a setup with activity 21
    // instead of opening a single question.
    SessionController &session = openLesson(RunKind::Test);
    session.Start();
    ASSERT_EQ(session.View(), SessionView::TestOverview);
    EXPECT_EQ(session.DevActiveID(), 21);
    const QByteArray setup = m_fake->written(kReceiverPath).last();
    EXPECT_EQ(setup.mid(1, 5), QByteArray::fromHex("b101150303")) << "activity 21, several questions and letters, 3";
    EXPECT_EQ(m_network.StateMsg.runmode, u"AllInOne"_s);

    // Without numbers each press answers the pod's next question; past the last, the first.
    const QString rounds[] = {u"C"_s, u"ACD"_s, u"B"_s};
    // After C, ACD and B, each pod stands at question 2, 3 and then 1. That matches three answers,
    // with the position wrapping back to the first question.
    const int positionsAfter[] = {2, 3, 1};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        podsPress(1, kPods, rounds[round]);
        for (const TQ8CStudentInfo &student : session.Class().Students) {
            if (student.PodNo > 0) {
                EXPECT_EQ(student.QuestionPos, positionsAfter[round]);
            }
        }
    }
    // All 40 pods have answered three questions, so they are done; no tablet is yet.
    EXPECT_EQ(shown("status"), u"[多选] 共3题  完成人数: 40/75人"_s);
    // A tablet names its question: it answers that one and its progress moves past it.
    tabletsAnswer(qid(1), u"2"_s);
    EXPECT_EQ(shown("status"), u"[多选] 共3题  完成人数: 40/75人"_s) << "a tablet with one answer is not done";
    const TQ8ExamAnswerList &answers = session.Activity().Answers();
    for (const TQ8CStudentInfo &student : session.Class().Students) {
        SCOPED_TRACE(student.Name.toStdString());
        if (student.PodNo > 0) {
            // Each pod's rounds went to questions 1, 2 and 3 in turn. C and ACD match the keys,
            // but B misses question 3's key A.
            EXPECT_TRUE(answers.Find(0, 201, student.Id)->IsRight);
            EXPECT_TRUE(answers.Find(0, 202, student.Id)->IsRight);
            EXPECT_FALSE(answers.Find(0, 203, student.Id)->IsRight);
            EXPECT_EQ(student.AnswerCount, 3);
            continue;
        }
        EXPECT_EQ(answers.Find(0, 201, student.Id), nullptr);
        const TQ8ExamAnswer *answer = answers.Find(0, 202, student.Id);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->Answer, u"C"_s);
        EXPECT_EQ(answer->Score, 0);
        // The tablet named question 2, so its position moves past it to 3 while question 1 stays
        // unanswered.
        EXPECT_EQ(student.QuestionPos, 3);
    }

    ASSERT_TRUE(session.Stop());
    ASSERT_TRUE(session.RequestClose());
    const std::unique_ptr<TQ8User> file = reread();
    const TQ8ExamActivity *stored = lessonActivity(*file);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->TypeName, TQ8ExamActivity::kTestType);
    // Each pod stored three answers and each tablet one, giving 40 × 3 + 35 = 155.
    EXPECT_EQ(stored->Answers().Count(), kPods * 3 + kTablets);
}
