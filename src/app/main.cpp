#include "app/app_state.h"
#include "app/command_line.h"
#include "app/instance_guard.h"
#include "app/main_controller.h"
#include "app/program_folders.h"
#include "app/restart.h"
#include "app/sign_in_context.h"
#include "app/ui/main_window.h"
#include "app/ui/message_box_dialogs.h"
#include "core/cipher_settings.h"
#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "core/program_paths.h"
#include "core/server_clock.h"
#include "core/unattended_dialogs.h"
#include "devices/default_usb_device.h"
#include "devices/usb/usb_device.h"
#include "model/answer_media.h"
#include "model/question_media_folders.h"
#include "platform/mount_table.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QStandardPaths>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Side-by-side copies for tests and training rooms may carry a suffix of their own.
QString instanceName(bool classMode)
{
    return ProgramInfo::instanceName(classMode) + qEnvironmentVariable("LECTERN_INSTANCE_SUFFIX");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"lectern"_s);
    const ProgramPaths paths(QCoreApplication::applicationFilePath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    ProgramFolders::prepare(paths);
    const SystemClock systemClock;
    ServerClock serverClock(systemClock);
    DiagnosticLog log(paths.logFile(), serverClock);
    const ProcessLog::Scope processLog(log);

    AppState state;
    const CommandLine commandLine = CommandLine::parse(app.arguments().mid(1));
    state.ClassMode = ProgramFolders::decideClassMode(commandLine, paths, RemovableDrives(MountTable::fromFile()));

    std::unique_ptr<Dialogs> dialogs;
    MessageBoxDialogs *messageBoxes = nullptr;
    if (UnattendedDialogs::requested()) {
        dialogs = std::make_unique<UnattendedDialogs>();
    } else {
        auto boxes = std::make_unique<MessageBoxDialogs>();
        messageBoxes = boxes.get();
        dialogs = std::move(boxes);
    }

    SingleInstance instance(instanceName(state.ClassMode));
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
    if (const QString problem = settings.checkReadable(); !problem.isEmpty()) {
        WriteLog(problem);
        dialogs->showMessage(ProgramInfo::kTitle, problem, Dialogs::Icon::Warning);
    }
    LoadCipherKeySettings(*settings.open());
    AnswerMedia::setProgramFolder(paths.ProgramFolder());
    QuestionMediaFolders::allowProgramFolders();
    DefaultUsbDevice receiver;
    RegisterUsbDevice(receiver, settings.session);

    SignInContext signIn;
    MainController controller(paths, commandLine, settings, state, serverClock, signIn, *dialogs);
    controller.shutdownHooks.releaseReceiver = [&receiver] { receiver.Free(); };
    TfrmQ8CMain window(controller);
    if (messageBoxes)
        messageBoxes->setParent(&window);

    instance.setActivateHandler([&window] {
        WriteLog(u"另一个副本请求切换，主窗口已切换到前台"_s);
        window.bringToFront();
    });
    instance.setPodMenuHandler([&controller] {
        if (QApplication::activeModalWidget())
            return false;
        controller.postPodMenu();
        return true;
    });

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, [&](int) {
        controller.setTerminating(true);
        window.close();
    });

    window.show();
    return app.exec();
}
