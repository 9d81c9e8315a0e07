/*
 * Builds the whole program inside main and starts its event loop. It sets up paths, logs and
 * settings, claims the single-instance name, then creates the database session, sign-in
 * controller, main controller, synchronisation, window and page handlers. These objects are locals
 * of main that refer to one another through references and lambdas, and they stay alive until
 * app.exec() returns. The controller's startHooks and shutdownHooks are filled in here, and the
 * signOut hook is wrapped twice. The final sign-out order is: remote key, hosted windows, client
 * log flush, sync, log creator reset, then the sign-in controller.
 */
#include "app/app_error_handler.h"
#include "app/app_state.h"
#include "app/before_logon.h"
#include "app/command_line.h"
#include "app/demo_sign_in.h"
#include "app/instance_guard.h"
#include "app/main_controller.h"
#include "app/main_window_event.h"
#include "app/page_command_links.h"
#include "app/page_command_program_actions.h"
#include "app/page_command_server_lists.h"
#include "app/page_commands.h"
#include "app/selection_menu_rows.h"
#include "app/portal_navigation.h"
#include "app/program_folders.h"
#include "app/proxy_page_settings.h"
#include "app/restart.h"
#include "app/sign_in_context.h"
#include "app/sign_in_controller.h"
#include "app/teacher_remote_key.h"
#include "app/sync_hooks.h"
#include "app/ui/input_keyboard_state.h"
#include "app/ui/big_menu_selection.h"
#include "app/ui/main_window.h"
#include "app/ui/message_box_dialogs.h"
#include "app/ui/page_report_opener.h"
#include "app/ui/page_session_opener.h"
#include "app/ui/session_controls.h"
#include "app/ui/session_launcher.h"
#include "core/cipher_settings.h"
#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "core/program_paths.h"
#include "core/server_clock.h"
#include "core/unattended_dialogs.h"
#include "dbclient/http_name_server_fetcher.h"
#include "dbclient/oracle_session.h"
#include "dbclient/proxy_selection.h"
#include "devices/default_usb_device.h"
#include "devices/usb/usb_device.h"
#include "core/lectern_error.h"
#include "model/answer_media.h"
#include "model/answer_save_hook.h"
#include "model/question_media_folders.h"
#include "model/signed_in_teacher.h"
#include "platform/mount_table.h"
#include "platform/removable_drive_watcher.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "storage/reference_lists.h"
#include "userdata/client_log.h"
#include "userdata/data_sync.h"
#include "userdata/q8_user.h"
#include "wire/wire_frame.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Side-by-side copies for tests and training rooms may carry a suffix of their own.
QString instanceName(bool classMode)
{
    // qEnvironmentVariable gives an empty string when the variable is unset, so the plain instance
    // name is used. Copies with different suffixes claim different names and do not refuse each
    // other.
    return ProgramInfo::instanceName(classMode) + qEnvironmentVariable("LECTERN_INSTANCE_SUFFIX");
}

// The folder whose "data" folder holds the teachers' files on this computer.
QString localInstallFolder(const ProgramPaths &paths)
{
    QString folder = paths.writableFolder();
    // Drops every trailing slash, so "/data/lectern/" becomes "/data/lectern" and callers can
    // append their own separator.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The teacher's data files: on the stick inserted at this moment, else on this computer.
DataFileFolders dataFileFolders(const ProgramPaths &paths, const AppState &state)
{
    // The mount table is read afresh on each call, so a stick inserted after start is found the
    // next time the folders are asked for. It depends on state.InstallDriveOverride, which
    // FormCreate sets.
    return {ProgramFolders::removableInstallFolder(RemovableDrives(MountTable::fromFile()), state.InstallDriveOverride),
            localInstallFolder(paths), paths.programFile()};
}

std::unique_ptr<TOracleSession> newDatabaseSession(Dialogs &dialogs, const CommandLine &commandLine)
{
    // Each new session gets the wire stream format named on the command line. The factory passed
    // to the sign-in controller uses this same function, so extra sessions match the first one.
    auto session = std::make_unique<TOracleSession>(dialogs);
    session->connection().setStreamFormat(WireFrame::formatFromName(commandLine.streamFormat));
    return session;
}

} // namespace

int main(int argc, char **argv)
{
    SystemClock::keepLocalTimeZone();
    // The browser's sandbox cannot run for the root account, which classroom computers are
    // sometimes set up with; the pages it shows are the program's own and the school's.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The hosted pages' browser shares the window's graphics context.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The environment variable and the context-sharing attribute above must both be in place
    // before the application object is constructed.
    QApplication app(argc, argv);
    // The application name must be set before the app-local data location is asked for, because
    // that location is derived from the name.
    QCoreApplication::setApplicationName(u"lectern"_s);
    const ProgramPaths paths(QCoreApplication::applicationFilePath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    ProgramFolders::prepare(paths);
    const SystemClock systemClock;
    ServerClock serverClock(systemClock);
    // Before the log, which hands it every line until the log itself goes.
    TQ8LogList clientLog(paths.writableFolder() + paths.programName() + u".q8log"_s);
    DiagnosticLog log(paths.logFile(), serverClock);
    // From here on, every diagnostic line is also stored as a client log record with the same time
    // stamp.
    log.setClientLogSink([&clientLog](OleDate stamp, const QString &text) { clientLog.AddClientRecord(stamp, text); });
    const ProcessLog::Scope processLog(log);

    AppState state;
    const CommandLine commandLine = CommandLine::parse(app.arguments().mid(1));
    // Class mode must be decided before the single-instance claim, because the instance name
    // depends on it.
    state.ClassMode = ProgramFolders::decideClassMode(commandLine, paths, RemovableDrives(MountTable::fromFile()));

    std::unique_ptr<Dialogs> dialogs;
    MessageBoxDialogs *messageBoxes = nullptr;
    // The message-box implementation is kept as a raw pointer only so it can be given the window
    // as parent later. Ownership stays with dialogs.
    if (UnattendedDialogs::requested()) {
        dialogs = std::make_unique<UnattendedDialogs>();
    } else {
        auto boxes = std::make_unique<MessageBoxDialogs>();
        messageBoxes = boxes.get();
        dialogs = std::move(boxes);
    }

    SingleInstance instance(instanceName(state.ClassMode));
    // A failed claim with an error text is a system failure and exits with status 1. A failed
    // claim without an error text means another copy holds the name; the refusal is handed to
    // InstanceGuard and the program exits with 0.
    if (!instance.claim(Restart::takeOldCopyWait())) {
        if (!instance.errorString().isEmpty()) {
            dialogs->showMessage(InstanceGuard::kSystemErrorTitle,
                                 InstanceGuard::systemErrorText(instance.errorCode(), instance.errorString()),
                                 Dialogs::Icon::Error);
            return 1;
        }
        InstanceGuard::refuseSecondCopy(instance, commandLine, paths, *dialogs);
        return 0;
    }

    QApplication::setApplicationDisplayName(ProgramInfo::kTitle);
    LocalSettings settings(paths.ConfPath(u".ini"_s));
    // An unreadable settings file is logged and shown as a warning, but start-up continues.
    if (const QString problem = settings.checkReadable(); !problem.isEmpty()) {
        WriteLog(problem);
        dialogs->showMessage(ProgramInfo::kTitle, problem, Dialogs::Icon::Warning);
    }
    LoadCipherKeySettings(*settings.open());
    AnswerMedia::setProgramFolder(paths.ProgramFolder());
    QuestionMediaFolders::allowProgramFolders();
    DefaultUsbDevice receiver;
    RegisterUsbDevice(receiver, settings.session);
    const InputKeyboardState keyboard;
    // The installed pointer refers to a local of main, so it stays valid while the event loop
    // runs.
    KeyboardState::install(&keyboard);

    SignInContext signInContext;
    SignedInTeacher teacher;
    AnswerSaveHook answerSaveHook;
    // The pointer itself is const and never replaced. Further sessions come only from the factory
    // lambda given to the sign-in controller.
    const std::unique_ptr<TOracleSession> session = newDatabaseSession(*dialogs, commandLine);
    HttpNameServerFetcher proxyLookupFetcher;
    ProxySelection proxies(BrowserProxyConfiguration::fromEnvironment(QProcessEnvironment::systemEnvironment()),
                           proxyLookupFetcher);
    ProxyPageSettings proxyPageSettings(proxies);
    const BeforeLogon beforeLogon(proxies, signInContext, keyboard, *dialogs);
    session->setBeforeLogon(beforeLogon);
    AppErrorHandler errors(*session, state, *dialogs, systemClock);
    SignInController signIn({*session, state, signInContext, teacher, serverClock, settings, *dialogs, errors, keyboard,
                             answerSaveHook, [&] { return dataFileFolders(paths, state); },
                             [&] { return newDatabaseSession(*dialogs, commandLine); }});

    MainController controller(paths, commandLine, settings, state, serverClock, signInContext, *dialogs);
    // After a successful sign-in only a command is posted. The controller turns it into
    // afterSignInRequested from the event loop, so all receivers of that signal run after this
    // hook has returned.
    controller.startHooks.signIn = [&](SignInContext &) {
        const bool teacherLoaded = signIn.signInWithContext();
        if (teacherLoaded)
            controller.postCommand(MainWindowEvent::AfterSignIn);
        return teacherLoaded;
    };
    controller.startHooks.databaseConnected = [&] { return session->connected(); };
    DataSync sync(*dialogs, clientLog, ProgramInfo::kTitle);
    connectSyncToShutdown(controller.shutdownHooks, sync);
    // A stick plugged in may carry offline data to upload. Queued: the question it may ask
    // waits until the mount table's notification is handled.
    RemovableDriveWatcher drives;
    QObject::connect(&drives, &RemovableDriveWatcher::driveArrived, &sync, &DataSync::DeviceArrived,
                     Qt::QueuedConnection);
    QObject::connect(&drives, &RemovableDriveWatcher::driveRemoved, &sync, &DataSync::DeviceRemoved,
                     Qt::QueuedConnection);
    // First layer of the sign-out sequence. The log is flushed through the session before sync and
    // the sign-in controller let go of the teacher.
    controller.shutdownHooks.signOut = [&] {
        clientLog.Flush(*session);
        sync.SignedOut();
        clientLog.setCreator(0);
        signIn.SignOut();
    };
    controller.shutdownHooks.releaseReceiver = [&receiver] { receiver.Free(); };
    // Qt calls the slots of one signal in the order they were connected. After sign-in, the
    // sign-in controller runs first, then the log creator and sync set-up, the activity-upload
    // choice, the one-time session opening and the remote key.
    QObject::connect(&controller, &MainController::afterSignInRequested, &signIn, &SignInController::AfterSignIn);
    QObject::connect(&controller, &MainController::afterSignInRequested, &sync, [&] {
        // Client log records carry the teacher's id until sign-out resets the creator to 0.
        clientLog.setCreator(int(teacher.userId));
        // Sync starts only when a teacher record exists. It gets the login name, the password and
        // the proxied address of the logon database.
        if (TQ8User *record = signIn.teacherRecord())
            sync.SignedIn(*record,
                          {signInContext.loginName, signInContext.password,
                           beforeLogon.proxiedAddress(signInContext.logonDatabase)},
                          dataFileFolders(paths, state), state.ClassMode);
    });
    // The broadcast is relayed as a posted command, so it is shown from the event loop and not
    // inside the sign-in controller's own call.
    QObject::connect(&signIn, &SignInController::broadcastMessageArrived, &controller,
                     [&] { controller.postCommand(MainWindowEvent::ShowBroadcastMessage); });
    QObject::connect(&controller, &MainController::broadcastMessageRequested, &signIn, [&] {
        // While a modal dialog is open, this arrival of the message is not shown.
        if (!QApplication::activeModalWidget())
            signIn.ShowBroadcastMessage();
    });
    // Before the window: starting its browser takes a while, and a request to end the
    // program may come meanwhile.
    TerminationSignals termination;
    TfrmQ8CMain window(controller, paths, state, signInContext);
    SessionLauncher sessions(settings, systemClock, *dialogs, teacher, receiver.Get());
    // Online and in the classroom copy the synchronisation saves the session's answers as
    // they come and uploads the activity at its end; a teacher signed in offline elsewhere
    // keeps them in the data file.
    QObject::connect(&controller, &MainController::afterSignInRequested, &sync, [&] {
        sessions.setActivityUploads(signIn.signedInOnline() || state.ClassMode ? &sync : nullptr);
    });
    QObject::connect(&sync, &DataSync::waitStarted, &window, &TfrmQ8CMain::showWaiting);
    QObject::connect(&sync, &DataSync::waitEnded, &window, &TfrmQ8CMain::hideWaiting);
    // A false answer from closing the session window makes FormCloseQuery keep the program open.
    controller.shutdownHooks.closeSessionWindow = [&sessions] { return sessions.close(); };
    signIn.setPortalBrowser(&window.portalBrowser());
    signIn.setWaitWindow(&window);
    // The current hook is copied before it is replaced, so the new lambda calls the old sequence
    // instead of itself. Hosted windows close before the rest of the sign-out runs.
    const auto signOut = controller.shutdownHooks.signOut;
    controller.shutdownHooks.signOut = [&window, signOut] {
        window.closeHostedWindows();
        signOut();
    };

    ReferenceLists menuLists(*session);
    DatabaseMenuRows menuRows(menuLists);
    BigMenuSelection menu(menuRows, teacher, settings, *dialogs, &window);
    menu.setBackgroundFile(paths.confFolder() + u"ImageSelBk.jpg"_s);
    sessions.setSelectionMenu(&menu);
    // The selection menu gets the database session only while the teacher is signed in online;
    // otherwise it gets null.
    sessions.setOnlineSession([&] { return signIn.signedInOnline() ? session.get() : nullptr; });
    SessionControls sessionControls(sessions, window.windowIcon());
    sessions.setSessionEventTarget(&sessionControls);
    PageSessionOpener sessionOpener({sessions, menu, *dialogs, [&signIn] { return signIn.teacherRecord(); },
                                     [&signIn] { return signIn.signedInOnline(); }, &window});
    ProgramPageActions programActions({controller, sync, paths, signInContext, window});
    ServerPageListsFromDatabase serverLists(*session);
    PageReportOpener reportOpener({signIn, *session, menu, settings, *dialogs});
    PageCommandTable pageCommands({signIn, *session, state, signInContext, teacher, settings, *dialogs, errors,
                                   keyboard, window, sessionOpener, programActions,
                                   PageSubsystems {.proxySettings = &proxyPageSettings,
                                                   .serverLists = &serverLists,
                                                   .reports = &reportOpener},
                                   PageLinks::load(*settings.open())});
    window.setPageCommandHandler(&pageCommands);
    // The guard asks whether a teacher is signed in, can ask for the upload prompt and can sign
    // out through the program actions.
    PortalNavigation portalNavigation({[&state] { return state.SignedIn.load(); },
                                       [&sync] { return sync.UploadPrompt(false); },
                                       [&programActions] { programActions.signOut(); }});
    window.setNavigationGuard(&portalNavigation);
    // Opens a session as opening says, showing why not when it does not open.
    const auto openSessionShowingProblems = [&](const std::function<QString()> &opening) {
        try {
            if (const QString problem = opening(); !problem.isEmpty()) {
                WriteLog(problem);
                dialogs->showMessage(ProgramInfo::kTitle, problem, Dialogs::Icon::Error);
            }
        } catch (const std::exception &error) {
            errors.HandleAppError(QString::fromUtf8(error.what()));
        }
    };
    if (commandLine.openSession) {
        // Opened once, after the first sign-in that brought the teacher's record.
        QObject::connect(&controller, &MainController::afterSignInRequested, &window, [&, opened = false]() mutable {
            if (opened || (!signIn.teacherRecord() && !signIn.signedInOnline()))
                return;
            opened = true;
            openSessionShowingProblems(
                [&] { return sessions.open(*commandLine.openSession, signIn.teacherRecord(), &window); });
        });
    }
    // The remote key acts only while the main window is active and enabled and no modal dialog is
    // open. Its action opens a sheet with default arguments through the same problem display.
    TeacherRemoteKey teacherKey({receiver.Get(), settings,
                                 [&window] {
                                     return window.isActiveWindow() && window.isEnabled()
                                            && !QApplication::activeModalWidget();
                                 },
                                 [&] { openSessionShowingProblems([&] { return sessionOpener.openSheet({}); }); }});
    QObject::connect(&controller, &MainController::afterSignInRequested, &teacherKey, [&teacherKey] {
        teacherKey.SignedIn();
    });
    // Second wrap, so the remote key is told of the sign-out before hosted windows close and the
    // earlier sequence runs.
    const auto signOutWithKey = controller.shutdownHooks.signOut;
    controller.shutdownHooks.signOut = [&teacherKey, signOutWithKey] {
        teacherKey.SignedOut();
        signOutWithKey();
    };
    QObject::connect(&signIn, &SignInController::programMustEnd, &window, [&] {
        // With the terminating flag set, FormCloseQuery lets the window close without asking once
        // any session window has closed.
        controller.setTerminating(true);
        window.close();
    });
    if (messageBoxes)
        messageBoxes->setParent(&window);

    instance.setActivateHandler([&window] {
        WriteLog(u"另一个副本请求切换，主窗口已切换到前台"_s);
        window.bringToFront();
    });
    // Returning false refuses the menu request while a modal dialog is open. Otherwise the menu is
    // posted to the controller.
    instance.setPodMenuHandler([&controller] {
        if (QApplication::activeModalWidget())
            return false;
        controller.postPodMenu();
        return true;
    });

    // A termination signal ends the program the same way programMustEnd does.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, [&](int) {
        controller.setTerminating(true);
        window.close();
    });

    if (commandLine.demo) {
        // A zero-delay timer runs this once the event loop has started. It prepares the demo data
        // file, fills the context, signs in offline through the controller's hook, and shows the
        // start page only when that sign-in succeeds.
        QTimer::singleShot(0, &controller, [&] {
            try {
                DemoSignIn::ensureDataFile(localInstallFolder(paths));
                DemoSignIn::fillContext(signInContext);
                signIn.setOnlineChoice(OnlineChoice::Offline);
                if (controller.startHooks.signIn(signInContext))
                    controller.postStartPage();
            } catch (const LecternError &error) {
                errors.HandleAppError(error.text());
            }
        });
    }

    window.show();
    const int status = app.exec();
    // The error handler is told before the locals of main are destroyed, while the objects it
    // refers to still exist.
    errors.setDestroying(true);
    return status;
}
