// The selection menus' statements against the real lectern-server and the demo school,
// each as the signed-in teacher sees it.

#include "storage/demo_school.h"

#include "app/selection_menu_rows.h"
#include "app/selection_menu_state.h"
#include "core/local_settings.h"
#include "model/signed_in_teacher.h"
#include "storage/reference_lists.h"
#include "support/database_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// A statement with an ended column but no value column, which no menu of the program has,
// and one that shows how a class id arrived.
const QByteArray kProbeCatalogue = "-- statement: menu_probe.ended_without_value\n"
                                   "select '无值'::text as name, 1 as ended;\n"
                                   "-- statement: menu_probe.bound_class\n"
                                   "select coalesce(:i_classid::bigint::text, 'null') as name;\n";

// The program's catalogue and the probe statement, served by a server of the suite's own.
class SelectionMenuDatabaseTest : public DatabaseTest
{
protected:
    // Runs the selection menus' statements against a lectern-server started for this suite with a
    // catalogue folder of its own. The program's .sql files are copied into a temporary folder
    // together with a probe file holding two extra statements, and MiddlewareProcess serves that
    // folder. DatabaseMenuRows turns ReferenceLists' typed rows into MenuRow name, value and ended
    // entries, which the tests compare with the demo school's classes, courses, sheets and
    // activities. Each test queries as the demo teacher, and the last one drives
    // SelectionMenuState over the real rows.
    static void SetUpTestSuite()
    {
        s_catalogue = new QTemporaryDir;
        const QDir source(QStringLiteral(LECTERN_SOURCE_DIR "/db/catalogue"));
        for (const QString &name : source.entryList({u"*.sql"_s}, QDir::Files))
            QFile::copy(source.filePath(name), s_catalogue->filePath(name));
        // The probe file is written into the same folder as the copied statements, since that one
        // folder is what the server reads.
        QFile probe(s_catalogue->filePath(u"menu_probe.sql"_s));
        if (probe.open(QIODevice::WriteOnly))
            probe.write(kProbeCatalogue);
        probe.close();
        MiddlewareProcess::Options options;
        options.catalogueFolder = s_catalogue->path();
        s_server = new MiddlewareProcess(options);
    }
    static void TearDownTestSuite()
    {
        // The base class's suite teardown runs first, and only then is the temporary catalogue
        // deleted.
        DatabaseTest::TearDownTestSuite();
        delete s_catalogue;
        s_catalogue = nullptr;
    }

    // Bind names and values pair up by position and are passed on unchanged.
    QList<MenuRow> rows(const QString &statement, const QStringList &names, const QVariantList &values)
    {
        return m_rows.rows(statement, names, values);
    }

    static inline QTemporaryDir *s_catalogue = nullptr;
    // m_lists is built from the session before m_rows, which is built from m_lists, so the
    // declaration order matters here.
    ReferenceLists m_lists {m_session};
    DatabaseMenuRows m_rows {m_lists};
};

// The value is the id as decimal text, and the ended flag is left empty.
MenuRow row(const QString &name, qint64 value)
{
    return {name, QString::number(value), {}};
}

const QString kUser = u"i_userid"_s;

} // namespace

TEST_F(SelectionMenuDatabaseTest, TheTeachersClassesCoursesAndSheets)
{
    const QList<MenuRow> classes {row(u"七年级(1)班"_s, kDemoClass), row(u"七年级(2)班"_s, kOtherClass)};
    EXPECT_EQ(rows(u"menus.teacher_classes"_s, {kUser}, {kDemoTeacher}), classes);
    // Courses come back as names only, with an empty value.
    EXPECT_EQ(rows(u"menus.teacher_courses_of_class"_s, {kUser, u"i_classid"_s}, {kDemoTeacher, kDemoClass}),
              (QList<MenuRow> {{u"数学"_s, {}, {}}}));
    const auto sheets = rows(u"menus.sheets_for_class_course"_s, {kUser, u"i_classid"_s, u"s_course"_s},
                             {kDemoTeacher, kDemoClass, u"数学"_s});
    ASSERT_FALSE(sheets.isEmpty());
    // Only the last sheet is checked, and it must be the demo sheet with its id as value.
    EXPECT_EQ(sheets.last(), row(u"七年级数学 第一章 有理数 随堂练习"_s, kDemoSheet));
    EXPECT_TRUE(rows(u"menus.sheets_for_class_course"_s, {kUser, u"i_classid"_s, u"s_course"_s},
                     {kDemoTeacher, kDemoClass, u"语文"_s})
                    .isEmpty());

    EXPECT_EQ(rows(u"menus.teacher_classes_for_sheet"_s, {kUser, u"i_shtid"_s}, {kDemoTeacher, kDemoSheet}), classes);
    // These are the course and grade ids the course-grade statement is bound with here. Chinese
    // with grade seven finds no classes, matching the empty sheet list for 语文 above.
    constexpr qint64 kMathematics = 2;
    constexpr qint64 kChinese = 1;
    constexpr qint64 kGradeSeven = 1;
    const QStringList courseGrade {kUser, u"i_courseid"_s, u"i_gradeid"_s};
    EXPECT_EQ(rows(u"menus.teacher_classes_for_course_grade"_s, courseGrade, {kDemoTeacher, kMathematics, kGradeSeven}),
              classes);
    EXPECT_TRUE(rows(u"menus.teacher_classes_for_course_grade"_s, courseGrade, {kDemoTeacher, kChinese, kGradeSeven})
                    .isEmpty());
}

TEST_F(SelectionMenuDatabaseTest, PastActivitiesOfASheetNamedByClassAndTime)
{
    // Adds an activity of the demo sheet for the other class, and the check below expects it as
    // the first row.
    const qint64 activity = addActivity(m_session, kDemoSheet, kOtherClass, u"随堂测试"_s);
    const auto activities = rows(u"menus.activities_of_sheet"_s, {kUser, u"i_shtid"_s}, {kDemoTeacher, kDemoSheet});
    ASSERT_FALSE(activities.isEmpty());
    EXPECT_EQ(activities[0].value, QString::number(activity));
    EXPECT_TRUE(activities[0].name.startsWith(u"七年级(2)班 "_s)) << activities[0].name.toStdString();
    // Only the length is compared. The name is the class, a space, and a timestamp shaped like
    // yyyy-MM-dd hh:mm.
    EXPECT_EQ(activities[0].name.size(), u"七年级(2)班 2024-09-10 08:00"_s.size());
}

TEST_F(SelectionMenuDatabaseTest, NothingOfAnotherTeacherOrAnotherSchool)
{
    // A teacher and a sheet belonging to another school. The demo teacher's queries must not reach
    // them, and the other teacher sees no classes here.
    constexpr qint64 kOtherSchoolsTeacher = 2001;
    constexpr qint64 kOtherSchoolsSheet = 3;
    EXPECT_TRUE(rows(u"menus.teacher_classes"_s, {kUser}, {kOtherSchoolsTeacher}).isEmpty());
    EXPECT_TRUE(rows(u"menus.teacher_classes_for_sheet"_s, {kUser, u"i_shtid"_s}, {kDemoTeacher, kOtherSchoolsSheet})
                    .isEmpty());
    EXPECT_TRUE(
        rows(u"menus.activities_of_sheet"_s, {kUser, u"i_shtid"_s}, {kDemoTeacher, kOtherSchoolsSheet}).isEmpty());
}

TEST_F(SelectionMenuDatabaseTest, EmptyLevelValuesBindAsNull)
{
    // A level that asks for a class not chosen yet finds nothing rather than class 0 or an error.
    EXPECT_TRUE(
        rows(u"menus.teacher_courses_of_class"_s, {kUser, u"i_classid"_s}, {kDemoTeacher, QVariant()}).isEmpty());
    const auto typed = m_lists.NameValueRows(u"menu_probe.ended_without_value"_s, {}, {});
    ASSERT_EQ(typed.size(), 1);
    // The raw typed row keeps five entries. DatabaseMenuRows reduces it to the name, an empty
    // value and ended 1.
    EXPECT_EQ(typed[0], (QVariantList {u"无值"_s, 0, QVariant(), 1, qint64(1)}));
    EXPECT_EQ(rows(u"menu_probe.ended_without_value"_s, {}, {}), (QList<MenuRow> {{u"无值"_s, {}, 1}}));
}

TEST_F(SelectionMenuDatabaseTest, TheClassChooserEndsWithTheClassIdOfTheDatabase)
{
    QTemporaryDir folder;
    LocalSettings settings(folder.filePath(u"Lectern.ini"_s));
    SignedInTeacher teacher;
    teacher.userId = kDemoTeacher;
    // Uses the database rows, so the class chooser lists exactly the demo teacher's two classes.
    SelectionMenuState state(m_rows, teacher, settings);
    state.setDefinition(u"[Menu]\nName=班级设置\n[Menu0]\nName=班级\nItemSqlText=menus.teacher_classes\n"
                        "SqlVarCount=1\nVarName0=i_userid\nVarValue0=%USERID%\nEnded=1\n"_s);
    ASSERT_EQ(state.choices().size(), 2);
    // Level 0 is ended, so selecting the other class by its id accepts the menu with that class
    // chosen.
    EXPECT_EQ(state.selectItemByValue(QString::number(kOtherClass)), SelectionMenuState::Outcome::Accepted);
    EXPECT_EQ(state.selectedName(u"班级"_s), u"七年级(2)班"_s);
}
