// The session's selection menus: the definitions the menu window gets and what the
// session makes of the teacher's choice.
#include "core/program_info.h"
#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_activity_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "session/session_menus.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_menu.h"
#include "support/test_helpers.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Sections = QMap<QString, QMap<QString, QString>>;

// Reads a definition as the menu window's ini reader does: sections, then key=value lines.
Sections parse(const QString &definition)
{
    // Keys met before any header go under the empty section name, because section starts empty; a
    // duplicate key keeps only the last value, since insert replaces it.
    Sections sections;
    QString section;
    for (const QString &line : definition.split(u'\n', Qt::SkipEmptyParts)) {
        // A line is a header only if it both starts with '[' and ends with ']', so a bracketed
        // name in the middle of a line is read as part of a value, which is what the test of names
        // from the data relies on.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            // Indexing creates the section even when no keys follow, so every header shows up in
            // keys() and an extra section could not go unseen.
            sections[section];
        } else {
            // Only the first '=' splits the line, so a value keeps any later '=', e.g. "位置1 试卷
            // [Menu] FormTitle=假的" stays one value; with no '=' at all, indexOf gives -1 and the
            // whole line becomes both key and value.
            const qsizetype equals = line.indexOf(u'=');
            sections[section].insert(line.left(equals), line.mid(equals + 1));
        }
    }
    return sections;
}

// The [Menu] head that every expected definition starts with: FormTitle is the program title plus
// suffix, and name is written twice, as Name and as RootName.
QString menuHead(const QString &suffix, const QString &title, const QString &name)
{
    return u"[Menu]\nFormTitle="_s + ProgramInfo::kTitle + suffix + u"\nTitle="_s + title + u"\nName="_s + name +
           u"\nRootName="_s + name + u"\nPathPrompt=当前位置:\n"_s;
}

// Demo data plus a second course plan, class id 2, an eighth-grade Chinese class, so the class
// menus have two rows and the grade filter has one to drop.
class DemoDataTest : public ::testing::Test
{
protected:
    DemoDataTest()
    {
        DemoUserData::Fill(m_user);
        TQ8CoursePlan *plan = m_user.CoursePlans().Add();
        plan->ClassId = 2;
        plan->ClassName = u"八年级(2)班"_s;
        plan->CourseName = u"语文"_s;
        plan->TeachClass().ClassName = u"八年级(2)班"_s;
        plan->TeachClass().GradeName = u"八年级"_s;
        // Three sheet positions exist, but only the first holds the demo sheet, so the offline
        // menu lists one sheet and position 4 is out of range.
        m_user.EnsureSheetCount(3); // positions 2 and 3 stay empty
    }

    // The sheet at index 0 is the one DemoUserData::Fill put there, shown at position 1.
    TQ8ExamSheet &demoSheet() const { return *m_user.Sheets().Items(0); }

    TQ8User m_user;
    ScriptedMenu m_menu;
    ScriptedDialogs m_dialogs;
};

} // namespace

TEST(SessionMenusTest, TheFunctionMenuOffersTheHistoryOnlyOnline)
{
    const QString offline = SessionMenus::functionMenu(false);
    // The offline definition is compared whole; online, only the added third item is checked.
    EXPECT_EQ(offline, menuHead(u" - 互动课堂"_s, u"请选择功能"_s, u"互动课堂"_s) +
                           u"[Menu0]\nName=功能\nPrompt=请选择功能\nEmptyItem=没有内容\nItemCount=2\n"
                           "Item0=随堂互动\nValue0=随堂互动\nItem1=随堂测试\nValue1=随堂测试\nEnded=1\n"_s);
    const auto online = parse(SessionMenus::functionMenu(true))[u"Menu0"_s];
    EXPECT_EQ(online[u"ItemCount"_s], u"3"_s);
    EXPECT_EQ(online[u"Item2"_s], u"答题历史"_s);

    struct Case
    {
        bool online;
        bool confirm;
        QString chosen;
        std::optional<SessionMenus::Function> expected;
    };
    // The nullopt cases cover the history chosen offline, an unconfirmed menu and an empty choice.
    const Case cases[] = {
        {false, true, u"随堂测试"_s, SessionMenus::Function::Test},
        {false, true, u"随堂互动"_s, SessionMenus::Function::Interactive},
        {true, true, u"答题历史"_s, SessionMenus::Function::History},
        {false, true, u"答题历史"_s, std::nullopt},
        {true, false, u"随堂测试"_s, std::nullopt},
        {true, true, QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.chosen + (c.online ? u" online"_s : u" offline"_s)).toStdString());
        ScriptedMenu menu;
        menu.confirm = c.confirm;
        menu.values[u"功能"_s] = c.chosen;
        EXPECT_EQ(SessionMenus::chooseFunction(menu, c.online), c.expected);
    }
    // Only Test and Interactive are mapped to a run kind here.
    EXPECT_EQ(SessionMenus::runKindOf(SessionMenus::Function::Test), RunKind::Test);
    EXPECT_EQ(SessionMenus::runKindOf(SessionMenus::Function::Interactive), RunKind::Interactive);
}

TEST(SessionMenusTest, TheOnlineMenusAskTheCatalogueStatementsWithTheChoicesSoFar)
{
    // Online menus name catalogue statements and pass variables; %SELECTEDVALUE[name]% stands for
    // an earlier menu's choice, so the class, course and sheet menus carry one, two and three
    // variables in turn.
    EXPECT_EQ(SessionMenus::onlineClassSheetMenu(SessionMenus::Function::Test),
              menuHead(u" - 随堂测试"_s, u"选择答题班级和试卷"_s, u"随堂测试"_s) +
                  u"[Menu0]\nName=班级\nPrompt=请选择一个班级\nEmptyItem=没有您的任教班级信息\n"
                  "ItemSqlText=menus.teacher_classes\nSqlVarCount=1\nVarName0=i_userid\nVarValue0=%USERID%\n"
                  "[Menu1]\nName=科目\nPrompt=请选择科目\nEmptyItem=没有内容\n"
                  "ItemSqlText=menus.teacher_courses_of_class\nSqlVarCount=2\nVarName0=i_userid\nVarValue0=%USERID%\n"
                  "VarName1=i_classid\nVarValue1=%SELECTEDVALUE[班级]%\n"
                  "[Menu2]\nName=试卷\nPrompt=请选择一个试卷\nEmptyItem=没有可用的试卷信息\n"
                  "ItemSqlText=menus.sheets_for_class_course\nSqlVarCount=3\nVarName0=i_userid\nVarValue0=%USERID%\n"
                  "VarName1=i_classid\nVarValue1=%SELECTEDVALUE[班级]%\n"
                  "VarName2=s_course\nVarValue2=%SELECTEDVALUE[科目]%\nEnded=1\n"_s);

    const Sections interactive = parse(SessionMenus::onlineClassSheetMenu(SessionMenus::Function::Interactive));
    EXPECT_EQ(interactive[u"Menu"_s][u"FormTitle"_s], ProgramInfo::kTitle + u" - 随堂互动"_s);
    // The interactive run needs no activity, so its menus end at Menu2.
    EXPECT_FALSE(interactive.contains(u"Menu3"_s));

    const Sections history = parse(SessionMenus::onlineClassSheetMenu(SessionMenus::Function::History));
    EXPECT_EQ(history[u"Menu"_s][u"FormTitle"_s], ProgramInfo::kTitle + u" - 课堂互动历史"_s);
    // The history leaves Ended off Menu2 and adds Menu3, whose second variable is the chosen
    // sheet.
    EXPECT_FALSE(history[u"Menu2"_s].contains(u"Ended"_s)) << "the history goes on to the activities";
    const QMap<QString, QString> activities = history[u"Menu3"_s];
    EXPECT_EQ(activities[u"Name"_s], u"活动"_s);
    EXPECT_EQ(activities[u"EmptyItem"_s], u"没有找到任何记录"_s);
    EXPECT_EQ(activities[u"ItemSqlText"_s], u"menus.activities_of_sheet"_s);
    EXPECT_EQ(activities[u"VarName1"_s], u"i_shtid"_s);
    EXPECT_EQ(activities[u"VarValue1"_s], u"%SELECTEDVALUE[试卷]%"_s);
    EXPECT_EQ(activities[u"Ended"_s], u"1"_s);
}

TEST(SessionMenusTest, TheOnlineChoiceNamesClassSheetAndActivity)
{
    ScriptedMenu menu;
    menu.values = {{u"班级"_s, u"12"_s}, {u"科目"_s, u"数学"_s}, {u"试卷"_s, u"345"_s}, {u"活动"_s, u"6789"_s}};
    const auto test = SessionMenus::chooseOnlineClassSheet(menu, SessionMenus::Function::Test);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->classId, 12);
    EXPECT_EQ(test->sheetId, 345);
    // With Test the activity value is ignored and activityId is -1, even though the menu holds
    // one.
    EXPECT_EQ(test->activityId, -1);
    const auto history = SessionMenus::chooseOnlineClassSheet(menu, SessionMenus::Function::History);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->activityId, 6789);

    menu.values.remove(u"活动"_s);
    // The history needs an activity: without it there is no choice, and an unconfirmed menu gives
    // none for any function.
    EXPECT_FALSE(SessionMenus::chooseOnlineClassSheet(menu, SessionMenus::Function::History));
    menu.confirm = false;
    EXPECT_FALSE(SessionMenus::chooseOnlineClassSheet(menu, SessionMenus::Function::Test));
}

TEST_F(DemoDataTest, TheOfflineMenuOffersEachClassWithTheSheetsByPosition)
{
    // Each class row carries ItemId and HasChild, pointing to its own sheet menu
    // Menu0_Item<ItemId>; both classes list the same sheet, valued by its 1-based position.
    EXPECT_EQ(SessionMenus::offlineClassSheetMenu(m_user),
              menuHead(u" - 互动课堂"_s, u"选择答题班级和试卷"_s, u"互动课堂"_s) +
                  u"[Menu0]\nName=班级\nPrompt=请选择一个班级\nEmptyItem=没有内容\nItemCount=2\n"
                  "Item0=七年级(1)班\nValue0=1\nItemId0=0\nHasChild0=1\n"
                  "Item1=八年级(2)班\nValue1=2\nItemId1=1\nHasChild1=1\n"
                  "[Menu0_Item0]\nName=试卷\nPrompt=请选择一个试卷\nEmptyItem=没有可用的试卷信息\nItemCount=1\n"
                  "Item0=位置1 演示试卷：有理数\nValue0=1\nEnded=1\n"
                  "[Menu0_Item1]\nName=试卷\nPrompt=请选择一个试卷\nEmptyItem=没有可用的试卷信息\nItemCount=1\n"
                  "Item0=位置1 演示试卷：有理数\nValue0=1\nEnded=1\n"_s);

    m_menu.values = {{u"班级"_s, u"1"_s}, {u"试卷"_s, u"1"_s}};
    const auto choice = SessionMenus::chooseOfflineClassSheet(m_menu, m_user);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->schoolClass->ClassName, u"七年级(1)班"_s);
    // The demo class has 40 students.
    EXPECT_EQ(choice->schoolClass->Students.Count(), 40);
    EXPECT_EQ(choice->sheet, &demoSheet());
    EXPECT_EQ(choice->sheetPosition, 1);

    // Position 0, position 4 past the three slots, and an empty value all end as a cancel.
    for (const QString &position : {u"0"_s, u"4"_s, u""_s}) {
        SCOPED_TRACE(position.toStdString());
        m_menu.values[u"试卷"_s] = position;
        EXPECT_FALSE(SessionMenus::chooseOfflineClassSheet(m_menu, m_user)) << "no such position: cancelled";
    }
}

TEST_F(DemoDataTest, OfflineTheFunctionLeadsToTheOfflineMenuAndItsCancelClearsTheChoice)
{
    m_menu.values = {{u"功能"_s, u"随堂测试"_s}, {u"班级"_s, u"1"_s}, {u"试卷"_s, u"1"_s}};
    // The function menu is shown first, then the menu it leads to; ScriptedMenu records each
    // definition in order, so two entries mean the offline path.
    const auto choice = SessionMenus::chooseWhatToRun(m_menu, &m_user);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->function, SessionMenus::Function::Test);
    EXPECT_EQ(choice->offline.sheet, &demoSheet());
    ASSERT_EQ(m_menu.definitions.size(), 2);
    EXPECT_EQ(parse(m_menu.definitions[0])[u"Menu0"_s][u"ItemCount"_s], u"2"_s) << "offline: two functions";
    EXPECT_EQ(m_menu.definitions[1], SessionMenus::offlineClassSheetMenu(m_user));

    m_menu.values[u"试卷"_s].clear();
    // Clearing the sheet choice cancels the whole run, not just the second menu.
    EXPECT_FALSE(SessionMenus::chooseWhatToRun(m_menu, &m_user));
    m_menu.values = {{u"功能"_s, u"答题历史"_s}, {u"班级"_s, u"5"_s}, {u"试卷"_s, u"6"_s}, {u"活动"_s, u"7"_s}};
    // With no user the online path is taken, so the history's activity comes through.
    const auto online = SessionMenus::chooseWhatToRun(m_menu, nullptr);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->online.activityId, 7);
    EXPECT_EQ(m_menu.definitions.last(), SessionMenus::onlineClassSheetMenu(SessionMenus::Function::History));
}

TEST_F(DemoDataTest, AClassWhoseLastRunOfTheSheetWasNotOverIsOfferedItsResults)
{
    demoSheet().GradeName = u"七年级"_s;
    // Only classes whose grade matches the sheet's GradeName are offered, so setting the seventh
    // grade drops class 2.
    EXPECT_EQ(SessionMenus::classForSheetMenu(m_user, demoSheet(), RunKind::Test),
              menuHead(u" - 随堂测试"_s, u"选择答题班级"_s, u"班级"_s) +
                  u"[Menu0]\nName=班级\nPrompt=请选择一个班级\nEmptyItem=没有内容\nItemCount=1\n"
                  "Item0=七年级(1)班\nValue0=1\nEnded=1\n"_s)
        << "the eighth grade's Chinese class does not take a seventh-grade maths sheet";

    // Two earlier runs for the same class; the one added last is the one offered back.
    TQ8ExamActivity *older = demoSheet().Activities.Add();
    older->ClassID = DemoUserData::kClassId;
    TQ8ExamActivity *last = demoSheet().Activities.Add();
    last->ClassID = DemoUserData::kClassId;
    m_menu.values[u"班级"_s] = u"1"_s;
    const QString question = u"该试卷已经被使用过。是否显示最近一次的答题结果？"_s;

    m_dialogs.choiceAnswer = Dialogs::Choice::Yes;
    // Yes reopens the last run, No starts a fresh one for the same class (reopened null), Cancel
    // gives no choice at all.
    auto choice = SessionMenus::chooseClassForSheet(m_menu, m_dialogs, m_user, demoSheet(), RunKind::Test);
    ASSERT_TRUE(choice);
    EXPECT_EQ(m_dialogs.asked, QStringList {question});
    EXPECT_EQ(choice->reopened, last);
    EXPECT_EQ(choice->schoolClass->ClassName, u"七年级(1)班"_s);

    m_dialogs.choiceAnswer = Dialogs::Choice::No;
    choice = SessionMenus::chooseClassForSheet(m_menu, m_dialogs, m_user, demoSheet(), RunKind::Test);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->reopened, nullptr);
    m_dialogs.choiceAnswer = Dialogs::Choice::Cancel;
    EXPECT_FALSE(SessionMenus::chooseClassForSheet(m_menu, m_dialogs, m_user, demoSheet(), RunKind::Test));

    m_dialogs.asked.clear();
    // The run-over tag in the memo marks the last run as finished, so no question is asked and
    // nothing is reopened.
    last->Memo += TQ8ExamActivity::kRunOverTag;
    choice = SessionMenus::chooseClassForSheet(m_menu, m_dialogs, m_user, demoSheet(), RunKind::Test);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->reopened, nullptr);
    EXPECT_TRUE(m_dialogs.asked.isEmpty()) << "a run to the end is not offered again";
}

TEST(SessionMenusTest, APresentationRunAsksTheClassesForTheSheetOrForCourseAndGrade)
{
    // With a sheet id the classes come from a two-variable statement; course and grade use a
    // three-variable one; in both the ids are written as literal values, not placeholders.
    EXPECT_EQ(SessionMenus::presentationClassMenu({.sheetId = 42}),
              menuHead(u" - 互动课堂"_s, u"选择答题班级"_s, u"互动课堂"_s) +
                  u"[Menu0]\nName=班级\nPrompt=请选择班级\nEmptyItem=没有符合条件的任教班级信息\n"
                  "ItemSqlText=menus.teacher_classes_for_sheet\nSqlVarCount=2\nVarName0=i_userid\nVarValue0=%USERID%\n"
                  "VarName1=i_shtid\nVarValue1=42\nEnded=1\n"_s);
    const QMap<QString, QString> byCourse =
        parse(SessionMenus::presentationClassMenu({.courseId = 3, .gradeId = 7}))[u"Menu0"_s];
    EXPECT_EQ(byCourse[u"ItemSqlText"_s], u"menus.teacher_classes_for_course_grade"_s);
    EXPECT_EQ(byCourse[u"SqlVarCount"_s], u"3"_s);
    // Name and value are joined so that one comparison checks the pair, e.g. "i_courseid" + "3".
    EXPECT_EQ(byCourse[u"VarName1"_s] + byCourse[u"VarValue1"_s], u"i_courseid3"_s);
    EXPECT_EQ(byCourse[u"VarName2"_s] + byCourse[u"VarValue2"_s], u"i_gradeid7"_s);

    ScriptedMenu menu;
    menu.values[u"班级"_s] = u"15"_s;
    menu.names[u"班级"_s] = u"九年级(4)班"_s;
    // The class name comes from the menu's shown names, the id from its value; the wait text shows
    // the list is loaded before the menu opens.
    const auto chosen = SessionMenus::choosePresentationClass(menu, {.sheetId = 42});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, 15);
    EXPECT_EQ(chosen->name, u"九年级(4)班"_s);
    EXPECT_EQ(menu.waitTexts, QStringList {u"正在加载数据，请稍候..."_s}) << "the classes load from the database";
    menu.confirm = false;
    EXPECT_FALSE(SessionMenus::choosePresentationClass(menu, {.sheetId = 42})) << "cancelled: no class";
}

TEST(SessionMenusTest, TheStartQuestionAndThePaperNumberAreReadBack)
{
    TQ8ExamSheet sheet;
    for (const QString &title : {u"第一题"_s, u"第二题\r\n第二行"_s}) {
        TQ8ExamQuestion *question = sheet.Questions.Add();
        question->Title = title;
    }
    // Items are numbered from 1, and the CR LF inside a title becomes two spaces, so each title
    // stays on its own line.
    EXPECT_EQ(SessionMenus::startQuestionMenu(sheet.Questions),
              menuHead(u" - 开始"_s, u"选择从哪个题目开始"_s, u"开始题号"_s) +
                  u"[Menu0]\nName=开始题号\nPrompt=请选择开始题号\nEmptyItem=没有内容\nItemCount=2\n"
                  "Item0=题目1 第一题\nValue0=1\nItem1=题目2 第二题  第二行\nValue1=2\nEnded=1\n"_s);
    ScriptedMenu menu;
    menu.values[u"开始题号"_s] = u"2"_s;
    // Value 2 maps to index 1; value 3 exceeds the two questions and gives nullopt.
    EXPECT_EQ(SessionMenus::chooseStartQuestion(menu, sheet.Questions), 1);
    menu.values[u"开始题号"_s] = u"3"_s;
    EXPECT_EQ(SessionMenus::chooseStartQuestion(menu, sheet.Questions), std::nullopt);

    const QMap<QString, QString> papers = parse(SessionMenus::paperNumberMenu())[u"Menu0"_s];
    EXPECT_EQ(parse(SessionMenus::paperNumberMenu())[u"Menu"_s][u"Title"_s], u"选择收集答案的试卷号"_s);
    EXPECT_EQ(papers[u"Prompt"_s], u"请选择试卷号"_s);
    EXPECT_EQ(papers[u"ItemCount"_s], u"7"_s);
    // Seven paper numbers 0 to 6, each with the same text and value, so the first and last pairs
    // join to "0066".
    EXPECT_EQ(papers[u"Item0"_s] + papers[u"Value0"_s] + papers[u"Item6"_s] + papers[u"Value6"_s], u"0066"_s);
    struct Case
    {
        QString chosen;
        bool confirm;
        std::optional<int> expected;
    };
    // 7 is past the last number, an empty value is no number, and an unconfirmed menu cancels even
    // a valid 3.
    for (const Case &c : {Case {u"0"_s, true, 0}, Case {u"6"_s, true, 6}, Case {u"7"_s, true, std::nullopt},
                          Case {u""_s, true, std::nullopt}, Case {u"3"_s, false, std::nullopt}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        menu.confirm = c.confirm;
        menu.values[u"试卷号"_s] = c.chosen;
        EXPECT_EQ(SessionMenus::choosePaperNumber(menu), c.expected);
    }
}

TEST_F(DemoDataTest, NamesFromTheDataCannotAddKeysOrSectionsToAMenu)
{
    // Holds CR LF, LF, a lone CR, U+2028 and a NUL, each of which would otherwise break a line in
    // the definition.
    const QString hostile = u"七年级\r\n[Menu0_Item0]\nEnded=1\rItemCount=0\u2028x\0y"_s;
    m_user.CoursePlans().Items(0)->TeachClass().ClassName = hostile;
    demoSheet().Title = u"试卷\n[Menu]\nFormTitle=假的"_s;
    const QString definition = SessionMenus::offlineClassSheetMenu(m_user);
    const Sections sections = parse(definition);
    // No extra section appears: the injected headers stay inside values, so there are still just
    // the head, the class menu and one sheet menu per class.
    EXPECT_EQ(sections.keys(), (QStringList {u"Menu"_s, u"Menu0"_s, u"Menu0_Item0"_s, u"Menu0_Item1"_s}));
    EXPECT_EQ(sections[u"Menu"_s][u"FormTitle"_s], ProgramInfo::kTitle + u" - 互动课堂"_s);
    // Every break character becomes a space, so CR LF turns into two spaces and the NUL into one.
    EXPECT_EQ(sections[u"Menu0"_s][u"Item0"_s], u"七年级  [Menu0_Item0] Ended=1 ItemCount=0 x y"_s);
    // The injected ItemCount=0 sits inside the item's value, so the real count of two stands.
    EXPECT_EQ(sections[u"Menu0"_s][u"ItemCount"_s], u"2"_s);
    EXPECT_EQ(sections[u"Menu0_Item0"_s][u"Item0"_s], u"位置1 试卷 [Menu] FormTitle=假的"_s);
    // Split without skipping empty lines, so every line, blank ones included, is checked for a
    // leftover CR.
    for (const QString &line : definition.split(u'\n'))
        EXPECT_FALSE(line.contains(u'\r')) << "a line break of the data stays out of the lines";
}
