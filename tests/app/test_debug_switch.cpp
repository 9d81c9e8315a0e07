/*
 * Checks DebugSwitch, which turns a list of four servers into a numbered prompt and reads the
 * teacher's answer back, and MainController::switchToDebug, which runs it. The prompt offers 0 for
 * script debugging, then the servers from 1. The preselected answer is the current server's
 * number, or the last number for a server not in the list. The final test runs the whole switch
 * through a controller with a scripted answer and checks the sign-out, the new server and one
 * start page request.
 */
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/debug_switch.h"
#include "app/main_controller.h"
#include "app/sign_in_context.h"
#include "core/clock.h"
#include "core/local_settings.h"
#include "core/program_paths.h"
#include "core/server_clock.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The servers are numbered 1 to 4 in the prompt, in this order.
const QStringList kServers = {u"http://dev"_s, u"http://test"_s, u"http://p1"_s, u"http://p2"_s};

} // namespace

TEST(DebugSwitch, PromptListsTheServersAndPreselectsTheCurrentOne)
{
    const DebugSwitch debugSwitch(kServers);
    EXPECT_TRUE(debugSwitch.prompt(u"http://test"_s)
                    .startsWith(u"当前服务地址为：http://test，请选择要转到的服务器地址或功能：\r\n\r\n0.开启Javascript调试\r\n1."_s));
    EXPECT_TRUE(debugSwitch.prompt({}).endsWith(u"4.正式服务器二 http://p2"_s));
    EXPECT_EQ(debugSwitch.preselected(u"http://test"_s), u"2"_s);
    EXPECT_EQ(debugSwitch.preselected(u"http://elsewhere"_s), u"4"_s);
}

// A cancelled box (nullopt) decides nothing. "0", trimmed, turns script debugging on and stays on
// the current server. "1" to "4" move to that server. An out-of-range or non-number answer still
// moves, but to the current server.
TEST(DebugSwitch, AnswersTable)
{
    struct Case
    {
        std::optional<QString> answer;
        bool decided;
        bool scriptDebugging;
        QString server;
    };
    const Case cases[] = {
        {std::nullopt, false, false, {}},
        {u" 0 "_s, true, true, u"http://cur"_s},
        {u"1"_s, true, false, u"http://dev"_s},
        {u"4"_s, true, false, u"http://p2"_s},
        {u"5"_s, true, false, u"http://cur"_s},
        {u"x"_s, true, false, u"http://cur"_s},
    };
    const DebugSwitch debugSwitch(kServers);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.value_or(u"<cancel>"_s).toStdString());
        const auto choice = debugSwitch.interpret(c.answer, u"http://cur"_s);
        ASSERT_EQ(choice.has_value(), c.decided);
        if (!choice)
            continue;
        EXPECT_EQ(choice->enableScriptDebugging, c.scriptDebugging);
        EXPECT_EQ(choice->moveServer, !c.scriptDebugging);
        EXPECT_EQ(choice->webServer, c.server);
    }
}

TEST(DebugSwitch, ScriptErrorsAreQuietOnlyOnTheDevelopmentServer)
{
    const DebugSwitch debugSwitch(kServers);
    EXPECT_FALSE(debugSwitch.reportsScriptErrors(false, u"http://dev"_s));
    EXPECT_TRUE(debugSwitch.reportsScriptErrors(true, u"http://dev"_s));
    EXPECT_TRUE(debugSwitch.reportsScriptErrors(false, u"http://p1"_s));
    // Line, column, error code, message and URL, joined with CRLF; an empty code leaves "错误:" with
    // nothing after it.
    EXPECT_EQ(DebugSwitch::scriptErrorText(u"12"_s, u"5"_s, u"0"_s, u"x is undefined"_s, u"http://p1/a.html"_s),
              u"脚本错误:\r\n12行,5列 错误:0\r\nx is undefined\r\nURL: http://p1/a.html"_s);
}

// The answer "2" and the preselected "3" refer to the controller's own server list, not kServers.
TEST(DebugSwitch, MovingServerSignsOutAndShowsTheStartPage)
{
    QTemporaryDir dir;
    const ProgramPaths paths(dir.path() + u"/lectern"_s, dir.path());
    const CommandLine commandLine;
    LocalSettings settings(dir.path() + u"/lectern.ini"_s);
    SignInContext signIn;
    signIn.webServer = u"https://portal1.lectern.school.local"_s;
    signIn.parameterWebServer = signIn.webServer;
    ScriptedDialogs dialogs;
    dialogs.textAnswers = {u"2"_s};
    AppState state;
    const SystemClock systemClock;
    ServerClock clock(systemClock);
    MainController controller(paths, commandLine, settings, state, clock, signIn, dialogs);
    int startPages = 0;
    bool signedOut = false;
    QObject::connect(&controller, &MainController::startPageRequested, [&] { ++startPages; });
    controller.shutdownHooks.signOut = [&] { signedOut = true; };
    state.SignedIn = true;

    controller.switchToDebug();
    // Runs any events the switch posted before the checks below.
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogs.asked.first().endsWith(u"|3"_s)) << "the current server is preselected";
    EXPECT_TRUE(signedOut);
    EXPECT_EQ(signIn.webServer, u"http://update-test.lectern.school.local"_s);
    // Moving clears the parameter file's server and marks the program as started by the launcher.
    EXPECT_TRUE(signIn.parameterWebServer.isEmpty());
    EXPECT_TRUE(signIn.startedByLauncher);
    EXPECT_EQ(startPages, 1);
}
