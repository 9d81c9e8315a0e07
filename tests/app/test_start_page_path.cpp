// The teacher's whole path in the program's own window: the start page, signed in offline
// from the demo data file, shows the teacher; "开始上课" goes through the page bridge and the
// command table to the selection menus, and the session window opens with the chosen class
// and sheet.
#include "app/main_controller.h"
#include "app/page_commands.h"
#include "app/ui/main_window.h"
#include "app/ui/page_session_opener.h"
#include "app/ui/session_launcher.h"
#include "core/program_paths.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "page_command_recorders.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "sign_in_fixture.h"
#include "support/scripted_menu.h"
#include "support/wait.h"
#include "userdata/demo_user_data.h"

#include <QDirIterator>
#include <QWebEnginePage>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound for every wait on the web page, whose loading and scripts run asynchronously in the
// web engine.
constexpr int kPageWaitMs = 60'000;

// Copies every file below from into to, keeping relative paths. The relative path is appended
// directly to to, so to must end with a separator. Missing folders are created; QFile::copy leaves
// an existing target in place, and its result is ignored.
void copyFolder(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

class StartPagePathTest : public SignInFixture
{
protected:
    // Order matters: the page files must be in the program's html folder before the window loads
    // them. The offline sign-in gives the page a teacher to greet, and the table must be installed
    // so that page commands reach PageCommandTable.
    void SetUp() override
    {
        copyFolder(QStringLiteral(LECTERN_SOURCE_DIR "/html/"), m_paths.htmlFolder());
        signInOffline();
        m_window.setPageCommandHandler(&m_table);
    }

    // Closes the session window that the test opened.
    void TearDown() override { m_launcher.close(); }

    // toPlainText hands the text to the callback asynchronously, so the wait spins the event loop
    // until it arrives. A page with no text waits for waitUntil's limit and returns empty.
    QString pageText()
    {
        QString text;
        m_window.mainPage()->toPlainText([&text](const QString &plain) { text = plain; });
        waitUntil([&text] { return !text.isEmpty(); });
        return text;
    }

    ProgramPaths m_paths {m_dir.path() + u"/program/lectern"_s, m_dir.path() + u"/program"_s};
    CommandLine m_commandLine;
    // Members are constructed in declaration order, so each of these refers only to fixture
    // members or to members declared above it.
    MainController m_controller {m_paths, m_commandLine, m_settings, m_state, m_log.clock(), m_context, m_dialogs};
    TfrmQ8CMain m_window {m_controller, m_paths, m_state, m_context};
    ScriptedMenu m_menu;
    SessionLauncher m_launcher {m_settings, m_clock, m_dialogs, m_teacher, nullptr};
    // The lambdas read the teacher record and the online state when the opener uses them, not when
    // it is constructed.
    PageSessionOpener m_opener {{m_launcher, m_menu, m_dialogs, [this] { return m_signIn.teacherRecord(); },
                                 [this] { return m_signIn.signedInOnline(); }, &m_window}};
    RecordingProgram m_program;
    PageCommandTable m_table {{m_signIn, m_session, m_state, m_context, m_teacher, m_settings, m_dialogs, m_errors,
                               m_keys, m_window, m_opener, m_program, {}, {}}};
};

TEST_F(StartPagePathTest, StartingAClassFromTheStartPageOpensTheChosenClassAndSheet)
{
    ASSERT_TRUE(waitUntil([this] { return pageText().contains(u"开始上课"_s); }, kPageWaitMs));
    EXPECT_TRUE(pageText().contains(u"欢迎您，"_s)) << pageText().toStdString();
    // Scripted menu answers: function 随堂测试, class 1, sheet 1. The test expects two menus, because
    // the class menu also carries the sheets.
    m_menu.values = {{u"功能"_s, u"随堂测试"_s}, {u"班级"_s, u"1"_s}, {u"试卷"_s, u"1"_s}};

    // Clicks the startClass element inside the page, as the teacher would, so the command passes
    // through the page bridge.
    m_window.mainPage()->runJavaScript(u"document.getElementById('startClass').click();"_s);

    ASSERT_TRUE(waitUntil([this] { return m_launcher.isOpen(); }, kPageWaitMs))
        << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_menu.definitions.size(), 2) << "the function, then the class with its sheets";
    const SessionController &session = m_launcher.window()->Controller();
    EXPECT_EQ(session.Kind(), RunKind::Test);
    EXPECT_EQ(session.Class().Id, 1);
    // Sheet answer "1" selects the first sheet of the teacher record, Items(0).
    EXPECT_EQ(session.Sheet().Id, m_signIn.teacherRecord()->Sheets().Items(0)->Id);
}

} // namespace
