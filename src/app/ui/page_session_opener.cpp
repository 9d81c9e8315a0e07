/*
 * Turns the pages' requests into class sessions through the launcher. openSheet fills a
 * SessionRequest from the opening and, before calling launcher.open, asks the teacher in the
 * selection menu for whatever the page left out. openRollCall checks the class and the sign-in
 * before launcher.openRollCall. An empty result means the window opened or the teacher cancelled a
 * choice; any other text is shown as the reason it did not open. rememberInstantCourse only stores
 * three strings for instantCourse() to return.
 */
#include "app/ui/page_session_opener.h"

#include "app/page_command_services.h"
#include "app/sign_in_controller.h"
#include "app/ui/session_launcher.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "session/session_menus.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

QString PageSessionOpener::openSheet(const SheetOpening &opening)
{
    // Online the database holds the class and the sheet; offline the teacher's record.
    const bool online = m_services.signedInOnline();
    TQ8User *record = m_services.teacherRecord();
    // Online, a null record is allowed because the database holds the data; offline, nothing can
    // open without one.
    if (!online && !record)
        return SignInController::kNotSignedIn;
    // This is checked before any menu, so the teacher is not asked to choose for a session that
    // cannot start.
    if (m_services.launcher.isOpen())
        return SessionLauncher::kSessionRunning;

    CommandLine::SessionRequest request {.classId = opening.classId,
                                         .sheetId = opening.sheetId,
                                         .test = opening.mode == 1,
                                         .activityId = opening.activityId};
    TQ8ExamActivity *reopened = nullptr;
    // No sheet given: the teacher picks the function, class and sheet together, and the chosen
    // function decides the test flag, overriding opening.mode.
    if (opening.sheetId <= 0) {
        // Offline, the menu lists the record's classes and sheets; online it receives null.
        const auto choice = SessionMenus::chooseWhatToRun(m_services.menu, online ? nullptr : record);
        if (!choice)
            return {};
        request.test = SessionMenus::runKindOf(choice->function) == RunKind::Test;
        if (online) {
            request.classId = choice->online.classId;
            request.sheetId = choice->online.sheetId;
            // An online History choice reopens that stored activity read-only.
            if (choice->function == SessionMenus::Function::History) {
                request.activityId = choice->online.activityId;
                request.readOnly = true;
            }
        } else {
            request.classId = choice->offline.schoolClass->Id;
            request.sheetId = choice->offline.sheet->Id;
        }
    } else if (opening.classId <= 0 && online) {
        const auto chosen = SessionMenus::choosePresentationClass(m_services.menu, {.sheetId = opening.sheetId});
        if (!chosen)
            return {};
        request.classId = chosen->id;
    } else if (opening.classId <= 0) {
        // The record cannot be null here: offline without a record already returned above.
        TQ8ExamSheet *sheet = record->Sheets().FindById(opening.sheetId);
        if (!sheet)
            return u"没有找到试卷 %1"_s.arg(opening.sheetId);
        const auto chosen = SessionMenus::chooseClassForSheet(m_services.menu, m_services.dialogs, *record, *sheet,
                                                              request.test ? RunKind::Test : RunKind::Interactive);
        if (!chosen)
            return {};
        request.classId = chosen->schoolClass->Id;
        // An earlier activity picked here is handed to the launcher to be shown again.
        reopened = chosen->reopened;
    }
    return m_services.launcher.open(request, record, m_services.mainWindow, reopened);
}

QString PageSessionOpener::openCourseware(int)
{
    // Always refused with kNotProvided, whatever the id.
    return PageCommands::kNotProvided;
}

QString PageSessionOpener::openRollCall(int classId)
{
    // A missing class is refused before the sign-in is checked.
    if (classId <= 0)
        return u"没有当前班级信息，无法点名"_s;
    TQ8User *record = m_services.teacherRecord();
    if (!m_services.signedInOnline() && !record)
        return SignInController::kNotSignedIn;
    return m_services.launcher.openRollCall(classId, record, m_services.mainWindow);
}

void PageSessionOpener::rememberInstantCourse(const QString &courseName, const QString &firstId,
                                              const QString &secondId)
{
    m_instantCourse = {courseName, firstId, secondId};
}
