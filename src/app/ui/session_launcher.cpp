#include "app/ui/session_launcher.h"

#include "app/ui/session_report_window.h"
#include "core/local_settings.h"
#include "model/course_plan.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "session/results_store.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "userdata/q8_user.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

SessionLauncher::SessionLauncher(LocalSettings &settings, const Clock &clock, Dialogs &dialogs,
                                 const SignedInTeacher &teacher, TQ8DevIntf *receiver)
    : m_settings(settings),
      m_clock(clock),
      m_dialogs(dialogs),
      m_receiver(receiver),
      m_network(settings.session, teacher)
{
}

SessionLauncher::~SessionLauncher()
{
    delete m_window.data();
}

QString SessionLauncher::open(const CommandLine::SessionRequest &request, TQ8User &record, QWidget *mainWindow)
{
    const TQ8C_Class *schoolClass = nullptr;
    for (int i = 0; i < record.CoursePlans().Count(); ++i)
        if (record.CoursePlans().Items(i)->TeachClass().Id == request.classId)
            schoolClass = &record.CoursePlans().Items(i)->TeachClass();
    TQ8ExamSheet *sheet = record.Sheets().FindById(request.sheetId);
    if (!schoolClass || !sheet)
        return u"没有找到班级 %1 或试卷 %2"_s.arg(request.classId).arg(request.sheetId);

    m_results = std::make_unique<DataFileResults>(record, QString());
    const SessionServices services {.settings = m_settings,
                                    .clock = m_clock,
                                    .dialogs = m_dialogs,
                                    .activityRunning = m_running,
                                    .results = *m_results,
                                    .uploads = m_uploads,
                                    .receiver = m_receiver,
                                    .network = &m_network,
                                    .mainWindow = m_eventTarget ? m_eventTarget : mainWindow,
                                    .menu = m_menu};
    m_window = new TfrmQ8CRun(std::make_unique<SessionController>(services, *sheet, *schoolClass,
                                                                  request.test ? RunKind::Test : RunKind::Interactive));
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setReportViewer(std::make_unique<SessionReportWindow>(
        m_settings, m_dialogs, QCoreApplication::applicationDirPath(), m_window.data()));
    m_window->show();
    return {};
}

TfrmQ8CRun *SessionLauncher::window() const
{
    return m_window.data();
}

bool SessionLauncher::close()
{
    return !m_window || m_window->close();
}
