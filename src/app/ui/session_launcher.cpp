/*
 * Builds class session windows, one at a time. open and openRollCall read from the database when
 * the online-session callback yields one, and otherwise from the teacher's record. Each assembles
 * a Backing with the results store, then showWindow builds the SessionController and TfrmQ8CRun
 * and hands the Backing to the window as its child. The window is watched through a QPointer, so
 * isOpen turns false once the window deletes itself on close.
 */
#include "app/ui/session_launcher.h"

#include "app/sign_in_controller.h"
#include "app/ui/session_report_window.h"
#include "core/clock.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/ole_date.h"
#include "model/course_plan.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "session/session_records.h"
#include "session/results_store.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "userdata/q8_user.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

// What a session window works on and saves to. A child of the window: the window's session,
// which refers to it, is gone before the window's children are deleted.
class SessionLauncher::Backing final : public QObject
{
public:
    // Owns the sheet and class that Content refers to for online sessions and roll calls; offline,
    // Content refers into the teacher's record instead.
    std::unique_ptr<SessionRecords> records; // online, and for a roll call
    std::unique_ptr<ResultsStore> results;
    // Not owned; null means no uploads.
    ActivityUploads *uploads = nullptr;
    bool online = false;
};

SessionLauncher::SessionLauncher(LocalSettings &settings, const Clock &clock, Dialogs &dialogs,
                                 const SignedInTeacher &teacher, TQ8DevIntf *receiver)
    : m_settings(settings),
      m_clock(clock),
      m_dialogs(dialogs),
      m_teacher(teacher),
      m_receiver(receiver),
      m_network(settings.session, teacher)
{
}

SessionLauncher::~SessionLauncher()
{
    // The pointer is null once the window has closed itself, and deleting null does nothing.
    // Deleting the window also deletes its Backing child.
    delete m_window.data();
}

// The records a session window runs on.
struct SessionLauncher::Content
{
    TQ8ExamSheet &sheet;
    const TQ8C_Class &schoolClass;
    // Null when no stored activity is continued.
    TQ8ExamActivity *continued = nullptr;
};

QString SessionLauncher::open(const CommandLine::SessionRequest &request, TQ8User *record, QWidget *mainWindow,
                              TQ8ExamActivity *reopened)
{
    if (isOpen())
        return kSessionRunning;
    auto backing = std::make_unique<Backing>();
    backing->uploads = m_uploads;
    // An unset callback, or one returning null, leads to the offline path.
    if (TOracleSession *database = m_onlineSession ? m_onlineSession() : nullptr) {
        try {
            // A LecternError becomes the returned text; other exceptions propagate.
            backing->records = SessionRecords::fromDatabase(*database, m_teacher, request.classId, request.sheetId,
                                                            request.activityId);
        } catch (const LecternError &missing) {
            return missing.text();
        }
        backing->results = std::make_unique<DatabaseResults>(*database);
        backing->online = true;
        SessionRecords &records = *backing->records;
        // The references stay valid after the move, because moving the unique_ptr does not move
        // the SessionRecords it owns.
        showWindow({records.sheet, records.schoolClass, records.storedActivity}, std::move(backing), request,
                   mainWindow);
        return {};
    }

    if (!record)
        return SignInController::kNotSignedIn;
    const TQ8C_Class *schoolClass = record->CoursePlans().TeachClassById(request.classId);
    TQ8ExamSheet *sheet = record->Sheets().FindById(request.sheetId);
    if (!schoolClass || !sheet)
        return u"没有找到班级 %1 或试卷 %2"_s.arg(request.classId).arg(request.sheetId);
    TQ8ExamActivity *continued = reopened;
    // An activity is searched for only when none was reopened. It must match both the id and the
    // class: activity 5 of another class is not taken, and the call returns an error.
    if (!continued && request.activityId > 0) {
        for (int i = 0; i < sheet->Activities.Count() && !continued; ++i)
            if (sheet->Activities.Items(i)->Id == request.activityId
                && sheet->Activities.Items(i)->ClassID == request.classId)
                continued = sheet->Activities.Items(i);
        if (!continued)
            return u"没有找到答题活动 %1"_s.arg(request.activityId);
    }
    // Offline results are saved through the teacher's record.
    backing->results = std::make_unique<DataFileResults>(*record, QString());
    showWindow({*sheet, *schoolClass, continued}, std::move(backing), request, mainWindow);
    return {};
}

QString SessionLauncher::openRollCall(int classId, TQ8User *record, QWidget *mainWindow)
{
    if (isOpen())
        return kSessionRunning;
    TQ8C_Class databaseClass;
    const TQ8C_Class *source = nullptr;
    if (TOracleSession *database = m_onlineSession ? m_onlineSession() : nullptr) {
        try {
            SessionRecords::loadClass(*database, classId, databaseClass);
        } catch (const LecternError &missing) {
            return missing.text();
        }
        source = &databaseClass;
    } else if (!record) {
        return SignInController::kNotSignedIn;
    } else if (!(source = record->CoursePlans().TeachClassById(classId))) {
        return u"没有找到班级 %1"_s.arg(classId);
    }

    auto backing = std::make_unique<Backing>();
    // The roll call is dated by the clock's current time as an OLE date.
    backing->records = SessionRecords::forRollCall(m_teacher, *source, OleDate::fromDateTime(m_clock.now()));
    // A roll call saves no results.
    backing->results = std::make_unique<NoResults>();
    SessionRecords &records = *backing->records;
    // A request with only the class set: not a test and not read-only.
    showWindow({records.sheet, records.schoolClass}, std::move(backing), {.classId = classId}, mainWindow);
    // This must come after showWindow, which sets m_window.
    m_window->Controller().StartStandaloneRollCall();
    return {};
}

void SessionLauncher::showWindow(const Content &content, std::unique_ptr<Backing> backing,
                                 const CommandLine::SessionRequest &request, QWidget *mainWindow)
{
    const SessionServices services {.settings = m_settings,
                                    .clock = m_clock,
                                    .dialogs = m_dialogs,
                                    .activityRunning = m_running,
                                    .results = *backing->results,
                                    .uploads = backing->uploads,
                                    .receiver = m_receiver,
                                    .network = &m_network,
                                    .mainWindow = m_eventTarget ? m_eventTarget : mainWindow,
                                    .menu = m_menu,
                                    .online = backing->online};
    m_window = new TfrmQ8CRun(std::make_unique<SessionController>(
        services, content.sheet, content.schoolClass, request.test ? RunKind::Test : RunKind::Interactive,
        content.continued, request.readOnly));
    // The window's child from now on, so it is deleted with the window, after the session that
    // refers to it.
    backing.release()->setParent(m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // The report viewer gets the session window as its owner widget.
    m_window->setReportViewer(std::make_unique<SessionReportWindow>(
        m_settings, m_dialogs, QCoreApplication::applicationDirPath(), m_window.data()));
    m_window->show();
}

TfrmQ8CRun *SessionLauncher::window() const
{
    return m_window.data();
}

bool SessionLauncher::close()
{
    // With no window, this is true. Otherwise it is whatever the window's close returns, which is
    // false when the window stays open.
    return !m_window || m_window->close();
}
