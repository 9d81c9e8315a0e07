/*
 * Exercises MainController in-process: each test builds a controller over a temporary folder, a
 * settings file, app state, a sign-in context and scripted dialogs, then drives its start,
 * parameter-file, close-query and shutdown steps. Outside actions such as signing in or out are
 * replaced through the controller's startHooks and shutdownHooks, so each test sees which steps
 * ran and in what order. Results are read back from the GBK log file, the scripted dialogs and a
 * count of startPageRequested signals.
 */
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/main_controller.h"
#include "app/parameter_file.h"
#include "app/sign_in_context.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/program_paths.h"
#include "support/scripted_dialogs.h"
#include "support/test_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class MainControllerTest : public testing::Test
{
protected:
    // m_dir is declared before m_paths, so the temporary folder exists before its path is used
    // here.
    MainControllerTest() : m_paths(m_dir.path() + u"/lectern"_s, m_dir.path())
    {
        m_settings.setFilePath(m_dir.path() + u"/lectern.ini"_s);
    }

    // Each call replaces the earlier controller and command line; the command line is kept in a
    // member so it lives as long as the controller. The signal connection counts every start page
    // that controller requests.
    MainController &controllerFor(const QStringList &arguments)
    {
        m_commandLine = CommandLine::parse(arguments);
        m_controller = std::make_unique<MainController>(m_paths, m_commandLine, m_settings, m_state, m_log.clock(),
                                                        m_signIn, m_dialogs);
        QObject::connect(m_controller.get(), &MainController::startPageRequested, [this] { ++m_startPages; });
        return *m_controller;
    }

    // Flushes first so that lines still buffered by the test log are on disk. Each line loses its
    // first 24 bytes and its last byte before GBK decoding; empty pieces, such as the one after
    // the final newline, are skipped.
    QStringList logTexts()
    {
        m_log.log().flush();
        QFile file(m_paths.logFile());
        QStringList texts;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    texts.append(Gbk::decode(line.mid(24).chopped(1)));
            }
        }
        return texts;
    }

    QTemporaryDir m_dir;
    ProgramPaths m_paths;
    CommandLine m_commandLine;
    // Declared after m_paths because it takes the log file path from it.
    TestLog m_log{m_paths.logFile()};
    LocalSettings m_settings;
    AppState m_state;
    SignInContext m_signIn;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MainController> m_controller;
    int m_startPages = 0;
};

} // namespace

TEST_F(MainControllerTest, WindowGeometryFollowsTheWorkArea)
{
    MainController &controller = controllerFor({});
    EXPECT_EQ(controller.initialGeometry(QRect(0, 0, 1280, 720)), QRect(0, 0, 1280, 720));
    EXPECT_EQ(controller.initialGeometry(QRect(0, 0, 1000, 900)), QRect(0, 0, 1000, 900));
    // A larger work area gives a centred 1024x768 window: x = (1920 - 1024) / 2 = 448 and y = 40 +
    // (1040 - 768) / 2 = 176.
    EXPECT_EQ(controller.initialGeometry(QRect(0, 40, 1920, 1040)), QRect(448, 176, 1024, 768));
    m_settings.main.showBkImages = false;
    // Without background images the window size is 380x200 whatever the work area.
    EXPECT_EQ(controller.initialGeometry(QRect(0, 40, 1920, 1040)).size(), QSize(380, 200));
}

TEST_F(MainControllerTest, StartWritesTheSeparatorAndTheStartLine)
{
    MainController &controller = controllerFor({});
    controller.FormCreate();
    EXPECT_EQ(logTexts(), (QStringList{u"-------------------------------------------"_s,
                                       u"晨曦学堂系统启动...晨曦学堂 (LX 3.1.2.521)"_s}));
    EXPECT_EQ(m_state.StartState, AppState::kStartInit);
}

TEST_F(MainControllerTest, ParameterFileSignsInAndIsDeleted)
{
    const QString path = m_dir.path() + u"/a.tmp"_s;
    ParameterFile::write(path, {{u"WebServer"_s, u"http://portal"_s},
                                {u"User"_s, u"zhang"_s},
                                {u"Pass"_s, ParameterFile::scramblePassword(u"pw"_s)}});
    MainController &controller = controllerFor({u"/parfile="_s + path});
    SignInContext signedInWith;
    controller.startHooks.signIn = [&](SignInContext &context) {
        signedInWith = context;
        return true;
    };
    controller.TimerAppStart();
    QCoreApplication::processEvents();

    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(signedInWith.loginName, u"zhang"_s);
    EXPECT_EQ(signedInWith.password, u"pw"_s);
    EXPECT_TRUE(signedInWith.startedByLauncher);
    // Exactly one start page is expected across the whole start tick.
    EXPECT_EQ(m_startPages, 1) << "after the offline sign-in, not again at the end of the start tick";
    EXPECT_TRUE(logTexts().last().contains(u"WebServer, User"_s));
    EXPECT_FALSE(logTexts().join(u'\n').contains(u"pw"_s)) << "the password never reaches the log";
}

TEST_F(MainControllerTest, MissingNamedFileIsShownAndStartGoesOn)
{
    MainController &controller = controllerFor({u"parfile=nothere.auparam"_s});
    controller.TimerAppStart();
    QCoreApplication::processEvents();
    // The relative name is joined straight onto ProgramFolder(), and the message puts a CRLF
    // between the text and the path.
    EXPECT_EQ(m_dialogs.shown, QStringList{u"参数文件未找到\r\n"_s + m_paths.ProgramFolder() + u"nothere.auparam"_s});
    EXPECT_EQ(m_startPages, 1);
    EXPECT_TRUE(logTexts().join(u"\n"_s).contains(u"程序错误：参数文件未找到"_s));
}

TEST_F(MainControllerTest, DefaultParameterFileIsReadWithoutAFileArgument)
{
    // Covers no arguments, both spellings of the class-mode switch and an unrelated option; none
    // of them names a file, so each run reads the default parameter file.
    const QList<QStringList> commandLines{{}, {u"classmode"_s}, {u"/ClassMode"_s}, {u"StreamFormat=zip"_s}};
    for (const QStringList &arguments : commandLines) {
        ParameterFile::write(m_paths.defaultParameterFile(), {{u"Server"_s, u"db:8661"_s}});
        // Cleared on each round so a value left by the previous round cannot make the check pass.
        m_signIn.logonDatabase.clear();
        controllerFor(arguments).readParameterFile();
        EXPECT_EQ(m_signIn.logonDatabase, u"db:8661"_s) << arguments.join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(m_paths.defaultParameterFile())) << arguments.join(u' ').toStdString();
    }
}

TEST_F(MainControllerTest, OfflineSignInWithoutTeacherEndsTheProgram)
{
    ParameterFile::write(m_paths.defaultParameterFile(), {{u"User"_s, u"zhang"_s}});
    MainController &controller = controllerFor({});
    bool quit = false;
    QObject::connect(&controller, &MainController::quitRequested, [&] { quit = true; });
    // A failed offline sign-in must request quitting and leave the controller marked as
    // terminating.
    controller.startHooks.signIn = [](SignInContext &) { return false; };
    controller.readParameterFile();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(controller.isTerminating());
}

TEST_F(MainControllerTest, LeavingAsksOnlyASignedInTeacher)
{
    MainController &controller = controllerFor({});
    EXPECT_TRUE(controller.FormCloseQuery());
    EXPECT_TRUE(m_dialogs.asked.isEmpty());

    m_state.SignedIn = true;
    m_dialogs.confirmAnswer = false;
    EXPECT_FALSE(controller.FormCloseQuery());
    EXPECT_EQ(m_dialogs.asked, QStringList{u"确定要退出晨曦学堂吗？"_s});

    // Online with results not yet uploaded, the upload offer decides instead.
    controller.startHooks.databaseConnected = [] { return true; };
    // The confirm question is not asked again; the upload offer's answer alone lets the window
    // close.
    controller.shutdownHooks.hasUnsyncedOfflineData = [] { return true; };
    controller.shutdownHooks.offerUploadOnLeaving = [] { return true; };
    EXPECT_TRUE(controller.FormCloseQuery());
    EXPECT_EQ(m_dialogs.asked.size(), 1);
    m_state.SignedIn = false;
}

TEST_F(MainControllerTest, AnOpenSessionWindowClosesFirstAndMayKeepTheProgramOpen)
{
    MainController &controller = controllerFor({});
    bool sessionCloses = false;
    int asked = 0;
    controller.shutdownHooks.closeSessionWindow = [&] {
        ++asked;
        return sessionCloses;
    };
    // Terminating does not skip the session window: its hook is still asked on both calls, and its
    // answer decides.
    controller.setTerminating(true);
    EXPECT_FALSE(controller.FormCloseQuery()) << "even a terminating program keeps a session the teacher keeps";
    sessionCloses = true;
    EXPECT_TRUE(controller.FormCloseQuery());
    EXPECT_EQ(asked, 2);
}

TEST_F(MainControllerTest, EndingSequenceRunsInOrder)
{
    MainController &controller = controllerFor({});
    m_state.SignedIn = true;
    m_signIn.sessionId = u"sid"_s;
    QStringList steps;
    controller.shutdownHooks.signOutOfPortal = [&] { steps.append(u"portal"_s); };
    controller.shutdownHooks.hidePodMenu = [&] { steps.append(u"podmenu"_s); };
    controller.shutdownHooks.releaseReceiver = [&] { steps.append(u"receiver"_s); };
    controller.shutdownHooks.signOut = [&] {
        steps.append(u"signout"_s);
        m_state.SignedIn = false;
    };
    controller.shutdownHooks.stopSyncThread = [&] { steps.append(u"sync"_s); };
    controller.shutdown();
    // The expected steps show that the second call repeats only releasing the receiver. The
    // signOut hook clears SignedIn, and the portal, pod menu, sign-out and sync steps are not run
    // again.
    controller.shutdown();
    EXPECT_EQ(steps, (QStringList{u"portal"_s, u"podmenu"_s, u"receiver"_s, u"signout"_s, u"sync"_s, u"receiver"_s}));
    EXPECT_EQ(logTexts().last(), u"晨曦学堂系统退出."_s);
}
