/*
 * Opens the report window on an activity that is either picked through ReportEntry or loaded by
 * id. Each entry point builds a ReportSource, and showReport refreshes a window on it and runs it
 * until the teacher closes it.
 */
#include "reports/ui/report_entry_points.h"

#include "reports/report_sources.h"
#include "reports/ui/report_window.h"

namespace {

void showReport(ReportSource source, LocalSettings &settings, Dialogs &dialogs)
{
    // The window lives on this stack frame and is gone once exec returns.
    TfrmQ8CReport window(settings, dialogs);
    window.SetSource(std::move(source));
    window.RefreshReport();
    window.exec();
}

} // namespace

namespace ReportEntryPoints {

int ChooseOfflineActivity(const TQ8User &user, int sheetId, SelectionMenu &menu, LocalSettings &settings,
                          Dialogs &dialogs)
{
    std::optional<ReportSource> source = ReportEntry::chooseOfflineActivity(user, sheetId, menu);
    if (!source)
        return -1;
    // This is read before the source is moved into the window.
    const int activityId = source->activityId();
    showReport(std::move(*source), settings, dialogs);
    return activityId;
}

int ChooseOnlineActivity(TOracleSession &session, SelectionMenu &menu, LocalSettings &settings, Dialogs &dialogs)
{
    std::optional<ReportEntry::OnlineChoice> choice = ReportEntry::chooseOnlineActivity(session, menu);
    if (!choice)
        return -1;
    showReport(std::move(choice->source), settings, dialogs);
    // This is the menu's earlier activity, not the one just shown.
    return choice->previousActivity;
}

void LoadOnlineActivity(TOracleSession &session, int classId, int sheetId, int activityId, LocalSettings &settings,
                        Dialogs &dialogs)
{
    showReport(ReportSource::loadOnline(session, classId, sheetId, activityId), settings, dialogs);
}

} // namespace ReportEntryPoints
