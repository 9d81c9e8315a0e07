/*
 * Tests how report sources are built and checked against each other. The demo teacher's records
 * give an ActivityReport with known figures. A stored, password-protected user data file is read
 * back and an activity in it is chosen through a scripted menu. The online menu definition is
 * checked, and the data-file tool is run as a separate process to export CSV. The database tests
 * save a sheet and its activities through the model's own save path, then read them back through
 * loadOnline and the menu statements. Offline, online and demo sources are compared through
 * reportOf and expectSame, so all three must yield the same report.
 */
#include "demo_activity.h"
#include "report_texts.h"
#include "support/scripted_menu.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "model/data_level.h"
#include "reports/activity_report.h"
#include "reports/report_sources.h"
#include "storage/q8_ora_db_ini_file.h"
#include "storage/reference_lists.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using DemoActivity::DemoTeacher;
using DemoActivity::kDemoTeacher;

using ReportTexts::expectSame;
using ReportTexts::reportOf;

TEST(ReportSourcesTest, TheDemoClassesReportHasTheExpectedFigures)
{
    const DemoTeacher demo;
    const ActivityReport report = reportOf(demo.records());
    // 40 students, every tenth absent; 12 answerable questions of 10 points each.
    EXPECT_EQ(report.answeredQuestions().size(), 12);
    // The full mark is the sum of the answerable questions' points: 12 × 10 = 120.
    EXPECT_EQ(report.bands().fullMark(), 120);
    // Only students who are present count as answering: 40 − 4 absent = 36.
    EXPECT_EQ(report.ranking().answering, 36);
    // The class totals are read from the summary text of the last student row.
    EXPECT_TRUE(report.studentRows().last().summary.contains(u" 共40人 缺席4人 回答人数:36 "_s));
    // Every answering student must fall into exactly one band, so the band counts add up to 36. A
    // score outside every band would make the sum fall short.
    int counted = 0;
    for (const BandCount &band : report.ranking().bands)
        counted += band.count;
    EXPECT_EQ(counted, 36);
}

TEST(ReportSourcesTest, AnOfflineActivityIsChosenAmongTheSheetsActivities)
{
    DemoTeacher demo;
    QTemporaryDir folder;
    // The file is saved with a password and read into a fresh user that only knows the login and
    // that password, so the choice below works from the file and not from the in-memory demo.
    demo.user.SetFileAccess({}, DemoUserData::kPassword, true);
    demo.user.SaveToFile(folder.path());
    TQ8User stored;
    stored.UserName = DemoUserData::kLogin;
    stored.SetFileAccess({}, DemoUserData::kPassword, true);
    stored.ReadDataFile(demo.user.DataFilePath(folder.path()));

    ScriptedMenu menu;
    // The scripted menu answers the class combo with value 1, which is the value of the menu's
    // only class item.
    menu.values.insert(u"班级"_s, u"1"_s);
    const auto source = ReportEntry::chooseOfflineActivity(stored, DemoUserData::kSheetId, menu);
    ASSERT_TRUE(source);
    // One menu definition is recorded for each menu shown, so its text can be checked.
    ASSERT_EQ(menu.definitions.size(), 1);
    EXPECT_TRUE(menu.definitions[0].startsWith(u"[Menu]\nFormTitle=晨曦学堂 - 随堂测试\nTitle=选择答题班级\n"_s));
    EXPECT_TRUE(menu.definitions[0].endsWith(u"ItemCount=1\nItem0=七年级(1)班\nValue0=1\n"_s));
    EXPECT_FALSE(source->records().schoolClass) << "no groups for a stored activity";
    // Comparing whole reports checks that the file round trip keeps every figure the report is
    // built from.
    expectSame(reportOf(source->records()), reportOf(demo.records()));

    // With confirm off, the first call still shows its menu (the second recorded definition) but
    // returns nothing. The unknown sheet 4711 returns nothing without showing a menu.
    menu.confirm = false;
    EXPECT_FALSE(ReportEntry::chooseOfflineActivity(stored, DemoUserData::kSheetId, menu));
    EXPECT_FALSE(ReportEntry::chooseOfflineActivity(stored, 4711, menu));
    EXPECT_EQ(menu.definitions.size(), 2) << "no menu without the sheet";
}

TEST(ReportSourcesTest, TheOnlineMenuNamesCatalogueStatementsAndThePartsPlaceholders)
{
    // The definition is checked in fragments. Combo and menu sections name catalogue statements by
    // key and declare bind variables, and later binds take earlier selections through the
    // %SELECTEDNAME[...]% and %SELECTEDVALUE[...]% placeholders.
    const QString definition = ReportEntry::onlineMenuDefinition();
    for (const QString &line :
         {u"[Combo0]\nName=班级\nItemSqlText=menus.teacher_classes\nSqlVarCount=1\nVarName0=i_userid\n"_s,
          u"[Combo3]\nName=编码\nCanEdit=1\nItemSqlText=reports.menu_sheet_codes\n"_s,
          u"VarName4=s_sheetcode\nVarValue4=%SELECTEDNAME[编码]%\n"_s,
          u"[Menu1]\nPrompt=请选择要查看的活动记录\nName=活动\nItemSqlText=reports.menu_activities\n"_s,
          u"VarName2=i_sheetid\nVarValue2=%SELECTEDVALUE[试卷]%\nEmptyItem=没有找到任何记录\nEnded=1\n"_s})
        EXPECT_TRUE(definition.contains(line)) << line.toStdString();

    ScriptedMenu menu;
    menu.confirm = false;
    ScriptedDialogs dialogs;
    TOracleSession notConnected(dialogs); // a cancelled menu loads nothing
    EXPECT_FALSE(ReportEntry::chooseOnlineActivity(notConnected, menu));
}

TEST(ReportSourcesTest, TheDataFileToolExportsAnActivityAsCsv)
{
    DemoTeacher demo;
    // A fixed id makes the export file names, activity-4321-*.csv, predictable.
    demo.activity().Id = 4321;
    QTemporaryDir folder;
    demo.user.SetFileAccess({}, DemoUserData::kPassword, true);
    demo.user.SaveToFile(folder.path());

    QProcess tool;
    const QString out = folder.filePath(u"导出"_s);
    // LECTERN_DATAFILE_PROGRAM is a macro that expands to the tool's path string.
    tool.start(QStringLiteral(LECTERN_DATAFILE_PROGRAM),
               {u"export"_s, demo.user.DataFilePath(folder.path()), u"--user"_s, DemoUserData::kLogin, u"--activity"_s,
                u"4321"_s, u"--out"_s, out});
    // This run passes no --password, so a line is fed on standard input instead. Closing the write
    // channel ends that input.
    tool.write("lectern\n");
    tool.closeWriteChannel();
    // The tool gets at most 60 seconds; on a bad exit code, its standard error is shown as the
    // failure message.
    ASSERT_TRUE(tool.waitForFinished(60'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The tool prints each file it wrote on its own line, the results file first and then the
    // questions file.
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{out + u"/activity-4321-results.csv"_s, out + u"/activity-4321-questions.csv"_s}));
    QFile results(out + u"/activity-4321-results.csv"_s);
    ASSERT_TRUE(results.open(QIODevice::ReadOnly));
    // mid(3) drops three leading bytes, the size of a UTF-8 byte-order mark, before decoding. Rows
    // are split on CRLF.
    const QStringList lines = QString::fromUtf8(results.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // 41 lines: a header line and one line for each of the 40 students.
    ASSERT_EQ(lines.size(), 41);
    // A row holds the name, the student number and another field, then for each question its
    // answer, judgement and points.
    EXPECT_TRUE(lines[1].startsWith(u"王欣怡,2024070101,1,C,对,10,ACD,对,10,B,错,0,"_s)) << lines[1].toStdString();

    // This run passes the password as an argument and asks for activity 99, which the file does
    // not hold. The tool exits with code 1 and prints a message on standard error.
    tool.start(QStringLiteral(LECTERN_DATAFILE_PROGRAM),
               {u"export"_s, demo.user.DataFilePath(folder.path()), u"--user"_s, DemoUserData::kLogin, u"--password"_s,
                DemoUserData::kPassword, u"--activity"_s, u"99"_s, u"--out"_s, out});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()).trimmed(), u"数据文件中没有这个答题活动：99"_s);
}

namespace {

class ReportDatabaseTest : public DatabaseTest
{
protected:
    // Runs a catalogue statement by key, with binds given as parallel lists of names and values,
    // and returns its rows.
    QList<QVariantList> menuRows(const QString &statement, const QStringList &names, const QVariantList &values)
    {
        return ReferenceLists(m_session).NameValueRows(statement, names, values);
    }

    // The demo sheet as a new sheet of the demo teacher.
    static void storeSheet(TOraDBIniFile &db, TQ8ExamSheet &sheet)
    {
        sheet.Creator = int(kDemoTeacher.userId);
        sheet.Orgid = int(kDemoTeacher.orgId);
        // With DataLevel New and Modified set, the save writes this as a new sheet, after which it
        // must have a positive Id.
        sheet.DataLevel = DataLevel::New;
        sheet.Modified = true;
        sheet.SaveToDatabase(db, u"Sheet"_s);
        // An ASSERT inside a helper only returns from the helper, so the calling test goes on
        // running after a failure here.
        ASSERT_GT(sheet.Id, 0);
    }

    // Collects one column of the rows as text. value() yields an empty string for a row shorter
    // than index.
    static QStringList column(const QList<QVariantList> &rows, int index)
    {
        QStringList texts;
        for (const QVariantList &row : rows)
            texts << row.value(index).toString();
        return texts;
    }
};

} // namespace

// The activity is written through the records' own save path as the demo teacher, in the
// test's transaction, and read back through the report's statements.
TEST_F(ReportDatabaseTest, AStoredActivityShowsTheSameReportAsOffline)
{
    DemoTeacher demo;
    // Clearing the activities first means only the activity answered below is saved.
    demo.sheet().Activities.Clear();
    TQ8OraDBIniFile db(m_session);
    storeSheet(db, demo.sheet());
    DemoActivity::answer(demo.sheet(), demo.schoolClass());
    // The activity only gets its Id from this save, so the check below must come after it.
    demo.sheet().Activities.SaveToIni(db, u"Activities"_s);
    ASSERT_GT(demo.activity().Id, 0);

    // loadOnline takes the class, sheet and activity ids plus a title, and the caption puts the
    // report window's title before that title.
    const ReportSource online = ReportSource::loadOnline(m_session, DemoUserData::kClassId, demo.sheet().Id,
                                                         demo.activity().Id, u"七年级(1)班 随堂测试"_s);
    EXPECT_EQ(online.caption(), u"晨曦学堂 - 报表 七年级(1)班 随堂测试"_s);
    EXPECT_FALSE(online.records().schoolClass);
    const ActivityReport report = reportOf(online.records());
    EXPECT_EQ(report.ranking().answering, 36);
    expectSame(report, reportOf(demo.records()));

    // The menu is scripted with the selected ids for class, sheet and activity and the shown names
    // for class and activity. The chosen source's caption joins the class name with the activity
    // caption, which already begins with the class name, so the class name appears twice.
    ScriptedMenu menu;
    menu.values = {{u"班级"_s, QString::number(DemoUserData::kClassId)},
                   {u"试卷"_s, QString::number(demo.sheet().Id)},
                   {u"活动"_s, QString::number(demo.activity().Id)}};
    menu.names = {{u"班级"_s, u"七年级(1)班"_s}, {u"活动"_s, demo.activity().Caption}};
    const auto chosen = ReportEntry::chooseOnlineActivity(m_session, menu);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->previousActivity, 0);
    EXPECT_EQ(chosen->source.caption(), u"晨曦学堂 - 报表 七年级(1)班 七年级(1)班 随堂测试"_s);
}

TEST_F(ReportDatabaseTest, AnActivityOfAnotherSheetOrAMissingOneIsRefused)
{
    // The second school's finished activity belongs to sheet 3 and class 3.
    EXPECT_THROW(ReportSource::loadOnline(m_session, 1, 1, 1), LecternError);
    // An activity id that does not exist, on an existing sheet.
    EXPECT_THROW(ReportSource::loadOnline(m_session, 1, 1, 987654321), LecternError);
    // A sheet id that does not exist, with an existing activity.
    EXPECT_THROW(ReportSource::loadOnline(m_session, 1, 987654321, 1), LecternError);
}

TEST_F(ReportDatabaseTest, TheMenuListsTheTeachersLiveActivitiesNewestFirst)
{
    DemoTeacher demo;
    demo.sheet().Activities.Clear();
    TQ8OraDBIniFile db(m_session);
    storeSheet(db, demo.sheet());
    TQ8ExamActivity &first = DemoActivity::answer(demo.sheet(), demo.schoolClass());
    first.Caption = u"第一次"_s;
    TQ8ExamActivity &second = DemoActivity::answer(demo.sheet(), demo.schoolClass());
    second.Caption = u"第二次"_s;
    TQ8ExamActivity &third = DemoActivity::answer(demo.sheet(), demo.schoolClass());
    third.Caption = u"第三次"_s;
    // All three activities are saved live first. The second is then marked Deleted and saved
    // again, so the menu is tested against an activity that was stored and then deleted.
    demo.sheet().Activities.SaveToIni(db, u"Activities"_s);
    second.DataLevel = DataLevel::Deleted;
    second.SetModified(true);
    demo.sheet().Activities.SaveToIni(db, u"Activities"_s);

    const QStringList binds{u"i_userid"_s, u"i_classid"_s, u"i_sheetid"_s};
    // The bind values follow the order of binds: user 1001, class 1 and the stored sheet.
    const auto activities = menuRows(u"reports.menu_activities"_s, binds, {1001, 1, demo.sheet().Id});
    // Column 0 holds the caption and column 2 the id. Newest first puts the third before the
    // first, and the deleted second is left out.
    EXPECT_EQ(column(activities, 0), (QStringList{u"第三次"_s, u"第一次"_s}));
    EXPECT_EQ(column(activities, 2), (QStringList{QString::number(third.Id), QString::number(first.Id)}));
    EXPECT_TRUE(menuRows(u"reports.menu_activities"_s, binds, {1000, 1, demo.sheet().Id}).isEmpty())
        << "another account's list stays empty";

    EXPECT_EQ(column(menuRows(u"menus.teacher_classes"_s, {u"i_userid"_s}, {1001}), 0),
              (QStringList{u"七年级(1)班"_s, u"七年级(2)班"_s}));
    // The sheet menu is filtered by course, type name and code. The all-types text matches both
    // sheets, a specific type matches one, and an empty code applies no code filter.
    const QStringList sheetBinds{u"i_userid"_s, u"i_classid"_s, u"s_coursename"_s, u"s_typename"_s, u"s_sheetcode"_s};
    EXPECT_EQ(column(menuRows(u"reports.menu_sheets"_s, sheetBinds, {1001, 1, u"数学"_s, u"所有类型"_s, QString()}), 2),
              (QStringList{u"2"_s, u"1"_s}));
    EXPECT_EQ(column(menuRows(u"reports.menu_sheets"_s, sheetBinds, {1001, 1, u"数学"_s, u"单元测验"_s, QString()}), 2),
              QStringList{u"2"_s});
    EXPECT_EQ(
        column(menuRows(u"reports.menu_sheets"_s, sheetBinds, {1001, 1, u"数学"_s, u"所有类型"_s, u"SJ000001"_s}), 2),
        QStringList{u"1"_s});
    EXPECT_EQ(column(menuRows(u"reports.menu_sheets"_s, sheetBinds, {1001, 1, u"数学"_s, u"所有类型"_s, u"SJ%"_s}), 2),
              QStringList())
        << "a code is a beginning, not a pattern";
}
