/*
 * Registers the page commands for program control, the web server and database setup, and signing
 * in and out. Each command is a lambda that captures the services, and some also capture this, so
 * both must outlive the command map. The sign-in page first hands over the user and password with
 * Q8_LOGIN_DOLOGIN. In normal mode the portal then reports its session with Q8_WEB_LOGGEDIN, which
 * signs in with those stored values and posts the after-sign-in command when the session is new.
 */
#include "app/page_command_program.h"

#include "app/app_state.h"
#include "app/page_windows.h"
#include "app/portal_access.h"
#include "app/sign_in_context.h"
#include "app/sign_in_controller.h"
#include "app/page_command_values.h"
#include "core/diagnostic_log.h"
#include "core/keyboard_state.h"
#include "core/local_settings.h"
#include "dbclient/oracle_session.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString trueOrFalse(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

void PageProgramCommands::addTo(PageCommandMap &commands)
{
    PageCommandServices &s = m_services;
    // Wraps a command so that it runs only when a teacher is signed in.
    const auto signedIn = [&s](PageCommand command) { return PageCommands::signedIn(s.signIn, std::move(command)); };

    commands[u"Q8_GETVERSION"_s] = [](const PageCall &) -> QString { return kVersion; };
    commands[u"Q8_GETAPPTITLE"_s] = [&s](const PageCall &) -> QString { return s.windows.caption(); };
    commands[u"Q8_EXIT"_s] = [&s](const PageCall &) -> QString {
        s.windows.endProgram();
        return QString();
    };
    // Class mode answers "2" and every other state answers "1".
    commands[u"Q8_GETSTARTMODE"_s] = [&s](const PageCall &) -> QString { return s.state.ClassMode ? u"2"_s : u"1"_s; };
    commands[u"Q8_GETLOGINPAGE"_s] = [](const PageCall &) -> QString { return kLoginPage; };
    commands[u"Q8_SHOW_LOGIN"_s] = [&s](const PageCall &) -> QString {
        s.windows.postSignInPage();
        return QString();
    };
    commands[u"Q8_SET_CLASSMODE"_s] = [&s](const PageCall &call) -> QString {
        // Only "1" turns class mode on; any other value turns it off.
        s.state.ClassMode = call.param1 == u"1"_s;
        s.windows.refreshCaption();
        return QString();
    };
    commands[u"Q8_STARTQ8C"_s] = [&s](const PageCall &call) -> QString {
        s.program.restartWithParameters(PageValues::toInt(call.param1));
        return QString();
    };
    commands[u"Q8_SIDPARAM"_s] = [&s](const PageCall &) -> QString { return s.context.sessionId; };
    commands[u"Q8_USELASTWEBSERVER"_s] = [&s](const PageCall &) -> QString {
        return trueOrFalse(s.context.startedByLauncher);
    };
    commands[u"Q8_GETLASTWEBSERVER"_s] = [&s](const PageCall &) -> QString {
        // The web server from the parameter file takes precedence over the one last set by a page.
        return s.context.parameterWebServer.isEmpty() ? s.context.webServer : s.context.parameterWebServer;
    };
    commands[u"Q8_SETLASTWEBSERVER"_s] = [this](const PageCall &call) -> QString { return setWebServer(call); };
    commands[u"Q8_SETQ8CDBSERVER"_s] = [this](const PageCall &call) -> QString { return setLogonDatabase(call); };

    commands[u"Q8_LOGIN_GETLASTUSER"_s] = [&s](const PageCall &) -> QString { return s.settings.main.lastLoginUser; };
    commands[u"Q8_LOGIN_SETLASTUSER"_s] = [&s](const PageCall &call) -> QString {
        s.settings.main.lastLoginUser = call.param1;
        return QString();
    };
    commands[u"Q8_LOGIN_SETISONLINE"_s] = [&s](const PageCall &call) -> QString {
        s.signIn.setOnlineChoice(call.param1 == u"1"_s ? OnlineChoice::Online : OnlineChoice::Offline);
        return QString();
    };
    commands[u"Q8_LOGIN_SETVERCODE"_s] = [this](const PageCall &call) -> QString {
        m_verificationCode = call.param1;
        return QString();
    };
    commands[u"Q8_LOGIN_DOLOGIN"_s] = [this](const PageCall &call) -> QString { return signInFromPage(call); };
    commands[u"Q8_LOGIN_GETLOGINUSER"_s] = [this](const PageCall &) -> QString { return m_loginUser; };
    // The stored password goes to the program's own pages only.
    commands[u"Q8_LOGIN_GETLOGINUSERPW"_s] = [this](const PageCall &call) -> QString {
        return call.origin == PageOrigin::ProgramPage ? m_loginPassword : QString();
    };
    commands[u"Q8_LOGIN_SETAUTOLOGIN"_s] = [&s](const PageCall &call) -> QString {
        s.settings.SetAutoLogin(call.param1 == u"1"_s, call.param2 == u"1"_s);
        return QString();
    };
    commands[u"Q8_LOGIN_GETLOGININFO"_s] = [&s](const PageCall &call) -> QString {
        // The "PASS" field is given to the program's own pages only. Other fields go to every
        // permitted origin.
        if (call.param1 == u"PASS"_s && call.origin != PageOrigin::ProgramPage)
            return QString();
        return s.settings.GetLoginInfo(call.param1);
    };
    commands[u"Q8_WEB_LOGGEDIN"_s] = [this](const PageCall &call) -> QString { return webSignedIn(call); };
    commands[u"Q8_PING_SERVER"_s] = [&s](const PageCall &call) -> QString {
        const int timeoutMs = PageValues::toInt(call.param2);
        // While Shift is held, no ping is sent and the answer is empty.
        if (s.keyboard.shiftHeld())
            return QString();
        return PortalAccess::WebServerReachable(call.param1, timeoutMs) ? kPingOk : kPingFailed;
    };
    commands[u"Q8_LOGOUT"_s] = [&s](const PageCall &) -> QString {
        // Throwing the abort makes the call answer "[ABORT]" without a message, and the teacher
        // stays signed in.
        if (!s.program.askUploadBeforeSignOut())
            throw PageCommandAbort();
        s.program.signOut();
        return QString();
    };
    commands[u"Q8_USERISLOGGEDIN"_s] = [&s](const PageCall &) -> QString { return trueOrFalse(s.state.SignedIn); };
    commands[u"Q8_CONNECTDB"_s] = signedIn([this](const PageCall &) -> QString { return connectDatabase(); });
    commands[u"Q8_GETIEPROXY"_s] = [&s](const PageCall &call) -> QString {
        // require throws the "not provided yet" text when this computer has no proxy subsystem.
        return PageCommands::require(s.subsystems.proxySettings).proxyFor(call.param1, call.param2);
    };
    commands[u"Q8_SET_ISAPIADDRESS"_s] = [&s](const PageCall &call) -> QString {
        s.context.isapiServer = call.param1;
        return PageCommands::kOk;
    };
    commands[u"Q8_SET_GETSOCKPROXYURL"_s] = [&s](const PageCall &call) -> QString {
        PageCommands::require(s.subsystems.proxySettings).setProxyLookupUrl(call.param1);
        return PageCommands::kOk;
    };
    commands[u"Q8_SHOWWAITING"_s] = [this](const PageCall &call) -> QString { return showWaiting(call); };
}

QString PageProgramCommands::setWebServer(const PageCall &call)
{
    SignInContext &context = m_services.context;
    // The web server is stored even when the parameter file names one. In that case the answer is
    // AUTOLOGIN, and the logon database is left unchanged.
    context.webServer = call.param1;
    if (!context.parameterWebServer.isEmpty())
        return kAutoLogin;
    // An empty second parameter keeps the current logon database.
    if (!call.param2.isEmpty()) {
        context.logonDatabase = call.param2;
        m_services.session.setLogonDatabase(call.param2);
    }
    return QString();
}

QString PageProgramCommands::setLogonDatabase(const PageCall &call)
{
    SignInContext &context = m_services.context;
    if (!context.parameterWebServer.isEmpty())
        return kAutoLogin;
    context.logonDatabase = call.param1;
    // The context and the session are updated together, so the next logon uses the same database
    // that the context reports.
    m_services.session.setLogonDatabase(call.param1);
    return QString();
}

QString PageProgramCommands::signInFromPage(const PageCall &call)
{
    // The values are stored before the mode test. In normal mode, Q8_LOGIN_GETLOGINUSER and the
    // later Q8_WEB_LOGGEDIN both depend on them.
    m_loginUser = call.param1;
    m_loginPassword = call.param2;
    if (!m_services.state.ClassMode)
        return kLoginOk; // the page signs in on the portal, which reports back with Q8_WEB_LOGGEDIN
    if (!m_services.signIn.SignInFromPage(m_loginUser, m_loginPassword))
        return kLoginFailed;
    // The sign-in is remembered only after it succeeds. After that, the main window is asked to
    // run its after-sign-in steps.
    m_services.settings.RememberSignIn(m_loginUser, m_loginPassword);
    m_services.program.postAfterSignIn();
    return kLoginOk;
}

QString PageProgramCommands::webSignedIn(const PageCall &call)
{
    const AppState &state = m_services.state;
    SignInContext &context = m_services.context;
    // In normal mode, a teacher who is not yet signed in is signed in with the values handed over
    // by the sign-in page. If that fails, the session id is not stored.
    if (!state.SignedIn && !state.ClassMode && !m_services.signIn.SignInFromPage(m_loginUser, m_loginPassword))
        return QString();
    const bool newSession = context.sessionId != call.param1;
    context.sessionId = call.param1;
    // The after-sign-in command is posted only when the session id changes while signed in. For
    // example, reporting "abc" twice posts it only once. In class mode without a sign-in, the id
    // is stored and nothing is posted.
    if (newSession && state.SignedIn)
        m_services.program.postAfterSignIn();
    return QString();
}

QString PageProgramCommands::connectDatabase()
{
    TOracleSession &session = m_services.session;
    try {
        // An open connection is checked, and a closed one is logged on.
        if (session.connected())
            session.CheckConnection(true);
        else
            session.LogOn();
    } catch (const LecternError &error) {
        // Only LecternError is handled and logged. The answer then reports whether the session is
        // connected afterwards.
        WriteLog(kConnectFailed + error.text());
    }
    return trueOrFalse(session.connected());
}

QString PageProgramCommands::showWaiting(const PageCall &call)
{
    PageWindows &windows = m_services.windows;
    // A mode of 1 shows the waiting window with the text, 2 hides it, and 0 only changes its text.
    // Any other mode does nothing.
    switch (PageValues::toInt(call.param2)) {
    case 1:
        windows.showWaiting(call.param1);
        break;
    case 2:
        windows.hideWaiting();
        break;
    case 0:
        windows.setWaitingText(call.param1);
        break;
    default:
        break;
    }
    return QString();
}
