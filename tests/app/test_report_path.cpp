// The teacher's ways to a report: a sheet's stored activities from the start page through
// the program's command table, and the running session's report from its window.
#include "app/page_command_sheets.h"
#include "app/page_commands.h"
#include "app/ui/page_report_opener.h"
#include "app/ui/page_session_opener.h"
#include "app/ui/session_launcher.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "page_command_recorders.h"
#include "reports/demo_activity.h"
#include "reports/ui/report_window.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "sign_in_fixture.h"
#include "support/scripted_menu.h"
#include "support/suite_server.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the teacher's report paths end to end in one process: page commands go through a
// PageCommandTable wired to a real SessionLauncher, PageSessionOpener and PageReportOpener, while
// a ScriptedMenu answers the selection menu and records each definition it is given. The report
// window opens modally and blocks the command call, so a test arms whenReportShows before running
// the command. A 10 ms timer then finds the modal report, lets the test look at it, and rejects it
// so that the command returns. kReportMode is the sheet command's mode argument that asks for a
// report rather than a session, and the database fixture signs in online against the suite's
// server to reach stored activities.
const QString kReportMode = QString::number(PageSheetCommands::kReportMode);

class ReportPathTest : public SignInFixture
{
protected:
    // Closes the launcher so that a session window opened by a test does not outlive that test's
    // fixture members.
    void TearDown() override { m_launcher.close(); }

    // Missing parameters are sent as empty strings. In these tests the answer is empty on success
    // and PageCommandHandler::kErrorAnswer on refusal.
    QString run(const QString &command, const QString &param1 = {}, const QString &param2 = {})
    {
        return m_table.execute({command, param1, param2, PageOrigin::ProgramPage});
    }

    // Looks at the report window once it shows modally, then closes it; counts the windows seen.
    void whenReportShows(std::function<void(TfrmQ8CReport &)> look)
    {
        // The poller is parented to m_timerOwner rather than to a report. It can then wait for a
        // report that does not exist yet, and it goes away with the fixture if none ever shows.
        auto *poll = new QTimer(&m_timerOwner);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, look] {
            // Until the report is the active modal widget this is null, so the tick returns and
            // the timer tries again 10 ms later.
            auto *report = qobject_cast<TfrmQ8CReport *>(QApplication::activeModalWidget());
            if (!report)
                return;
            // Uses deleteLater because the lambda is still running inside this timer's own timeout
            // signal. Stopping here means each armed look sees exactly one report.
            poll->deleteLater();
            ++m_reportsSeen;
            look(*report);
            // Rejecting ends the report's modal loop, which lets the command that opened it return
            // to the test.
            report->reject();
        });
        poll->start(10);
    }

    int sheetId() const { return DemoUserData::kSheetId; }

    ScriptedMenu m_menu;
    // Members are built in declaration order. The launcher comes before the opener, and both come
    // before the table, because each later member is constructed from the earlier ones.
    SessionLauncher m_launcher {m_settings, m_clock, m_dialogs, m_teacher, nullptr};
    // The teacher record and online state are read through lambdas, so the opener sees the sign-in
    // that each test performs after construction.
    PageSessionOpener m_opener {{m_launcher, m_menu, m_dialogs, [this] { return m_signIn.teacherRecord(); },
                                 [this] { return m_signIn.signedInOnline(); }, nullptr}};
    PageReportOpener m_reports {{m_signIn, m_session, m_menu, m_settings, m_dialogs}};
    RecordingWindows m_windows;
    RecordingProgram m_program;
    // Only the reports subsystem is supplied. Windows and program actions go to the recorders
    // instead of real ones.
    PageCommandTable m_table {{m_signIn, m_session, m_state, m_context, m_teacher, m_settings, m_dialogs, m_errors,
                               m_keys, m_windows, m_opener, m_program, PageSubsystems {.reports = &m_reports}, {}}};
    QObject m_timerOwner;
    // Counts reports found by the pollers. This is how a test proves whether a report opened.
    int m_reportsSeen = 0;
};

TEST_F(ReportPathTest, ASheetsStoredActivityOpensInTheReportWindow)
{
    // The callback lets DemoActivity answer the first sheet for the first course plan's class,
    // which gives the sheet a stored activity to report on.
    signInOffline([](TQ8User &user) {
        DemoActivity::answer(*user.Sheets().Items(0), user.CoursePlans().Items(0)->TeachClass());
    });
    // The scripted menu answers the class level with value 1.
    m_menu.values = {{u"班级"_s, u"1"_s}};
    int answering = -1;
    QString title;
    whenReportShows([&](TfrmQ8CReport &report) {
        title = report.windowTitle();
        answering = report.Report()->ranking().answering;
    });

    // On failure, the message streamed after the check lists every dialog shown.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, QString::number(sheetId()), kReportMode), QString())
        << m_dialogs.shown.join(u'|').toStdString();

    EXPECT_EQ(m_reportsSeen, 1);
    EXPECT_EQ(title, u"晨曦学堂 - 报表"_s);
    EXPECT_EQ(answering, 36) << "the demo class less every tenth student";
    // Exactly one menu is built, and it is the class chooser whose title the next line checks.
    ASSERT_EQ(m_menu.definitions.size(), 1);
    EXPECT_TRUE(m_menu.definitions[0].contains(u"Title=选择答题班级\n"_s));
    EXPECT_FALSE(m_launcher.isOpen()) << "a report, not a session";

    // Cancelled, or a sheet the teacher does not have: no window and no message.
    m_menu.confirm = false;
    // With confirm off, the menu counts as cancelled. The command still answers empty and opens
    // nothing.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, QString::number(sheetId()), kReportMode), QString());
    m_menu.confirm = true;
    // 4711 is a sheet id the demo user does not hold.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, u"4711"_s, kReportMode), QString());
    EXPECT_EQ(m_reportsSeen, 1);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(ReportPathTest, TheDatabasesReportsNeedAnOnlineSignIn)
{
    signInOffline();
    // Sheet id 0 asks for a menu choice from the database. Signed in offline, the command is
    // refused before any menu definition is built.
    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"0"_s, kReportMode), PageCommandHandler::kErrorAnswer);
    EXPECT_TRUE(m_menu.definitions.isEmpty());
    EXPECT_EQ(m_reportsSeen, 0);
}

// The session's report reads its live records and never changes them; it opens on the
// question on the screen, one report window serves the session, and the action is off
// while it shows. With LECTERN_SCREENSHOT_DIR set, the report is saved there as PNG.
TEST_F(ReportPathTest, TheSessionsReportShowsItsLiveAnswersOverTheSessionWindow)
{
    signInOffline();
    m_menu.values = {{u"班级"_s, u"1"_s}};
    // Mode 0 instead of kReportMode starts a session on the sheet, not a report.
    ASSERT_EQ(run(u"Q8_USB_OPENSHEET"_s, QString::number(sheetId()), u"0"_s), QString());
    ASSERT_TRUE(m_launcher.isOpen());
    TfrmQ8CRun &window = *m_launcher.window();
    SessionController &session = window.Controller();
    session.SetWindowActive(true); // the offscreen window is never the active one
    session.TimerTick();           // the pending start: the start page
    // Start moves to the first question, and the assertion confirms the controller shows it.
    session.Start();
    ASSERT_EQ(session.View(), SessionView::Question);
    for (int second = 0; second < 2; ++second) {
        m_clock.time = m_clock.time.addSecs(1);
        session.TimerTick();
    }
    const TQ8ExamQuestion &first = *session.CurrentQuestion();
    // Picks any answer other than the key: B when the key is A, otherwise A.
    const QString wrong = first.Answer == u"A"_s ? u"B"_s : u"A"_s;
    // Pods 1 to 30 send readings in the reader's text form for question 1. Pods 1 to 24 give the
    // key and 25 to 30 give the wrong answer.
    for (int pod = 1; pod <= 30; ++pod)
        session.OnReadData(nullptr, QString::number(pod),
                           u"[qid=%1][qno=1]%2"_s.arg(first.Id).arg(pod <= 24 ? first.Answer : wrong));
    // Readings become answer records only when the queue is processed. Here that makes 30 records,
    // plus the one added by hand gives 31.
    session.ProcessQueuedReadings();
    // The key as text, not marked right: the report counts it right, the record stays.
    TQ8ExamAnswer &live = *session.Activity().Answers().Add();
    live.QuestionId = first.Id;
    // Pod 40 sent no reading, so this record is the only one for its student.
    live.StudentId = session.Class().Students.FindByPodNo(40)->Id;
    live.Answer = first.Answer;
    const int answers = session.Activity().Answers().Count();
    ASSERT_EQ(answers, 31);
    ASSERT_TRUE(window.actReport->isEnabled());

    TfrmQ8CReport *shown = nullptr;
    bool actionOffWhileShown = false;
    int page = 0;
    int rightInReport = -1;
    QStringList detailTexts;
    // Everything is read while the report is still modal, because once rejected the window is
    // hidden and the action is enabled again.
    whenReportShows([&](TfrmQ8CReport &report) {
        shown = &report;
        actionOffWhileShown = !window.actReport->isEnabled();
        page = report.CurrentPage();
        rightInReport = report.Report()->questionRows().value(0).right;
        // Collects the non-empty label texts of the detail panel, so the checks below can find the
        // question's title and confirm the key is absent.
        for (const QLabel *label : report.findChild<QWidget *>(u"RzPanelDetail"_s)->findChildren<QLabel *>())
            detailTexts << label->text();
        detailTexts.removeAll(QString());
        // A screenshot is taken only when the variable names a folder. The resize and
        // processEvents calls let the layout settle before each grab, and page 2 is grabbed as the
        // ranking.
        if (const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR"); !folder.isEmpty()) {
            report.resize(1024, 768);
            QCoreApplication::processEvents();
            report.grab().save(folder + u"/report-from-session.png"_s);
            report.ShowReportPage(2);
            QCoreApplication::processEvents();
            report.grab().save(folder + u"/report-from-session-ranking.png"_s);
        }
    });
    window.actReport->trigger();

    EXPECT_EQ(m_reportsSeen, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), &window);
    EXPECT_TRUE(actionOffWhileShown);
    EXPECT_EQ(page, 1) << "the question on the screen first";
    EXPECT_TRUE(detailTexts.contains(u"%1. "_s.arg(first.Qno) + first.Title.trimmed()))
        << detailTexts.join(u'|').toStdString();
    EXPECT_FALSE(detailTexts.join(u'|').contains(u"正确:"_s)) << "the answer is not shown: nothing of the key's layout";
    // Gives 25 right: 24 readings with the key plus the hand-added record whose text matches the
    // key. Meanwhile IsRight on that record stays false.
    EXPECT_EQ(rightInReport, 25);
    EXPECT_FALSE(live.IsRight);
    // The report added no answer records to the live activity.
    EXPECT_EQ(session.Activity().Answers().Count(), answers);
    EXPECT_TRUE(window.actReport->isEnabled());

    TfrmQ8CReport *again = nullptr;
    // A second trigger must show the very same window object.
    whenReportShows([&](TfrmQ8CReport &report) { again = &report; });
    window.actReport->trigger();
    EXPECT_EQ(again, shown) << "one report window per session";
    EXPECT_EQ(window.actReport->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));
    ASSERT_TRUE(session.Stop());
}

// Online: the second school's teacher and the finished activity of their class and sheet
// in the demo database (activity 1 of sheet 3 and class 3).
class ReportPathDatabaseTest : public SuiteServer<ReportPathTest>
{
protected:
    // Signs in online as the second school's teacher. It clears the dialogs so that later checks
    // of m_dialogs.shown see only what the test itself caused.
    void SetUp() override
    {
        ASSERT_TRUE(s_server->started()) << s_server->error().toStdString();
        ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher2@@"_s + s_server->address(), u"lectern2"_s))
            << m_dialogs.shown.join(u'|').toStdString();
        ASSERT_TRUE(m_signIn.signedInOnline());
        m_dialogs.shown.clear();
    }

};

TEST_F(ReportPathDatabaseTest, AKnownActivityOpensDirectlyAndAnyOtherIsChosenInTheMenu)
{
    int rows = 0;
    QString title;
    whenReportShows([&](TfrmQ8CReport &report) {
        title = report.windowTitle();
        rows = int(report.Report()->ranking().rows.size());
    });
    // Selects class 3's activity 1 as the current one. The sheet command for sheet 3 then opens
    // that activity without building a menu.
    ASSERT_EQ(run(u"Q8_OPEN_CLASS_ACT"_s, u"3"_s, u"1"_s), QString());
    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"3"_s, kReportMode), QString()) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_reportsSeen, 1);
    EXPECT_TRUE(m_menu.definitions.isEmpty()) << "nothing to choose";
    EXPECT_EQ(title, u"晨曦学堂 - 报表"_s);
    EXPECT_GT(rows, 0);

    m_menu.values = {{u"班级"_s, u"3"_s}, {u"试卷"_s, u"3"_s}, {u"活动"_s, u"1"_s}};
    m_menu.names = {{u"班级"_s, u"八年级(1)班"_s}, {u"活动"_s, u"第一次"_s}};
    whenReportShows([&](TfrmQ8CReport &report) { title = report.windowTitle(); });
    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"0"_s, kReportMode), QString()) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_reportsSeen, 2);
    ASSERT_EQ(m_menu.definitions.size(), 1);
    EXPECT_TRUE(m_menu.definitions[0].contains(u"Title=选择答题活动\n"_s));
    EXPECT_EQ(title, u"晨曦学堂 - 报表 八年级(1)班 第一次"_s);

    // Another school's activity is not shown: the error reaches the teacher.
    ASSERT_EQ(run(u"Q8_OPEN_CLASS_ACT"_s, u"1"_s, u"1"_s), QString());
    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"1"_s, kReportMode), PageCommandHandler::kErrorAnswer);
    EXPECT_EQ(m_reportsSeen, 2);
    EXPECT_FALSE(m_dialogs.shown.isEmpty());
}

} // namespace
