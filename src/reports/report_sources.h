#pragma once

#include "reports/report_data.h"

#include <QString>

#include <memory>
#include <optional>

class SelectionMenu;
class TOracleSession;
class TQ8CStudentInfoList;
class TQ8ExamActivity;
class TQ8ExamSheet;
class TQ8User;

// A stored activity chosen for its report: the records the report reads and the caption
// of the window. Records loaded from the database belong to it; offline ones to the
// teacher's record, which must outlive it.
class ReportSource
{
public:
    ReportSource(ReportRecords records, QString caption, int activityId);
    ~ReportSource();
    ReportSource(ReportSource &&) noexcept;
    ReportSource &operator=(ReportSource &&) noexcept;

    // From the school database; throws when the activity or its sheet is not there (or
    // the activity belongs to another sheet or class) and for database errors.
    static ReportSource loadOnline(TOracleSession &session, int classId, int sheetId, int activityId,
                                   const QString &names = {});

    const ReportRecords &records() const { return m_records; }
    const QString &caption() const { return m_caption; }
    int activityId() const { return m_activityId; }

private:
    struct Owned;

    ReportRecords m_records;
    QString m_caption;
    int m_activityId = 0;
    std::unique_ptr<Owned> m_owned;
};

// The report entry points of the main window: the teacher picks a stored activity in the
// selection menu, offline among the activities of one of their sheets, online by class,
// sheet and activity.
namespace ReportEntry {

QString offlineMenuDefinition(const TQ8ExamSheet &sheet);
QString onlineMenuDefinition();

// Nothing when the teacher has no sheet with that id or cancels.
std::optional<ReportSource> chooseOfflineActivity(const TQ8User &user, int sheetId, SelectionMenu &menu);

struct OnlineChoice
{
    ReportSource source;
    int previousActivity = 0; // the menu's "旧的活动" value, 0 when it has none
};
// Nothing when the teacher cancels; loading errors propagate.
std::optional<OnlineChoice> chooseOnlineActivity(TOracleSession &session, SelectionMenu &menu);

} // namespace ReportEntry
