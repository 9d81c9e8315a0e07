/*
 * Carries the main window's rules without the window: start state on creation, the parameter file
 * hand-over at the first start tick, whether closing is allowed, and the ending sequence. Outside
 * work goes through StartHooks and ShutdownHooks callables; this file checks each one is set
 * before calling it, so an unset hook is skipped. Messages are posted to the object as
 * MainWindowEvent and re-emitted as signals from event(), so their handling happens later in the
 * event loop. m_terminating lets closing skip the question, and m_shutDown makes shutdown run
 * once.
 */
#include "app/main_controller.h"

#include <QUrl>

#include "app/app_error_text.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/debug_switch.h"
#include "app/launch_parameters.h"
#include "app/main_window_event.h"
#include "app/program_folders.h"
#include "app/sign_in_context.h"
#include "core/diagnostic_log.h"
#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "core/program_paths.h"
#include "core/server_clock.h"
#include "platform/mount_table.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

MainController::MainController(const ProgramPaths &paths, const CommandLine &commandLine, LocalSettings &settings,
                               AppState &state, ServerClock &clock, SignInContext &signIn, Dialogs &dialogs,
                               QObject *parent)
    : QObject(parent),
      m_paths(paths),
      m_commandLine(commandLine),
      m_settings(settings),
      m_state(state),
      m_clock(clock),
      m_signIn(signIn),
      m_dialogs(dialogs)
{
}

QString MainController::caption() const
{
    return ProgramInfo::caption();
}

QRect MainController::initialGeometry(const QRect &workArea) const
{
    QRect geometry = workArea;
    // The default size applies only when the work area is at least as large in both directions. A
    // 1366x768 work area gives 1024x768 centred in it; an 800x600 work area is used whole. Without
    // background pictures, the result is then shrunk to 380x200 around the same centre.
    if (workArea.width() >= kDefaultSize.width() && workArea.height() >= kDefaultSize.height()) {
        geometry.setSize(kDefaultSize);
        geometry.moveCenter(workArea.center());
    }
    if (!m_settings.main.showBkImages) {
        const QPoint centre = geometry.center();
        geometry.setSize(kPlainSize);
        geometry.moveCenter(centre);
    }
    return geometry;
}

void MainController::FormCreate()
{
    AppState &state = m_state;
    // TimerAppStart does its work only while the start state is still this value.
    state.StartState = AppState::kStartInit;
    const RemovableDrives drives(MountTable::fromFile());
    state.InstallDriveOverride = ProgramFolders::installDriveOverrideFor(m_paths, drives.mountTable());
    // Offline is preferred when the program runs from the removable install folder found under the
    // drive override just computed.
    state.OfflinePreferred = ProgramFolders::onInstallDrive(
        m_paths, ProgramFolders::removableInstallFolder(drives, state.InstallDriveOverride), drives.mountTable());

    m_settings.LoadMainSettings();
    m_clock.setSimExtraTime(m_settings.session.simExtraTime);

    WriteLog(kLogSeparator);
    WriteLog(ProgramInfo::kTitle + u"系统启动..."_s + caption());
}

void MainController::TimerAppStart()
{
    if (m_state.StartState != AppState::kStartInit)
        return;
    // Browsers are created before the parameter file is handled.
    if (startHooks.createBrowsers)
        startHooks.createBrowsers();
    bool startPagePosted = false;
    try {
        // A parameter file named with the parfile switch but missing throws. Its text is shown,
        // and the start page is still posted below.
        startPagePosted = readParameterFile();
    } catch (const LecternError &error) {
        showError(error.text());
    }
    // The start page is posted here unless the parameter file already posted it, the program is
    // ending, or the database is connected.
    if (!startPagePosted && !m_terminating && !databaseConnected())
        postStartPage();
}

bool MainController::readParameterFile()
{
    QString path = m_paths.defaultParameterFile();
    // The default parameter file is used unless the command line names one. Only with the parfile
    // switch is the name resolved and required to exist; otherwise a missing file just means no
    // parameter file.
    if (m_commandLine.namesParameterFile()) {
        path = m_commandLine.namedParameterFile();
        if (m_commandLine.usesParfileSwitch()) {
            path = m_paths.resolveParameterFile(path);
            if (!QFileInfo::exists(path))
                throw LecternError(u"参数文件未找到\r\n"_s + path);
        }
    }
    if (!QFileInfo::exists(path))
        return false;

    const std::optional<ParameterFile::Entries> entries =
        ParameterFile::take(path, {m_paths.ProgramFolder(), m_paths.writableFolder()});
    if (!entries) {
        WriteLog(u"未读取参数文件（不是 %1 字节以内的普通文件）："_s.arg(ParameterFile::kMaxFileBytes) + path);
        return false;
    }
    const QStringList applied = applyLaunchParameters(*entries, m_signIn);
    WriteLog(u"读取参数文件 "_s + path + u"，应用："_s + (applied.isEmpty() ? u"无"_s : applied.join(u", "_s)));
    // Without a requested sign-in, false lets TimerAppStart post the start page.
    if (!wantsSignIn(*entries))
        return false;
    // A failed sign-in ends the program: the terminating flag also stops TimerAppStart from
    // posting the start page. When no sign-in hook is set, the start page is posted directly.
    if (startHooks.signIn && !startHooks.signIn(m_signIn)) {
        m_terminating = true;
        emit quitRequested();
        return false;
    }
    postStartPage();
    return true;
}

bool MainController::FormCloseQuery()
{
    // A session window that refuses to close keeps the program open before anything else is asked.
    if (shutdownHooks.closeSessionWindow && !shutdownHooks.closeSessionWindow())
        return false;
    if (!m_state.SignedIn || m_terminating)
        return true;
    const bool unsynced = shutdownHooks.hasUnsyncedOfflineData && shutdownHooks.hasUnsyncedOfflineData();
    // The upload offer is made only when connected with unsynced offline data. An unset offer hook
    // lets the program close. In every other signed-in case the teacher just confirms leaving.
    if (!databaseConnected() || !unsynced)
        return m_dialogs.confirm(ProgramInfo::kTitle, u"确定要退出%1吗？"_s.arg(ProgramInfo::kTitle));
    return !shutdownHooks.offerUploadOnLeaving || shutdownHooks.offerUploadOnLeaving();
}

void MainController::shutdown()
{
    // Close paths may reach here more than once; only the first call does the ending work.
    if (m_shutDown)
        return;
    m_shutDown = true;
    AppState &state = m_state;
    auto signOutIfSignedIn = [&] {
        if (state.SignedIn && shutdownHooks.signOut)
            shutdownHooks.signOut();
    };

    // The portal sign-out needs a portal session id. The window is hidden before it runs.
    if (state.SignedIn && !m_signIn.sessionId.isEmpty() && shutdownHooks.signOutOfPortal) {
        emit hideRequested();
        shutdownHooks.signOutOfPortal();
    }
    // With a sync thread, the pod menu is hidden, the receiver released and the teacher signed out
    // before the thread is stopped.
    if (shutdownHooks.stopSyncThread) {
        if (shutdownHooks.hidePodMenu)
            shutdownHooks.hidePodMenu();
        if (shutdownHooks.releaseReceiver)
            shutdownHooks.releaseReceiver();
        emit hideRequested();
        signOutIfSignedIn();
        shutdownHooks.stopSyncThread();
    }
    if (shutdownHooks.releaseReceiver)
        shutdownHooks.releaseReceiver();
    // The signed-in state is checked again here, so a sign-out done above is not repeated unless
    // the state still reads signed in.
    signOutIfSignedIn();
    WriteLog(ProgramInfo::kTitle + u"系统退出."_s);
}

void MainController::switchToDebug()
{
    m_signIn.parameterWebServer.clear();
    const DebugSwitch debugSwitch(DebugSwitch::servers(*m_settings.open()));
    const QString current = m_signIn.webServer;
    // No choice means the question was cancelled or not understood, and nothing changes. Script
    // debugging only sets its flag and keeps the current server.
    const auto choice = debugSwitch.interpret(
        m_dialogs.askText(DebugSwitch::kTitle, debugSwitch.prompt(current), debugSwitch.preselected(current)), current);
    if (!choice)
        return;
    if (choice->enableScriptDebugging) {
        m_signIn.scriptDebugging = true;
        return;
    }
    // Changing the server first signs out any teacher, then the start page is shown for the chosen
    // server.
    if (m_state.SignedIn && shutdownHooks.signOut)
        shutdownHooks.signOut();
    m_signIn.webServer = choice->webServer;
    m_signIn.startedByLauncher = true;
    postStartPage();
}

void MainController::reportScriptError(int line, const QString &message, const QUrl &source, bool shown)
{
    const DebugSwitch debugSwitch(DebugSwitch::servers(*m_settings.open()));
    if (!debugSwitch.reportsScriptErrors(m_signIn.scriptDebugging, m_signIn.webServer))
        return;
    // The browser names the line only.
    const QString text =
        DebugSwitch::scriptErrorText(QString::number(line), u"0"_s, QString(), message, source.toString());
    WriteLog(text);
    if (shown)
        m_dialogs.showMessage(ProgramInfo::kTitle, text, Dialogs::Icon::Error);
}

void MainController::showError(const QString &text)
{
    WriteLog(u"程序错误："_s + text);
    // Every error is logged. It is shown only when AppErrorText gives a text for the teacher.
    if (const std::optional<QString> shown = AppErrorText::forTeacher(text))
        m_dialogs.showMessage(ProgramInfo::kTitle, *shown, Dialogs::Icon::Error);
}

void MainController::postStartPage()
{
    // The start page signal is emitted later from event(), not during this call.
    QCoreApplication::postEvent(this, new MainWindowEvent(MainWindowEvent::ShowStartPage));
}

void MainController::postSignInPage()
{
    QCoreApplication::postEvent(this, new MainWindowEvent(MainWindowEvent::ShowSignInPage));
}

void MainController::reportPageError(const QString &text, int command)
{
    // There is one stored text, so a second report made before the first is handled replaces it
    // for both.
    m_pageError = text;
    postCommand(command);
}

void MainController::showPageError(bool offerSignInPage)
{
    if (!offerSignInPage) {
        m_dialogs.showMessage(ProgramInfo::kTitle, m_pageError, Dialogs::Icon::Error);
        return;
    }
    // Cancel leaves the current page as it is.
    if (m_dialogs.confirm(ProgramInfo::kTitle, m_pageError))
        postSignInPage();
}

void MainController::postPodMenu()
{
    postCommand(MainWindowEvent::ShowPodMenu);
}

void MainController::postCommand(int code)
{
    QCoreApplication::postEvent(this, new MainWindowEvent(MainWindowEvent::Command, code));
}

bool MainController::event(QEvent *event)
{
    // Only main-window events are handled here; others go to QObject.
    if (event->type() != MainWindowEvent::eventType())
        return QObject::event(event);
    const auto *message = static_cast<MainWindowEvent *>(event);
    if (message->message() == MainWindowEvent::ShowStartPage) {
        emit startPageRequested();
        return true;
    }
    if (message->message() == MainWindowEvent::ShowSignInPage) {
        emit signInPageRequested();
        return true;
    }
    // Unknown messages and unknown command codes are consumed without action.
    if (message->message() != MainWindowEvent::Command)
        return true;
    switch (message->parameter()) {
    case MainWindowEvent::ShowPageError:
        showPageError(false);
        break;
    case MainWindowEvent::AskPageError:
        showPageError(true);
        break;
    case MainWindowEvent::EndProgram:
        m_terminating = true;
        emit quitRequested();
        break;
    case MainWindowEvent::AfterSignIn:
        emit afterSignInRequested();
        break;
    case MainWindowEvent::ShowPodMenu:
        emit podMenuRequested();
        break;
    case MainWindowEvent::ShowBroadcastMessage:
        emit broadcastMessageRequested();
        break;
    default:
        break;
    }
    return true;
}

bool MainController::databaseConnected() const
{
    // An unset hook counts as not connected.
    return startHooks.databaseConnected && startHooks.databaseConnected();
}
