/*
 * Registers the page commands that answer questions about the signed-in teacher: name, id,
 * department, teaching preferences, and lists of classes, courses and sheets. Names come from
 * s.teacher. Lists are built from the TQ8User record that the sign-in controller returns, and each
 * list command answers an empty string when there is no record. Most commands are wrapped by
 * PageCommands::signedIn; Q8_GET_USERINFO and the two teaching-preference commands are not.
 * Depending on the command, lists come back as PageValues::objectList text, as comma-joined values
 * or as OfflineSheetRows output, chosen by comparing a parameter with kJsonForm or kScriptForm.
 */
#include "app/page_command_teacher.h"

#include "app/page_command_sheet_rows.h"
#include "app/page_command_values.h"
#include "app/sign_in_controller.h"
#include "core/local_settings.h"
#include "dbclient/oracle_session.h"
#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One class as the lists name it: its id and its display name.
struct ClassEntry
{
    int id = 0;
    QString name;
};

// Each class once, in the order met: from the course plans, else from the activities.
QList<ClassEntry> teacherClasses(const TQ8User &record)
{
    QList<ClassEntry> classes;
    // Duplicates are detected by id alone, through a linear scan, so the first name met for an id
    // wins and a later entry with the same id but another name is dropped.
    const auto add = [&classes](int id, const QString &name) {
        for (const ClassEntry &entry : std::as_const(classes))
            if (entry.id == id)
                return;
        classes.append({id, name});
    };
    const TQ8CoursePlanList &plans = record.CoursePlans();
    for (int i = 0; i < plans.Count(); ++i)
        add(plans.Items(i)->ClassId, plans.Items(i)->ClassName);
    // Activities are consulted only when the course plans yield no class at all; the two sources
    // are never merged.
    if (!classes.isEmpty())
        return classes;
    const TQ8ExamSheetList &sheets = record.Sheets();
    for (int i = 0; i < sheets.Count(); ++i) {
        const TQ8ExamActivityList &activities = sheets.Items(i)->Activities;
        for (int j = 0; j < activities.Count(); ++j)
            add(activities.Items(j)->ClassID, activities.Items(j)->ExamClass().ClassName);
    }
    return classes;
}

} // namespace

void PageTeacherCommands::addTo(PageCommandMap &commands)
{
    PageCommandServices &s = m_services;
    // Wraps a command in the sign-in check; each registration passes in its own lambda, which is
    // moved into the wrapper.
    const auto signedIn = [&s](PageCommand command) { return PageCommands::signedIn(s.signIn, std::move(command)); };

    // Not wrapped in the sign-in check, so before sign-in it answers with whatever realName holds.
    commands[u"Q8_GET_USERINFO"_s] = [&s](const PageCall &) -> QString {
        return u"欢迎您，"_s + s.teacher.realName + u"老师"_s;
    };
    commands[u"Q8_GET_USERID"_s] =
        signedIn([&s](const PageCall &) -> QString { return QString::number(s.teacher.userId); });
    commands[u"Q8_GET_USERREALNAME"_s] = signedIn([&s](const PageCall &) -> QString { return s.teacher.realName; });
    commands[u"Q8_GET_USERDEPNAME"_s] = signedIn([this](const PageCall &) -> QString {
        // A null record gives an empty department.
        const TQ8User *teacher = record();
        return teacher ? teacher->DepName : QString();
    });
    // Preferences are read from and written to local settings with no sign-in check, and the write
    // answers an empty string.
    commands[u"Q8_GET_USERTEACHPROS"_s] = [&s](const PageCall &) -> QString { return s.settings.ReadUserTeachPros(); };
    commands[u"Q8_SET_USERTEACHPROS"_s] = [&s](const PageCall &call) -> QString {
        s.settings.WriteUserTeachPros(call.param1);
        return QString();
    };

    commands[u"Q8_GET_CLASSLIST"_s] = signedIn([this](const PageCall &call) -> QString { return classList(call); });
    commands[u"Q8_GET_COURSELISTBYCLASS"_s] =
        signedIn([this](const PageCall &call) -> QString { return courseList(call); });
    commands[u"Q8_GET_USBSHEETLIST"_s] =
        signedIn([this](const PageCall &call) -> QString { return sheetsOfClassAndCourse(call); });
    commands[u"Q8_GET_SECTIONLIST"_s] = signedIn([&s](const PageCall &call) -> QString {
        return PageCommands::require(s.subsystems.serverLists)
            .sections(PageValues::toIntOrZero(call.param1), call.param2);
    });
    commands[u"Q8_GET_OLSHEETLIST"_s] = signedIn([&s](const PageCall &call) -> QString {
        return PageCommands::require(s.subsystems.serverLists)
            .onlineSheets(PageValues::toIntOrZero(call.param1), PageValues::toIntOrZero(call.param2));
    });
    commands[u"Q8_USB_GETSHEETLISTINFO"_s] =
        signedIn([this](const PageCall &call) -> QString { return offlineSheets(call); });
}

TQ8User *PageTeacherCommands::record() const
{
    return m_services.signIn.teacherRecord();
}

QString PageTeacherCommands::classList(const PageCall &call) const
{
    const TQ8User *teacher = record();
    if (!teacher)
        return QString();
    const QList<ClassEntry> classes = teacherClasses(*teacher);
    // When param2 is json the answer is {id,name} objects. Any other value gives a flat list
    // alternating id and name, so classes 3 Alpha and 5 Beta give 3,Alpha,5,Beta.
    if (call.param2 == kJsonForm) {
        QList<PageValues::ListObject> objects;
        for (const ClassEntry &entry : classes)
            objects.append({{u"id"_s, entry.id}, {u"name"_s, entry.name}});
        return PageValues::objectList(objects);
    }
    QStringList values;
    for (const ClassEntry &entry : classes)
        values << QString::number(entry.id) << entry.name;
    return values.join(u',');
}

QString PageTeacherCommands::courseList(const PageCall &call) const
{
    const TQ8User *teacher = record();
    if (!teacher)
        return QString();
    // A malformed class id becomes 0, which matches only plans whose ClassId is 0.
    const int classId = PageValues::toIntOrZero(call.param1);
    QStringList courses;
    const TQ8CoursePlanList &plans = teacher->CoursePlans();
    for (int i = 0; i < plans.Count(); ++i) {
        const TQ8CoursePlan &plan = *plans.Items(i);
        // Courses keep the order in which they are first met, and repeated names are dropped.
        if (plan.ClassId == classId && !courses.contains(plan.CourseName))
            courses.append(plan.CourseName);
    }
    if (call.param2 != kJsonForm)
        return courses.join(u',');
    QList<PageValues::ListObject> objects;
    for (const QString &course : std::as_const(courses))
        objects.append({{u"name"_s, course}});
    return PageValues::objectList(objects);
}

QString PageTeacherCommands::sheetsOfClassAndCourse(const PageCall &call) const
{
    TQ8User *teacher = record();
    if (!teacher)
        return QString();
    // The record is refreshed with the database session before it is read, so this list reflects
    // the record after that refresh, while the other commands read the record as it stands.
    teacher->Refresh(&m_services.session);
    const int classId = PageValues::toIntOrZero(call.param1);
    QList<PageValues::ListObject> objects;
    const TQ8ExamSheetList &sheets = teacher->Sheets();
    for (int i = 0; i < sheets.Count(); ++i) {
        const TQ8ExamSheet &sheet = *sheets.Items(i);
        // The course name must match param2 exactly, case included.
        if (sheet.CourseName != call.param2)
            continue;
        // Keeps the last matching activity in list order: with activities for classes 4, 7 and 4
        // and a classId of 4, the third activity is used.
        const TQ8ExamActivity *last = nullptr;
        for (int j = 0; j < sheet.Activities.Count(); ++j)
            if (sheet.Activities.Items(j)->ClassID == classId)
                last = sheet.Activities.Items(j);
        if (!last)
            continue;
        // testcount is 1 when that last activity has any answers and 0 otherwise, and lasttestid
        // is that activity's Id. Sheets with no activity for the class were skipped above.
        objects.append({{u"id"_s, sheet.Id},
                        {u"title"_s, sheet.Title},
                        {u"typeName"_s, sheet.TypeName},
                        {u"testcount"_s, last->Answers().Count() > 0 ? 1 : 0},
                        {u"lasttestid"_s, last->Id}});
    }
    return PageValues::objectList(objects);
}

QString PageTeacherCommands::offlineSheets(const PageCall &call) const
{
    const TQ8User *teacher = record();
    if (!teacher)
        return QString();
    // When param1 equals JAVASCRIPT the answer is addUsbSheet lines; any other value, including an
    // empty one, gives HTML rows.
    return call.param1 == kScriptForm ? OfflineSheetRows::scriptCalls(teacher->Sheets())
                                      : OfflineSheetRows::htmlRows(teacher->Sheets());
}
