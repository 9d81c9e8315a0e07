#pragma once

class Dialogs;
class LocalSettings;
class SelectionMenu;
class TOracleSession;
class TQ8User;

// The main window's ways to the report of a stored activity: the teacher picks it in the
// selection menu, and the report window shows it modally, owned by the application.
namespace ReportEntryPoints {

// Among the activities of the teacher's sheet in the offline data; answers the activity's
// id, or -1 when the sheet is not there or the teacher cancels.
int ChooseOfflineActivity(const TQ8User &user, int sheetId, SelectionMenu &menu, LocalSettings &settings,
                          Dialogs &dialogs);
// By class, sheet and activity from the database; answers the menu's "旧的活动" value (0
// when it has none), or -1 when the teacher cancels. Loading errors propagate.
int ChooseOnlineActivity(TOracleSession &session, SelectionMenu &menu, LocalSettings &settings, Dialogs &dialogs);
// A known activity from the database. Loading errors propagate.
void LoadOnlineActivity(TOracleSession &session, int classId, int sheetId, int activityId, LocalSettings &settings,
                        Dialogs &dialogs);

} // namespace ReportEntryPoints
