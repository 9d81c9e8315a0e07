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
#include "devices/terminal/udp_dev.h"
#include "devices/usb/usb_device.h"
#include "model/answer_media.h"
#include "model/course_plan.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/question_media_folders.h"
#include "model/signed_in_teacher.h"
#include "platform/mount_table.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "session/activity_running_flag.h"
#include "session/results_store.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "userdata/q8_user.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Side-by-side copies for tests and training rooms may carry a suffix of their own.
QString instanceName(bool classMode)
{
    return ProgramInfo::instanceName(classMode) + qEnvironmentVariable("LECTERN_INSTANCE_SUFFIX");
}

// The session window that --open-session asks for, over the teacher's offline data: the
// teacher is LECTERN_SESSION_USER, the password the first line of standard input.
class RequestedSession
{
public:
    RequestedSession(const ProgramPaths &paths, LocalSettings &settings, const Clock &clock, Dialogs &dialogs,
                     DefaultUsbDevice &receiver)
        : m_paths(paths), m_settings(settings), m_clock(clock), m_dialogs(dialogs), m_receiver(receiver)
    {
    }

    // Empty when the window opened, else why not.
    QString open(const CommandLine::SessionRequest &request, QWidget *mainWindow)
    {
        m_user.UserName = qEnvironmentVariable("LECTERN_SESSION_USER");
        const QString password = QTextStream(stdin).readLine();
        m_user.SetFileAccess({.programFolder = m_paths.ProgramFolder()}, password, true);
        if (m_user.UserName.isEmpty() || !m_user.LoadFromFile(m_paths.writableFolder()))
            return u"没有找到教师的离线数据：LECTERN_SESSION_USER="_s + m_user.UserName;
        m_teacher = {m_user.Id, m_user.OrgId, m_user.RealName};
        const TQ8C_Class *schoolClass = nullptr;
        for (int i = 0; i < m_user.CoursePlans().Count(); ++i)
            if (m_user.CoursePlans().Items(i)->TeachClass().Id == request.classId)
                schoolClass = &m_user.CoursePlans().Items(i)->TeachClass();
        TQ8ExamSheet *sheet = nullptr;
        for (TQ8ExamSheet &candidate : m_user.Sheets())
            if (candidate.Id == request.sheetId)
                sheet = &candidate;
        if (!schoolClass || !sheet)
            return u"没有找到班级 %1 或试卷 %2"_s.arg(request.classId).arg(request.sheetId);

        m_network.Channel = QString::number(TQ8UdpDev::kDefaultPort);
        const SessionServices services {.settings = m_settings,
                                        .clock = m_clock,
                                        .dialogs = m_dialogs,
                                        .activityRunning = m_running,
                                        .results = m_results,
                                        .receiver = m_receiver.Get(),
                                        .network = &m_network,
                                        .mainWindow = mainWindow};
        m_window = new TfrmQ8CRun(std::make_unique<SessionController>(
            services, *sheet, *schoolClass, request.test ? RunKind::Test : RunKind::Interactive));
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->show();
        return {};
    }

    ~RequestedSession() { delete m_window.data(); }

private:
    const ProgramPaths &m_paths;
    LocalSettings &m_settings;
    const Clock &m_clock;
    Dialogs &m_dialogs;
    DefaultUsbDevice &m_receiver;
    SignedInTeacher m_teacher;
    TQ8User m_user {&m_teacher};
    DataFileResults m_results {m_user, m_paths.writableFolder()};
    ActivityRunningFlag m_running;
    TQ8UdpDev m_network {m_settings.session, m_teacher};
    QPointer<TfrmQ8CRun> m_window;
};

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
    RequestedSession session(paths, settings, systemClock, *dialogs, receiver);
    if (commandLine.openSession) {
        if (const QString problem = session.open(*commandLine.openSession, &window); !problem.isEmpty()) {
            WriteLog(problem);
            dialogs->showMessage(ProgramInfo::kTitle, problem, Dialogs::Icon::Error);
        }
    }
    return app.exec();
}
