/*
 * Opens stored reports for the pages. Offline requires the signed-in teacher's record, and online
 * requires an online sign-in. Both throw LecternError otherwise, and then hand over to
 * ReportEntryPoints.
 */
#include "app/ui/page_report_opener.h"

#include "app/sign_in_controller.h"
#include "core/lectern_error.h"
#include "reports/ui/report_entry_points.h"

using namespace Qt::Literals::StringLiterals;

void PageReportOpener::openOffline(int sheetId)
{
    const TQ8User *record = m_services.signIn.teacherRecord();
    if (!record)
        throw LecternError(SignInController::kNotSignedIn);
    ReportEntryPoints::ChooseOfflineActivity(*record, sheetId, m_services.menu, m_services.settings,
                                             m_services.dialogs);
}

void PageReportOpener::openOnline(int classId, int sheetId, int activityId)
{
    if (!m_services.signIn.signedInOnline())
        throw LecternError(u"离线模式下只能查看离线数据中的报表。"_s);
    // A single activity is loaded directly only when all three ids are at least 1. With any id
    // that is zero or less, the teacher chooses in the menu instead.
    if (classId >= 1 && sheetId >= 1 && activityId >= 1)
        ReportEntryPoints::LoadOnlineActivity(m_services.session, classId, sheetId, activityId, m_services.settings,
                                              m_services.dialogs);
    else
        ReportEntryPoints::ChooseOnlineActivity(m_services.session, m_services.menu, m_services.settings,
                                                m_services.dialogs);
}
