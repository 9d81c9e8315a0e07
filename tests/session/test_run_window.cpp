// The session window on the offscreen platform: what a teacher sees of a running question
// at the projector sizes, the results beside the class, the roll call, and the release of
// a tablet from a student's cell over real sockets. With LECTERN_SCREENSHOT_DIR set, the
// window is saved there as PNG.
#include "session/ui/q8c_run_window.h"
#include "devices/message/terminal_message.h"
#include "devices/terminal/udp_dev.h"
#include "model/signed_in_teacher.h"
#include "model/student_info_list.h"
#include "session/pod_pairing.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/answer_detail_panel.h"
#include "session/ui/roll_call_view.h"
#include "session/ui/student_grid_widget.h"
#include "session_fixture.h"
#include "support/free_service_ports.h"
#include "support/wait.h"
#include "window_labels.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QUdpSocket>

using namespace Qt::Literals::StringLiterals;

// Runs on SessionTest. The controller's session is moved into a TfrmQ8CRun, so openWindow can be
// called once for each opened session, and m_window then owns the session.
class RunWindowTest : public SessionTest
{
protected:
    // A window over the session of the lesson, at the size.
    TfrmQ8CRun &openWindow(const QSize &size)
    {
        // After this move m_session is empty; the window holds the session.
        m_window = std::make_unique<TfrmQ8CRun>(std::move(m_session));
        // A normal window state lets resize give the exact projector size under test.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(size);
        m_window->show();
        return *m_window;
    }

    // A window over a running session of five pods on its first question, three answered.
    TfrmQ8CRun &openRunning(const QSize &size)
    {
        // Two questions. The first is single choice with key C, score 5 and a 30-second limit.
        // Five pods take part.
        makeLesson({{QuestionType::Single, u"C"_s, 5, 30}, {QuestionType::Multiple, u"ACD"_s}}, 5);
        m_sheet.Questions.Items(0)->Title = u"下列各数中，是负数的是："_s;
        m_sheet.Questions.Items(0)->CandidateA = u"3"_s;
        m_sheet.Questions.Items(0)->CandidateB = u"0"_s;
        m_sheet.Questions.Items(0)->CandidateC = u"-2"_s;
        m_sheet.Questions.Items(0)->CandidateD = u"1/2"_s;
        open();
        openWindow(size);
        m_controller->Start();
        // Two seconds pass before any press because presses in the first second are refused. The
        // countdown then reads 30 − 2 = 28.
        pass(2);
        press(1, u"C"_s);
        press(2, u"C"_s);
        press(3, u"A"_s);
        settle();
        return *m_window;
    }

    // What the presses changed is laid out and painted in the next turn of the event loop.
    static void settle() { QCoreApplication::processEvents(); }

    QString shown(const char *label) const { return shownLabel(*m_window, label); }

    // Returns the text of the first visible label that contains the text, or an empty string, so a
    // missing label fails the comparison.
    QString labelText(const QString &text) const
    {
        for (const QLabel *label : m_window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return label->text();
        return {};
    }

    void saveScreenshot(const QString &name) const
    {
        // Screenshots are taken only when the variable is set. The ASSERT_TRUE below ends only
        // this helper, not the calling test.
        const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            ASSERT_TRUE(m_window->grab().save(QDir(folder).filePath(name)));
        }
    }

    // Where the student's cell is, in the window.
    QPoint cellOf(const StudentGridWidget &grid, int rosterIndex) const
    {
        // cellRect is in the grid's coordinates, so its centre is mapped into the window, where
        // ContextActionsAt looks.
        return grid.mapTo(m_window.get(), grid.cellRect(rosterIndex).center().toPoint());
    }

    std::unique_ptr<TfrmQ8CRun> m_window;
};

TEST_F(RunWindowTest, ARunningQuestionShowsItsCountsCountdownAndChart)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        // makeLesson builds on m_sheet and m_class, so both are cleared and the second size gets
        // the same lesson afresh.
        m_sheet.Questions.Clear();
        m_class.Students.Clear();
        openRunning(size);
        EXPECT_EQ(labelText(u"剩余"_s), u"剩余28秒"_s);
        EXPECT_EQ(shown("answerCount"), u"已答 3 / 5 人"_s);
        EXPECT_EQ(shown("status"), u"目前第1题 共有2题"_s);
        EXPECT_EQ(shown("counts"), u"在线 3/5人"_s);
        EXPECT_TRUE(labelText(u"是负数的是"_s).contains(u"-2"_s));
        // The chart stays hidden until actShowChart is triggered.
        EXPECT_FALSE(m_window->Chart()->isVisible());

        m_window->actShowChart->trigger();
        ASSERT_TRUE(m_window->Chart()->isVisible());
        EXPECT_EQ(m_window->Chart()->barLabels(),
                  (QStringList {u"A\n(1人)"_s, u"B\n(0人)"_s, u"C\n(2人)"_s, u"D\n(0人)"_s, u"缺席\n(2人)"_s}));
        press(4, u"C"_s);
        settle();
        EXPECT_EQ(m_window->Chart()->barLabels().at(2), u"C\n(3人)"_s) << "the chart follows the presses";
        EXPECT_EQ(shown("answerCount"), u"已答 4 / 5 人"_s);
        saveScreenshot(u"session-%1x%2.png"_s.arg(size.width()).arg(size.height()));

        // The second question is the multiple-choice one, so both its text and the status line
        // carry the [多选] mark.
        m_window->actNext->trigger();
        EXPECT_TRUE(labelText(u"[多选]"_s).startsWith(u"[多选]"_s));
        EXPECT_EQ(shown("status"), u"目前第2题[多选] 共有2题"_s);
        m_window->actStop->trigger();
        EXPECT_EQ(m_controller->State(), RunState::Stopped);
        EXPECT_TRUE(m_window->close());
        // The window, and the session moved into it, are destroyed so that the next size opens new
        // ones.
        m_window.reset();
    }
}

// While readings keep coming the window waits to draw them; the batch that empties the
// queue is drawn at once.
TEST_F(RunWindowTest, AFloodOfReadingsIsShownWhenItsLastBatchIsTaken)
{
    openRunning(QSize(1024, 768));
    m_window->actShowChart->trigger();
    // kMaxReadingsPerTurn readings from pod 1, which has already answered C, fill the first batch.
    // Pod 4's reading is left for a second batch.
    for (int i = 0; i < SessionController::kMaxReadingsPerTurn; ++i)
        m_controller->OnReadData(nullptr, u"1"_s, u"C"_s);
    m_controller->OnReadData(nullptr, u"4"_s, u"B"_s); // in the second batch
    // One call takes both batches. The count rises only to 4 because pod 1's repeats do not add a
    // student.
    m_controller->ProcessQueuedReadings();
    EXPECT_EQ(shown("answerCount"), u"已答 4 / 5 人"_s);
    EXPECT_EQ(m_window->Chart()->barLabels().at(1), u"B\n(1人)"_s);
}

TEST_F(RunWindowTest, TheAnswerWithDetailTakesTheQuestionsPlace)
{
    openRunning(QSize(1024, 768));
    // Asking for the detail before the answer is shown has no visible effect.
    m_window->actDetail->trigger();
    EXPECT_FALSE(m_window->Detail()->isVisible()) << "the detail belongs to the results";
    m_window->actShowAnswer->trigger();
    EXPECT_EQ(m_dialogs.asked.last(), u"显示答案后当前题目将不再接受学生提交答案。确定要显示答案吗？"_s);
    ASSERT_TRUE(m_window->Detail()->isVisible());
    const QString detail = m_window->Detail()->shownText();
    EXPECT_TRUE(detail.contains(u"C. (回答正确 2人) 学生1 学生2"_s)) << detail.toStdString();
    // Percentages are cut, not rounded: 2 of 3 right shows 66%, and 1 of 3 wrong shows 33%.
    EXPECT_TRUE(detail.endsWith(u"已答: 3人  正确: 2人(66%)  错误: 1人(33%)"_s)) << detail.toStdString();
    // While the answer is shown the action becomes a return action. Triggering it again hides the
    // detail and the chart and brings back the question.
    EXPECT_EQ(m_window->actShowAnswer->text(), u"返回"_s);
    EXPECT_EQ(labelText(u"显示答案"_s), u"显示答案"_s);
    saveScreenshot(u"session-answer-1024x768.png"_s);

    m_window->actShowAnswer->trigger();
    EXPECT_FALSE(m_window->Detail()->isVisible());
    EXPECT_FALSE(m_window->Chart()->isVisible());
    EXPECT_TRUE(labelText(u"是负数的是"_s).contains(u"-2"_s));
}

TEST_F(RunWindowTest, RollCallShowsWhoIsOnlineUntilItsStop)
{
    makeLesson({{QuestionType::Single, u"C"_s}}, 5);
    open();
    openWindow(QSize(1024, 768));
    m_window->actCheckin->trigger();
    ASSERT_TRUE(m_window->RollCallScreen()->isVisible());
    // During the roll call the chart action carries the roll-call label.
    EXPECT_EQ(m_window->actShowChart->text(), u"点名"_s);
    press(2, u"A"_s);
    // Pod 5 presses with no letters and still counts as online, giving 2 of 5.
    press(5, u""_s);
    settle();
    EXPECT_EQ(m_window->RollCallScreen()->statusText(), u"连线人数: 2/5人"_s);
    EXPECT_FALSE(m_window->actStart->isEnabled());
    EXPECT_EQ(labelText(u"点名"_s), u"点名"_s) << "the countdown's corner";
    saveScreenshot(u"session-rollcall-1024x768.png"_s);

    for (QPushButton *button : m_window->RollCallScreen()->findChildren<QPushButton *>()) {
        // Every roll-call button is visible except the pairing settings one. The stop button ends
        // the roll call and returns the session to its start page.
        EXPECT_NE(button->isVisible(), button->text() == u"配对设置"_s);
        if (button->text() == u"停止点名"_s)
            button->click();
    }
    EXPECT_FALSE(m_window->RollCallScreen()->isVisible());
    EXPECT_EQ(m_controller->View(), SessionView::StartPage);
}

// The pairing settings as a test stands them in: while open they hold the receiver's readings,
// as the settings window does, and let them go when they close.
class RecordingPairing final : public PodPairing
{
public:
    // Records the page, student id and class id of each call. The reading handler is installed for
    // settingsWindow, a local that lives only until this call returns.
    QString OpenPairing(Page page, int studentId, TQ8C_Class &schoolClass, TQ8DevIntf *receiver) override
    {
        opened.append({page, studentId, schoolClass.Id});
        const QObject settingsWindow;
        receiver->install(&TQ8DevIntf::OnReadData, &settingsWindow, [](QObject *, const QString &, const QString &) {});
        return {};
    }

    struct Opening
    {
        Page page;
        int studentId;
        int classId;
        // Defaulted equality lets the test compare the whole list of openings at once.
        bool operator==(const Opening &) const = default;
    };
    QList<Opening> opened;
};

TEST_F(RunWindowTest, RollCallPairsAPodAgainAndTakesTheReceiverBackAfterwards)
{
    RecordingPairing pairing;
    m_pairing = &pairing;
    makeLesson({{QuestionType::Single, u"C"_s}}, 5);
    open();
    openWindow(QSize(1024, 768));
    m_window->actCheckin->trigger();
    RollCallView &rollCall = *m_window->RollCallScreen();
    const TQ8CStudentInfo &third = student(3);
    const QString question = u"3 "_s + third.Name + u" 要重新配对吗？"_s;
    saveScreenshot(u"session-rollcall-pairing-1024x768.png"_s);

    // The teacher first declines the question, so nothing opens.
    m_dialogs.confirmAnswer = false;
    emit rollCall.studentClicked(&student(3));
    // value() yields an empty string when nothing was asked, so the check fails instead of reading
    // past the list.
    EXPECT_EQ(m_dialogs.asked.value(m_dialogs.asked.size() - 1), question);
    EXPECT_TRUE(pairing.opened.isEmpty()) << "the teacher said no";

    m_dialogs.confirmAnswer = true;
    emit rollCall.studentClicked(&student(3));
    // A confirmed click opens pairing for that student's id. The visible pairing settings button
    // opens it with 0 for no student. Both openings are for this class.
    for (QPushButton *button : rollCall.findChildren<QPushButton *>())
        if (button->text() == u"配对设置"_s && button->isVisible())
            button->click();
    using Page = PodPairing::Page;
    EXPECT_EQ(pairing.opened, (QList<RecordingPairing::Opening> {{Page::Pairing, third.Id, m_class.Id},
                                                                  {Page::Pairing, 0, m_class.Id}}));

    // With the pairing handler gone, pod 2's press reaches the roll call again: 1 of 5 online.
    press(2, u"A"_s);
    settle();
    EXPECT_EQ(rollCall.statusText(), u"连线人数: 1/5人"_s) << "presses reach the roll call again";
}

TEST_F(RunWindowTest, SeveralQuestionsShareTheScreenAndTheirDetail)
{
    makeLesson({{QuestionType::Single, u"A"_s}, {QuestionType::Multiple, u"BC"_s}, {QuestionType::Single, u"C"_s}}, 3);
    for (int i = 0; i < 3; ++i)
        m_sheet.Questions.Items(i)->Title = u"第%1个问题"_s.arg(i + 1);
    open();
    openWindow(QSize(1024, 768));
    // The typed 2 is taken as the number of questions per screen, and the two group actions swap
    // visibility.
    m_dialogs.textAnswers = {u"2"_s};
    m_window->actGroupMode->trigger();
    EXPECT_FALSE(m_window->actGroupMode->isVisible());
    EXPECT_TRUE(m_window->actCancelGroupMode->isVisible());
    m_controller->Start();
    // One second passes so the presses are accepted. Pod 1's two presses answer questions 1 and 2
    // of the screen in turn.
    pass(1);
    press(1, u"A"_s);
    press(1, u"BC"_s);
    settle();
    const QString questions = labelText(u"第1个问题"_s);
    EXPECT_TRUE(questions.contains(u"[多选] 2. 第2个问题"_s)) << questions.toStdString();
    EXPECT_FALSE(questions.contains(u"第3个问题"_s));
    // The screen spans questions 1 to 2 and is marked multiple because question 2 is.
    EXPECT_EQ(shown("status"), u"目前第1-2题[多选] 共有3题"_s);

    m_window->actShowChart->trigger();
    // With two questions on screen, the chart action opens the answer detail instead.
    EXPECT_FALSE(m_window->Chart()->isVisible()) << "no single distribution for two questions";
    ASSERT_TRUE(m_window->Detail()->isVisible());
    EXPECT_TRUE(m_window->Detail()->shownText().startsWith(u"当前题目回答明细"_s));
    saveScreenshot(u"session-group-1024x768.png"_s);

    m_window->actCancelGroupMode->trigger();
    EXPECT_FALSE(m_controller->GroupMode());
    EXPECT_TRUE(m_window->actGroupMode->isVisible());
}

namespace {

// A tablet on its own loopback socket, speaking for one student of the class.
class Tablet
{
public:
    Tablet(quint16 servicePort, QString terminalId) : m_port(servicePort), m_terminalId(std::move(terminalId))
    {
        // Binds any free loopback port so that replies come back to this tablet alone.
        EXPECT_TRUE(m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    // Sends the request and answers the command of the reply, or nothing when none came.
    std::optional<QString> request(const QString &cmd, const QString &studentNo, int timeoutMs = kWaitTimeoutMs)
    {
        TQ8CMsg message;
        // Each request gets a new message id. The teacher id 77 in msgto is the one the test signs
        // in. custom_param2 carries the terminal id that later appears as the student's
        // TerminalId.
        message.msgid = QString::number(++m_sent);
        message.cmd = cmd;
        message.msgfrom = u"class:9/student:"_s + studentNo;
        message.msgto = u"class:9/teacher:77"_s;
        message.custom_param2 = m_terminalId;
        m_socket.writeDatagram(message.ToText().toUtf8(), QHostAddress(QHostAddress::LocalHost), m_port);
        // Waits up to timeoutMs for a reply. With 0 the request is sent and the method returns
        // nullopt at once unless a datagram is already waiting.
        if (!waitUntil([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs))
            return std::nullopt;
        const QByteArray frame = m_socket.receiveDatagram().data();
        TQ8CMsg reply;
        reply.FromText(QString::fromUtf8(frame.mid(5, frame.size() - 8))); // inside "^C00\n" … "\nC$"
        return reply.cmd;
    }

    bool heardAnything() const { return m_socket.hasPendingDatagrams(); }

private:
    QUdpSocket m_socket;
    quint16 m_port;
    QString m_terminalId;
    int m_sent = 0;
};

} // namespace

TEST_F(RunWindowTest, TheTeacherReleasesAStudentsTabletSoThatAnotherLogsOnInItsPlace)
{
    makeLesson({{QuestionType::Single, u"C"_s}}, 2);
    TQ8CStudentInfo &tabletStudent = *m_class.Students.Add();
    tabletStudent.Id = 600;
    tabletStudent.Name = u"平板生"_s;
    tabletStudent.StudentNo = u"T01"_s;
    // Delays and repeats are cut to the minimum so replies arrive within the wait timeout.
    // Broadcasts go to an address nobody reads.
    SessionSettings &settings = m_settings.session;
    settings.udpCmdDelayMs = 1;
    settings.udpRepeatTimes = 1;
    settings.udpRepeatDelayMs = 1;
    settings.udpPkgDelayMs = 0;
    settings.udpBroadcastAddress = u"127.0.0.2"_s; // nobody listens there
    SignedInTeacher teacher;
    teacher.userId = 77;
    TQ8UdpDev network(settings, teacher);
    const quint16 port = freeServicePorts();
    // The network device serves on a free port found for this test, and the tablets send there.
    network.Channel = QString::number(port);
    m_session = std::make_unique<SessionController>(SessionServices {.settings = m_settings,
                                                                     .clock = m_clock,
                                                                     .dialogs = m_dialogs,
                                                                     .activityRunning = m_running,
                                                                     .results = m_results,
                                                                     .network = &network},
                                                    m_sheet, m_class, RunKind::Interactive);
    m_controller = m_session.get();
    // A timer tick runs before the check that the network device is active.
    m_controller->TimerTick();
    ASSERT_TRUE(network.IsActive());
    openWindow(QSize(1024, 768));
    m_controller->Start();
    settle();

    Tablet first(port, u"pad-A"_s);
    Tablet second(port, u"pad-B"_s);
    // The first tablet logs on as student T01 and is bound to it.
    EXPECT_EQ(first.request(u"logon"_s, u"T01"_s), u"logon_ok"_s);
    // The second tablet's logon is sent without waiting. The first tablet's standby reply arrives
    // after that logon was handled. The second tablet hears nothing because T01 is still bound to
    // pad-A.
    second.request(u"logon"_s, u"T01"_s, 0);
    EXPECT_TRUE(first.request(u"standby"_s, u"T01"_s)) << "its reply comes after the second logon was handled";
    EXPECT_FALSE(second.heardAnything()) << "the student's tablet is still heard from";
    const TQ8CStudentInfo &student = *m_controller->Class().Students.FindById(600);
    EXPECT_EQ(student.TerminalId, u"pad-A"_s);

    settle();
    const StudentGridWidget &grid = *m_window->Grid();
    // Roster index 0 is a pod student. Index 2 is the tablet student, added after the two pods.
    EXPECT_NE(m_window->ContextActionsAt(cellOf(grid, 0)).first()->text(), u"解除终端绑定：学生1"_s)
        << "a pod has no tablet to release";
    const QList<QAction *> actions = m_window->ContextActionsAt(cellOf(grid, 2));
    ASSERT_EQ(actions.first()->text(), u"解除终端绑定：平板生"_s);
    // The release clears TerminalId, so the next logon as T01 is accepted from pad-B and pad-A's
    // answer fails.
    actions.first()->trigger();
    EXPECT_TRUE(student.TerminalId.isEmpty());

    EXPECT_EQ(second.request(u"logon"_s, u"T01"_s), u"logon_ok"_s);
    EXPECT_EQ(student.TerminalId, u"pad-B"_s);
    EXPECT_EQ(first.request(u"answer"_s, u"T01"_s), u"answer_failure"_s) << "the released tablet speaks for nobody";

    m_controller->Stop();
    EXPECT_TRUE(m_window->close());
    m_window.reset();
}
