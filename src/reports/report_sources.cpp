/*
 * Gathers the records for a stored activity's report, either from the teacher's loaded data or
 * from the school database, and wraps them in a ReportSource. The entry functions write a
 * selection-menu definition as ini text, let the menu run, read the chosen values back by level
 * name and turn them into a source. loadOnline loads the sheet, the students and the activity, in
 * that order, through one ini cursor and keeps them in Owned, while an offline source only points
 * into the user's sheet. ReportRecords holds raw pointers in both cases, so whatever they point to
 * must outlive the source.
 */
#include "reports/report_sources.h"

#include "core/lectern_error.h"
#include "core/program_info.h"
#include "model/exam_activity.h"
#include "model/exam_activity_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/student_info_list.h"
#include "core/selection_menu.h"
#include "storage/q8_ora_db_ini_file.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The first three equal the Name= entries of the menus below; selectedValue and selectedName find
// a level by these texts.
const QString kClassLevel = u"班级"_s;
const QString kSheetLevel = u"试卷"_s;
const QString kActivityLevel = u"活动"_s;
const QString kPreviousActivity = u"旧的活动"_s;

// A value from the records goes into one ini line: a line break would start another key.
QString oneLine(QString text)
{
    // Carriage returns and line feeds both become a space, so a class name containing a line break
    // stays on one Item line.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The lists of the filters ask for the signed-in teacher's rows.
const QString kUserBinds = u"SqlVarCount=1\nVarName0=i_userid\nVarValue0=%USERID%\n"_s;

QString windowCaption(const QString &names)
{
    // An empty names string gives the bare title with no trailing space.
    return ProgramInfo::kTitle + u" - 报表"_s + (names.isEmpty() ? QString() : u" "_s + names);
}

} // namespace

// Holds the records that loadOnline loads. The source's ReportRecords point into it, so it lives
// on the heap, where its address survives a move of the source.
struct ReportSource::Owned
{
    TQ8ExamSheet sheet;
    TQ8CStudentInfoList students;
    TQ8ExamActivity activity;
};

ReportSource::ReportSource(ReportRecords records, QString caption, int activityId)
    : m_records(records), m_caption(std::move(caption)), m_activityId(activityId)
{
}

ReportSource::~ReportSource() = default;
// A move transfers the unique_ptr while the heap records keep their address, so the moved
// m_records pointers stay valid.
ReportSource::ReportSource(ReportSource &&) noexcept = default;
ReportSource &ReportSource::operator=(ReportSource &&) noexcept = default;

ReportSource ReportSource::loadOnline(TOracleSession &session, int classId, int sheetId, int activityId,
                                      const QString &names)
{
    auto owned = std::make_unique<Owned>();
    TQ8OraDBIniFile db(session);
    // The sheet's own activities are not needed: the report's comes by its id.
    db.SkipSections = QStringList {TQ8ExamActivity::kDatabaseSection};

    db.OpenSection(u"Q8ExamSheet"_s, u"reports.sheet"_s, {u"sheetid"_s}, {sheetId});
    // Eof right after opening means the query returned no row.
    if (db.Eof())
        throw LecternError(u"没有找到试卷（id=%1）"_s.arg(sheetId));
    owned->sheet.LoadFromIni(db, u"Q8ExamSheet"_s);
    db.ClearStack();

    db.OpenSection(u"Students"_s, u"reports.students"_s, {u"classid"_s}, {classId});
    owned->students.LoadFromIni(db, u"Students"_s);
    db.ClearStack();

    db.OpenSection(u"Q8ExamActivity"_s, u"activities.load"_s, {u"examtestid"_s}, {activityId});
    if (db.Eof())
        throw LecternError(u"没有找到答题活动（id=%1）"_s.arg(activityId));
    owned->activity.LoadFromIni(db, u"Q8ExamActivity"_s);
    db.ClearStack();
    // This is checked after loading because the activity is looked up by its id alone.
    if (owned->activity.SheetID != sheetId || owned->activity.ClassID != classId)
        throw LecternError(u"答题活动（id=%1）不属于所选的试卷和班级"_s.arg(activityId));

    // The answers come from the loaded activity. No class is passed, so an online report has no
    // groupings.
    ReportRecords records {&owned->students, nullptr, &owned->activity, &owned->activity.Answers(), &owned->sheet};
    ReportSource source(records, windowCaption(names), activityId);
    // Attached after construction, because the constructor takes only records, caption and id; the
    // pointers already aim at this heap object.
    source.m_owned = std::move(owned);
    return source;
}

namespace ReportEntry {

QString offlineMenuDefinition(const TQ8ExamSheet &sheet)
{
    QString text = u"[Menu]\nFormTitle="_s + ProgramInfo::kTitle +
                   u" - 随堂测试\nTitle=选择答题班级\nRootName=随堂测试\nName=随堂测试\nPathPrompt=当前位置:\n"_s
                   u"[Menu0]\nPrompt=请选择一个班级\nName=班级\nEmptyItem=没有内容\nEnded=1\n"_s;
    // Item values are 1-based positions in sheet.Activities, and chooseOfflineActivity subtracts 1
    // to get the index back.
    text += u"ItemCount=%1\n"_s.arg(sheet.Activities.Count());
    int i = 0;
    for (const TQ8ExamActivity &activity : sheet.Activities) {
        // With two activities this writes Item0 with the first class name and Value0=1, then Item1
        // with the second and Value1=2.
        text += u"Item%1=%2\nValue%1=%3\n"_s.arg(i).arg(oneLine(activity.ExamClass().ClassName)).arg(i + 1);
        ++i;
    }
    return text;
}

QString onlineMenuDefinition()
{
    const QString &user = kUserBinds;
    return u"[Menu]\nFormTitle="_s + ProgramInfo::kTitle +
           u" - 报表查看\nTitle=选择答题活动\nName=报表查看\nRootName="_s + ProgramInfo::kTitle +
           u"\nPathPrompt=当前位置:\n"_s
           u"[Combo0]\nName=班级\nItemSqlText=menus.teacher_classes\n"_s +
           user +
           u"EmptyItem=没有您的任教班级信息\n"_s
           u"[Combo1]\nName=科目\nItemSqlText=reports.menu_courses\n"_s +
           user +
           u"DefaultText=语文\n"_s
           u"[Combo2]\nName=类型\nItemSqlText=reports.menu_sheet_types\n"_s +
           user +
           u"ItemCount=1\nItem0=所有类型\nDefaultText=所有类型\n"_s
           u"[Combo3]\nName=编码\nCanEdit=1\nItemSqlText=reports.menu_sheet_codes\n"_s +
           user +
           u"[Menu0]\nPrompt=请选择一个试卷\nName=试卷\nItemSqlText=reports.menu_sheets\nSqlVarCount=5\n"_s
           u"VarName0=i_userid\nVarValue0=%USERID%\n"_s
           u"VarName1=i_classid\nVarValue1=%SELECTEDVALUE[班级]%\n"_s
           u"VarName2=s_coursename\nVarValue2=%SELECTEDNAME[科目]%\n"_s
           u"VarName3=s_typename\nVarValue3=%SELECTEDNAME[类型]%\n"_s
           u"VarName4=s_sheetcode\nVarValue4=%SELECTEDNAME[编码]%\n"_s
           u"EmptyItem=没有可用的试卷信息\nShowCombos=1\n"_s
           u"[Menu1]\nPrompt=请选择要查看的活动记录\nName=活动\nItemSqlText=reports.menu_activities\nSqlVarCount=3\n"_s
           u"VarName0=i_userid\nVarValue0=%USERID%\n"_s
           u"VarName1=i_classid\nVarValue1=%SELECTEDVALUE[班级]%\n"_s
           u"VarName2=i_sheetid\nVarValue2=%SELECTEDVALUE[试卷]%\n"_s
           u"EmptyItem=没有找到任何记录\nEnded=1\n"_s;
}

std::optional<ReportSource> chooseOfflineActivity(const TQ8User &user, int sheetId, SelectionMenu &menu)
{
    const TQ8ExamSheet *sheet = user.Sheets().FindById(sheetId);
    if (!sheet || !menu.choose(offlineMenuDefinition(*sheet)))
        return std::nullopt;
    bool ok = false;
    // A value that is not a number fails toInt, and one that is out of range is refused; both give
    // nothing, as a cancel does.
    const int index = menu.selectedValue(kClassLevel).toInt(&ok) - 1;
    if (!ok || index < 0 || index >= sheet->Activities.Count())
        return std::nullopt;
    const TQ8ExamActivity &activity = *sheet->Activities.Items(index);
    // Offline the report shows no groups: the class is not handed over.
    ReportRecords records {&activity.ExamClass().Students, nullptr, &activity, &activity.Answers(), sheet};
    // Offline the caption carries no names, and the records stay owned by the user's sheet.
    return ReportSource(records, windowCaption({}), activity.Id);
}

std::optional<OnlineChoice> chooseOnlineActivity(TOracleSession &session, SelectionMenu &menu)
{
    if (!menu.choose(onlineMenuDefinition()))
        return std::nullopt;
    // These are the names for the window caption: the class, then the activity, separated by a
    // space.
    const QString names = menu.selectedName(kClassLevel) + u" "_s + menu.selectedName(kActivityLevel);
    ReportSource source = ReportSource::loadOnline(session, menu.selectedValue(kClassLevel).toInt(),
                                                   menu.selectedValue(kSheetLevel).toInt(),
                                                   menu.selectedValue(kActivityLevel).toInt(), names);
    // A missing or non-numeric value gives 0.
    return OnlineChoice {std::move(source), menu.selectedValue(kPreviousActivity).toInt()};
}

} // namespace ReportEntry
