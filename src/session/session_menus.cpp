/*
 * Builds the ini text of each session menu and reads the choice back once SelectionMenu::choose
 * returns true. Each chooser shows the text from its builder, then reads selectedValue under the
 * same level name the builder wrote as that level's Name. It returns nothing on a cancel or on a
 * value that fails its checks. Online menus get their items from named database queries, whose
 * bind variables refer to the user id placeholder or to earlier levels' selections. Offline menus
 * write their items from the user's course plans and sheets, and chooseWhatToRun chains the
 * function menu with one of the two class-and-sheet menus.
 */
#include "session/session_menus.h"

#include "core/dialogs.h"
#include "core/program_info.h"
#include "core/selection_menu.h"
#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_activity_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_question_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "session/session_menu_text.h"
#include "userdata/q8_user.h"

#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace SessionMenus {

namespace {

// The function captions are also the items' values, which chooseFunction compares against.
const QString kInteractive = u"随堂互动"_s;
const QString kTest = u"随堂测试"_s;
const QString kHistory = u"答题历史"_s;
const QString kClassroom = u"互动课堂"_s;
// The level names are written as each level's Name and also passed to selectedValue, so a change
// here changes both sides.
const QString kFunctionLevel = u"功能"_s;
const QString kClassLevel = u"班级"_s;
const QString kCourseLevel = u"科目"_s;
const QString kSheetLevel = u"试卷"_s;
const QString kActivityLevel = u"活动"_s;
const QString kStartLevel = u"开始题号"_s;
const QString kPaperLevel = u"试卷号"_s;
const QString kNothing = u"没有内容"_s;
const QString kNoTeacherClasses = u"没有您的任教班级信息"_s;
const QString kNoSheets = u"没有可用的试卷信息"_s;

// Every online query binds i_userid to the user id placeholder.
const SessionMenuText::Variable kUser {u"i_userid"_s, SessionMenuText::kUserIdVariable};

QString formTitle(const QString &suffix)
{
    return ProgramInfo::kTitle + suffix;
}

// The positive id chosen at the level; nothing for a cancelled menu or no id.
std::optional<int> chosenId(const SelectionMenu &menu, const QString &level)
{
    // toInt fails on empty text, so a level with no selection gives nothing; "0" and negative ids
    // are refused as well.
    bool ok = false;
    const int id = menu.selectedValue(level).toInt(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

QString classNameOf(const TQ8CoursePlan &plan)
{
    const QString name = plan.TeachClass().ClassName;
    // Falls back to the plan's own ClassName when its teaching class has no name.
    return name.isEmpty() ? plan.ClassName : name;
}

// One entry per class: a class taught in several courses is offered once.
QList<const TQ8CoursePlan *> classPlans(const TQ8User &user, const TQ8ExamSheet *fitting = nullptr)
{
    QList<const TQ8CoursePlan *> plans;
    QList<int> classIds;
    for (int i = 0; i < user.CoursePlans().Count(); ++i) {
        const TQ8CoursePlan *plan = user.CoursePlans().Items(i);
        // A class id is recorded only after its plan passes the filters. So if a class's first
        // plan has another course, a later plan of the same class with the sheet's course still
        // adds that class.
        if (classIds.contains(plan->ClassId))
            continue;
        // An empty grade or course name on the sheet skips that test.
        if (fitting && !fitting->GradeName.isEmpty() && fitting->GradeName != plan->TeachClass().GradeName)
            continue;
        if (fitting && !fitting->CourseName.isEmpty() && fitting->CourseName != plan->CourseName)
            continue;
        classIds.append(plan->ClassId);
        plans.append(plan);
    }
    return plans;
}

void addClassItems(SessionMenuText &text, const QList<const TQ8CoursePlan *> &plans, bool withSheets)
{
    // With withSheets, item i gets child id i, in the same order as the Menu0_Item sections that
    // offlineClassSheetMenu writes per plan.
    text.value(u"ItemCount"_s, int(plans.size()));
    for (int i = 0; i < plans.size(); ++i)
        text.item(i, classNameOf(*plans[i]), QString::number(plans[i]->ClassId), withSheets ? i : -1);
}

} // namespace

RunKind runKindOf(Function function)
{
    // Every function but Test runs as Interactive, History included.
    return function == Function::Test ? RunKind::Test : RunKind::Interactive;
}

QString suffixOf(RunKind kind)
{
    // Interactive and MultiPerScreen fall out of the switch to the interactive suffix.
    switch (kind) {
    case RunKind::Test:
        return u" - "_s + kTest;
    case RunKind::Presentation:
        return u" - "_s + kClassroom;
    case RunKind::Interactive:
    case RunKind::MultiPerScreen:
        break;
    }
    return u" - "_s + kInteractive;
}

QString functionMenu(bool online)
{
    // History is listed only online.
    QStringList functions {kInteractive, kTest};
    if (online)
        functions.append(kHistory);
    SessionMenuText text(formTitle(u" - "_s + kClassroom), u"请选择功能"_s, kClassroom, kClassroom);
    text.section(u"Menu0"_s).level(kFunctionLevel, u"请选择功能"_s, kNothing);
    text.value(u"ItemCount"_s, int(functions.size()));
    for (int i = 0; i < functions.size(); ++i)
        text.item(i, functions[i], functions[i]);
    return text.ended().text();
}

std::optional<Function> chooseFunction(SelectionMenu &menu, bool online)
{
    if (!menu.choose(functionMenu(online)))
        return std::nullopt;
    const QString chosen = menu.selectedValue(kFunctionLevel);
    if (chosen == kInteractive)
        return Function::Interactive;
    if (chosen == kTest)
        return Function::Test;
    // History counts only when online, matching what functionMenu listed; any other value gives
    // nothing.
    if (chosen == kHistory && online)
        return Function::History;
    return std::nullopt;
}

QString onlineClassSheetMenu(Function function)
{
    const bool history = function == Function::History;
    const QString name = history ? u"课堂互动历史"_s : function == Function::Test ? kTest : kInteractive;
    const QString title = history ? u"选择答题活动"_s : u"选择答题班级和试卷"_s;
    // The later levels read earlier choices through placeholders: the course query binds i_classid
    // to the chosen class, and the sheet query also binds s_course to the chosen course.
    const SessionMenuText::Variable chosenClass {u"i_classid"_s, SessionMenuText::selectedValueOf(kClassLevel)};
    SessionMenuText text(formTitle(u" - "_s + name), title, name, name);
    text.section(u"Menu0"_s)
        .level(kClassLevel, u"请选择一个班级"_s, kNoTeacherClasses)
        .query(u"menus.teacher_classes"_s, {kUser});
    text.section(u"Menu1"_s)
        .level(kCourseLevel, u"请选择科目"_s, kNothing)
        .query(u"menus.teacher_courses_of_class"_s, {kUser, chosenClass});
    text.section(u"Menu2"_s)
        .level(kSheetLevel, u"请选择一个试卷"_s, kNoSheets)
        .query(u"menus.sheets_for_class_course"_s,
               {kUser, chosenClass, {u"s_course"_s, SessionMenuText::selectedValueOf(kCourseLevel)}});
    // Only the history adds a fourth level, which lists the chosen sheet's activities.
    if (history)
        text.section(u"Menu3"_s)
            .level(kActivityLevel, u"请选择要查看的活动记录"_s, u"没有找到任何记录"_s)
            .query(u"menus.activities_of_sheet"_s,
                   {kUser, {u"i_shtid"_s, SessionMenuText::selectedValueOf(kSheetLevel)}});
    return text.ended().text();
}

std::optional<OnlineChoice> chooseOnlineClassSheet(SelectionMenu &menu, Function function)
{
    if (!menu.choose(onlineClassSheetMenu(function)))
        return std::nullopt;
    // Only the class and sheet ids are read back; the course level only narrows the sheet query.
    const std::optional<int> classId = chosenId(menu, kClassLevel);
    const std::optional<int> sheetId = chosenId(menu, kSheetLevel);
    if (!classId || !sheetId)
        return std::nullopt;
    OnlineChoice choice {.classId = *classId, .sheetId = *sheetId};
    // The history needs an activity as well; without one the whole choice is dropped.
    if (function == Function::History) {
        const std::optional<int> activityId = chosenId(menu, kActivityLevel);
        if (!activityId)
            return std::nullopt;
        choice.activityId = *activityId;
    }
    return choice;
}

QString offlineClassSheetMenu(const TQ8User &user)
{
    const QList<const TQ8CoursePlan *> plans = classPlans(user);
    SessionMenuText text(formTitle(u" - "_s + kClassroom), u"选择答题班级和试卷"_s, kClassroom, kClassroom);
    text.section(u"Menu0"_s).level(kClassLevel, u"请选择一个班级"_s, kNothing);
    addClassItems(text, plans, true);
    QStringList sheets;
    QStringList positions;
    // Sheets with Id <= 0 are skipped, but the value kept is the 1-based position in
    // user.Sheets(), not a running count. With position 1 empty and position 2 filled, the only
    // item reads 位置2 and its title, with value 2.
    for (int i = 0; i < user.Sheets().Count(); ++i) {
        const TQ8ExamSheet *sheet = user.Sheets().Items(i);
        if (sheet->Id <= 0)
            continue; // an empty position
        sheets.append(u"位置%1 %2"_s.arg(i + 1).arg(sheet->Title));
        positions.append(QString::number(i + 1));
    }
    // Each class gets its own sheet section holding the same sheet list, and each section ends the
    // menu.
    for (int i = 0; i < plans.size(); ++i) {
        text.section(u"Menu0_Item%1"_s.arg(i)).level(kSheetLevel, u"请选择一个试卷"_s, kNoSheets);
        text.value(u"ItemCount"_s, int(sheets.size()));
        for (int j = 0; j < sheets.size(); ++j)
            text.item(j, sheets[j], positions[j]);
        text.ended();
    }
    return text.text();
}

std::optional<OfflineChoice> chooseOfflineClassSheet(SelectionMenu &menu, const TQ8User &user)
{
    if (!menu.choose(offlineClassSheetMenu(user)))
        return std::nullopt;
    const std::optional<int> classId = chosenId(menu, kClassLevel);
    const std::optional<int> position = chosenId(menu, kSheetLevel);
    // The position is 1-based and chosenId has already refused values below 1, so a position up to
    // the count keeps Items(*position - 1) in range.
    if (!classId || !position || *position > user.Sheets().Count())
        return std::nullopt;
    // The class is looked up among the course plans' teaching classes; an id that is not found
    // gives nothing.
    const TQ8C_Class *schoolClass = user.CoursePlans().TeachClassById(*classId);
    if (!schoolClass)
        return std::nullopt;
    return OfflineChoice {
        .schoolClass = schoolClass, .sheet = user.Sheets().Items(*position - 1), .sheetPosition = *position};
}

std::optional<StartChoice> chooseWhatToRun(SelectionMenu &menu, const TQ8User *offlineData)
{
    // Online means offlineData is null, so the history entry appears only without offline data.
    const std::optional<Function> function = chooseFunction(menu, offlineData == nullptr);
    if (!function)
        return std::nullopt;
    // Only the branch taken fills its part of the choice; the other part keeps its defaults of -1
    // ids or null pointers.
    StartChoice choice {.function = *function};
    if (offlineData) {
        const std::optional<OfflineChoice> offline = chooseOfflineClassSheet(menu, *offlineData);
        if (!offline)
            return std::nullopt;
        choice.offline = *offline;
    } else {
        const std::optional<OnlineChoice> online = chooseOnlineClassSheet(menu, *function);
        if (!online)
            return std::nullopt;
        choice.online = *online;
    }
    return choice;
}

QString classForSheetMenu(const TQ8User &user, const TQ8ExamSheet &sheet, RunKind kind)
{
    SessionMenuText text(formTitle(suffixOf(kind)), u"选择答题班级"_s, kClassLevel, kClassLevel);
    text.section(u"Menu0"_s).level(kClassLevel, u"请选择一个班级"_s, kNothing);
    // Filters by the sheet's grade and course; the items open no child levels, so one level ends
    // the menu.
    addClassItems(text, classPlans(user, &sheet), false);
    return text.ended().text();
}

std::optional<ClassForSheet> chooseClassForSheet(SelectionMenu &menu, Dialogs &dialogs, const TQ8User &user,
                                                 const TQ8ExamSheet &sheet, RunKind kind)
{
    if (!menu.choose(classForSheetMenu(user, sheet, kind)))
        return std::nullopt;
    const std::optional<int> classId = chosenId(menu, kClassLevel);
    // A missing id and an unknown class both give nothing.
    const TQ8C_Class *schoolClass = classId ? user.CoursePlans().TeachClassById(*classId) : nullptr;
    if (!schoolClass)
        return std::nullopt;
    ClassForSheet choice {.schoolClass = schoolClass};
    TQ8ExamActivity *last = nullptr;
    // Scans every activity, so the last one of this class in list order is kept.
    for (int i = 0; i < sheet.Activities.Count(); ++i)
        if (sheet.Activities.Items(i)->ClassID == *classId)
            last = sheet.Activities.Items(i);
    // Only an activity whose Memo lacks the run-over tag prompts the question. Yes reopens it, No
    // starts without it, and Cancel drops the whole choice.
    if (last && !last->Memo.contains(TQ8ExamActivity::kRunOverTag)) {
        switch (dialogs.askYesNoCancel(ProgramInfo::kTitle, u"该试卷已经被使用过。是否显示最近一次的答题结果？"_s)) {
        case Dialogs::Choice::Yes:
            choice.reopened = last;
            break;
        case Dialogs::Choice::No:
            break;
        case Dialogs::Choice::Cancel:
            return std::nullopt;
        }
    }
    return choice;
}

QString presentationClassMenu(const PresentationScope &scope)
{
    SessionMenuText text(formTitle(u" - "_s + kClassroom), u"选择答题班级"_s, kClassroom, kClassroom);
    text.section(u"Menu0"_s).level(kClassLevel, u"请选择班级"_s, u"没有符合条件的任教班级信息"_s);
    // A positive sheetId selects the sheet query; otherwise the course and grade ids are bound,
    // even when they are 0.
    if (scope.sheetId > 0)
        text.query(u"menus.teacher_classes_for_sheet"_s, {kUser, {u"i_shtid"_s, QString::number(scope.sheetId)}});
    else
        text.query(u"menus.teacher_classes_for_course_grade"_s, {kUser,
                                                                 {u"i_courseid"_s, QString::number(scope.courseId)},
                                                                 {u"i_gradeid"_s, QString::number(scope.gradeId)}});
    return text.ended().text();
}

std::optional<ChosenClass> choosePresentationClass(SelectionMenu &menu, const PresentationScope &scope)
{
    // The only chooser here that passes a waiting text to choose.
    if (!menu.choose(presentationClassMenu(scope), u"正在加载数据，请稍候..."_s))
        return std::nullopt;
    const std::optional<int> classId = chosenId(menu, kClassLevel);
    if (!classId)
        return std::nullopt;
    // The name comes from selectedName, apart from the id, which is read from the value.
    return ChosenClass {.id = *classId, .name = menu.selectedName(kClassLevel)};
}

QString startQuestionMenu(const TQ8ExamQuestionList &questions)
{
    SessionMenuText text(formTitle(u" - 开始"_s), u"选择从哪个题目开始"_s, kStartLevel, kStartLevel);
    text.section(u"Menu0"_s).level(kStartLevel, u"请选择开始题号"_s, kNothing);
    text.value(u"ItemCount"_s, questions.Count());
    for (int i = 0; i < questions.Count(); ++i)
        text.item(i, u"题目%1 %2"_s.arg(i + 1).arg(questions.Items(i)->Title), QString::number(i + 1));
    return text.ended().text();
}

std::optional<int> chooseStartQuestion(SelectionMenu &menu, const TQ8ExamQuestionList &questions)
{
    if (!menu.choose(startQuestionMenu(questions)))
        return std::nullopt;
    const std::optional<int> number = chosenId(menu, kStartLevel);
    if (!number || *number > questions.Count())
        return std::nullopt;
    // Turns the 1-based number into an index: choosing 题目3 returns 2.
    return *number - 1;
}

QString paperNumberMenu()
{
    SessionMenuText text(formTitle(u" - "_s + kClassroom), u"选择收集答案的试卷号"_s, kPaperLevel, kPaperLevel);
    text.section(u"Menu0"_s).level(kPaperLevel, u"请选择试卷号"_s, kNothing);
    // Numbers run from 0 to kMaxPaperNumber, so 6 gives seven items.
    text.value(u"ItemCount"_s, kMaxPaperNumber + 1);
    for (int number = 0; number <= kMaxPaperNumber; ++number)
        text.item(number, QString::number(number), QString::number(number));
    return text.ended().text();
}

std::optional<int> choosePaperNumber(SelectionMenu &menu)
{
    if (!menu.choose(paperNumberMenu()))
        return std::nullopt;
    // Parsed here directly because chosenId refuses 0, which is a valid paper number.
    bool ok = false;
    const int number = menu.selectedValue(kPaperLevel).toInt(&ok);
    if (!ok || number < 0 || number > kMaxPaperNumber)
        return std::nullopt;
    return number;
}

} // namespace SessionMenus
