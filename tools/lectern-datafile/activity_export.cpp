/*
 * Finds one answering activity in a teacher's loaded data and hands its class's students, its
 * answers and its sheet to the activity report, which ReportCsv writes as CSV files.
 */
#include "activity_export.h"

#include "core/lectern_error.h"
#include "model/exam_activity.h"
#include "model/exam_activity_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "reports/activity_report.h"
#include "reports/report_csv.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Found
{
    const TQ8ExamSheet *sheet = nullptr;
    const TQ8ExamActivity *activity = nullptr;
};

// A number above zero is matched against activity ids. Anything else, including "0", is matched
// against Memo without regard to case. The first match in sheet order wins, and no match throws.
Found find(const TQ8User &user, const QString &wanted)
{
    bool numeric = false;
    const int id = wanted.toInt(&numeric);
    for (const TQ8ExamSheet &sheet : user.Sheets())
        for (const TQ8ExamActivity &activity : sheet.Activities)
            if (numeric ? id > 0 && activity.Id == id : activity.Memo.compare(wanted, Qt::CaseInsensitive) == 0)
                return {&sheet, &activity};
    throw LecternError(u"数据文件中没有这个答题活动："_s + wanted);
}

} // namespace

namespace ActivityExport {

QStringList write(const TQ8User &user, const QString &activity, const QString &folder)
{
    const Found found = find(user, activity);
    const ReportRecords records{&found.activity->ExamClass().Students, nullptr, found.activity,
                                 &found.activity->Answers(), found.sheet};
    const ActivityReport report(ReportData::capture(records), {});
    // The file names are built from the argument exactly as given, so a GUID given as the argument
    // appears in the names too.
    return ReportCsv::writeFiles(report, folder, u"activity-"_s + activity);
}

} // namespace ActivityExport
