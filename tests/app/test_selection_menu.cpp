// The selection menu without its window: the definition's defaults, the levels and the
// way back, filters, variables and the layout arithmetic.

#include "test_selection_menu_rows.h"

#include "app/selection_menu_definition.h"
#include "app/selection_menu_layout.h"
#include "app/selection_menu_state.h"
#include "app/selection_menu_variables.h"
#include "core/local_settings.h"
#include "core/ole_date.h"
#include "core/program_info.h"
#include "core/text_ini_file.h"
#include "model/signed_in_teacher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Outcome = SelectionMenuState::Outcome;
using LeaveKind = SelectionMenuState::LeaveKind;

namespace {

// The class chooser of the settings window.
const QString kClassChooser = u"[Menu]\nFormTitle="_s + ProgramInfo::kTitle +
                              u" - 答题器设置\nTitle=选择要设置答题器的班级\nRootName=班级\nName=班级设置\n"
                              "PathPrompt=当前位置:\n"
                              "[Menu0]\nPrompt=请选择班级\nName=班级\nItemSqlText=menus.teacher_classes\n"
                              "SqlVarCount=1\nVarName0=i_userid\nVarValue0=%USERID%\n"
                              "EmptyItem=没有您的任教班级信息\nEnded=1\n"_s;

// Class, then subject, then sheet; the sheets' query asks for both earlier choices.
const QString kThreeLevels = u"[Menu]\nName=三级\nRootName=随堂测试\n"
                             "[Menu0]\nName=班级\nItemSqlText=classes\n"
                             "[Menu1]\nName=科目\nItemSqlText=courses\nSqlVarCount=1\n"
                             "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[班级]%\n"
                             "[Menu2]\nName=试卷\nItemSqlText=sheets\nSqlVarCount=2\n"
                             "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[班级]%\n"
                             "VarName1=s_course\nVarValue1=%SELECTEDNAME[科目]%\nEnded=1\n"_s;

// Tests the selection menu without its window. SelectionMenuDefinition parses the INI-style text,
// SelectionMenuLayout works out the button grid and window geometry, and expandMenuVariables
// substitutes the %…% placeholders. SelectionMenuState ties these together with a row source and
// local settings: setDefinition loads a definition and queries its first level, and then click,
// leave and selectItemByValue each return whether the menu stays, is accepted or is cancelled. The
// fixture's TableMenuRows answers each ItemSqlText by name from in-memory tables and records every
// call's bind names and values, so a test can check what a level asked for. Naming a table in
// failing makes its query throw. Settings live in a temporary folder, and remembered reads back
// what an ended menu stored.
class SelectionMenuTest : public testing::Test
{
protected:
    // %USERID% expands to 1001 here. Classes answer names and values, courses answer names only,
    // and sheets answer one row whose value is 7.
    SelectionMenuTest()
    {
        m_teacher.userId = 1001;
        m_teacher.realName = u"李明华"_s;
        m_rows.tables[u"menus.teacher_classes"_s] =
            TableMenuRows::named({u"七年级(1)班"_s, u"七年级(2)班"_s}, {u"1"_s, u"2"_s});
        m_rows.tables[u"classes"_s] = TableMenuRows::named({u"七年级(1)班"_s, u"七年级(2)班"_s}, {u"1"_s, u"2"_s});
        m_rows.tables[u"courses"_s] = TableMenuRows::named({u"数学"_s, u"语文"_s});
        m_rows.tables[u"sheets"_s] = TableMenuRows::named({u"第一章"_s}, {u"7"_s});
    }

    // Reads the settings file straight from disk under the state's remember section. The result is
    // empty when the key was never written.
    QString remembered(const QString &key) const
    {
        return TextIniFile(m_settings.filePath()).ReadString(SelectionMenuState::kRememberSection, key, {});
    }

    // m_folder must precede m_settings, whose path is built from it. m_state comes last because it
    // takes the rows, teacher and settings.
    QTemporaryDir m_folder;
    LocalSettings m_settings {m_folder.filePath(u"Lectern.ini"_s)};
    SignedInTeacher m_teacher;
    TableMenuRows m_rows;
    SelectionMenuState m_state {m_rows, m_teacher, m_settings};
};

QStringList captions(const QList<MenuChoice> &choices)
{
    QStringList captions;
    for (const MenuChoice &choice : choices)
        captions.append(choice.caption);
    return captions;
}

} // namespace

TEST(SelectionMenuDefinitionTest, DefaultsAndFixedItems)
{
    // The section is written in lower case and the name key appears twice in different case. Item0
    // has no ItemId or Value, Item1 has an empty Value, and Ended0 and HasChild1 are per-item
    // flags. The header has no Title or other keys, so those take their defaults.
    const SelectionMenuDefinition definition(u"[menu]\nNAME=甲\nName=乙\n"
                                             "[Menu0]\nItemCount=2\nItem0=新建\nItem1=打开\nValue1=\nItemId1=5\n"
                                             "HasChild1=1\nEnded0=1\nFocusColor=255\n"_s);
    const MenuHeader header = definition.header();
    EXPECT_EQ(header.name, u"甲"_s); // sections and keys without regard to case; the first key counts
    EXPECT_EQ(header.title, u"请选择"_s);
    EXPECT_EQ(header.formTitle, ProgramInfo::kTitle + u" - 选择"_s);
    EXPECT_EQ(header.pathPrompt, u"当前选择:"_s);
    EXPECT_TRUE(header.rootName.isEmpty());

    const MenuLevel level = definition.level(u"Menu0"_s);
    EXPECT_EQ(level.emptyItem, u"无"_s);
    EXPECT_EQ(level.multiSelectHint, u"选定内容后请点击继续按钮"_s);
    EXPECT_FALSE(level.multiSelect || level.showCombos || level.ended);
    EXPECT_EQ(level.focusColor, QColor(255, 0, 0)); // 0x00BBGGRR
    ASSERT_EQ(level.items.size(), 2);
    // An item without ItemId gets -1, and one without a Value key takes its caption as value. The
    // empty Value1 stays empty rather than falling back to the caption.
    EXPECT_EQ(level.items[0].id, -1);
    EXPECT_EQ(level.items[0].value, u"新建"_s);
    EXPECT_TRUE(level.items[0].ends);
    EXPECT_FALSE(level.items[0].hasChild);
    EXPECT_EQ(level.items[1].id, 5);
    EXPECT_TRUE(level.items[1].value.isEmpty());
    EXPECT_TRUE(level.items[1].hasChild);
    EXPECT_FALSE(level.items[1].ends);

    // No Combo0 section exists, so the filter comes back with an empty name and cannot be edited.
    const MenuFilter hidden = definition.filter(0);
    EXPECT_TRUE(hidden.name.isEmpty());
    EXPECT_FALSE(hidden.canEdit);
}

TEST(SelectionMenuLayoutTest, GridAndPages)
{
    struct Case
    {
        QSize panel;
        int columns, rows;
        int choices, pages;
    };
    // Worked example: 880×550 gives 4 columns by 2 rows, which is 8 buttons a page. Then 25
    // choices need ceil(25/8) = 4 pages, 24 need 3, and 0 still get 1 page.
    const Case cases[] = {
        {{964, 708}, 4, 4, 16, 1},                               // a 1024×768 main window
        {{964, 708}, 4, 4, 17, 2},    {{880, 550}, 4, 2, 25, 4}, // 8 a page
        {{880, 550}, 4, 2, 24, 3},    {{880, 550}, 4, 2, 0, 1},  // the empty level still has its one page
        {{300, 300}, 2, 1, 5, 3},                                // never fewer than two columns and one row
        {{1860, 1020}, 10, 9, 90, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel.width() << "x" << c.panel.height() << " " << c.choices);
        const SelectionMenuLayout layout(c.panel);
        EXPECT_EQ(layout.columns(), c.columns);
        EXPECT_EQ(layout.rows(), c.rows);
        EXPECT_EQ(layout.pageCount(c.choices), c.pages);
    }
    const SelectionMenuLayout eightAPage({880, 550});
    // Index 5 sits at column 5 % 4 = 1 and row 5 / 4 = 1. The steps are 160 across and 60 down (a
    // 52-high button plus 8), so its corner is (160+160, 260+60) = (320, 320).
    EXPECT_EQ(eightAPage.buttonRect(0), QRect(160, 260, 150, 52));
    EXPECT_EQ(eightAPage.buttonRect(5), QRect(320, 320, 150, 52));
    EXPECT_EQ(eightAPage.buttonRect(8), QRect(160, 260, 150, 52)); // first of the second page
    // pageOf counts from zero: choice 24 is the first of the fourth page, since 24 / 8 = 3.
    EXPECT_EQ(eightAPage.pageOf(24), 3);
}

TEST(SelectionMenuLayoutTest, WindowOverTheMainWindow)
{
    const struct
    {
        QRect main;
        QRect window;
    } cases[] = {
        {{0, 0, 1024, 768}, {30, 30, 964, 708}},
        {{100, 50, 800, 600}, {130, 80, 740, 540}},
        {{0, 0, 1920, 1080}, {478, 186, 964, 708}},
        {{0, 0, 1280, 700}, {158, 30, 964, 640}}, // wider only: the height keeps its margins
        {{0, 0, 1000, 900}, {30, 96, 940, 708}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.main.width() << "x" << c.main.height());
        // Worked example: the window keeps a 30-pixel margin but is capped at 964×708 and then
        // centred. On 1920×1080 that gives x = (1920−964)/2 = 478 and y = (1080−708)/2 = 186. On
        // 1000×900, the width is 1000−60 = 940 at x 30, and y is (900−708)/2 = 96.
        EXPECT_EQ(SelectionMenuLayout::windowGeometry(c.main), c.window);
    }
}

TEST(SelectionMenuVariablesTest, ExpandedInOnePass)
{
    MenuVariables variables;
    variables.userId = 1001;
    variables.userName = u"李明华"_s;
    // Returns text that itself looks like a variable, so the cases below can prove a substituted
    // value is not expanded a second time.
    variables.selectedValue = [](const QString &name) {
        return name == u"班级"_s ? u"%SELECTEDVALUE[班级]%"_s : name == u"号"_s ? u"%USERID%"_s : QString();
    };
    variables.selectedName = [](const QString &name) -> QString { return u"<"_s + name + u">"_s; };
    const struct
    {
        QString text;
        QString expanded;
    } cases[] = {
        {u"%USERID%"_s, u"1001"_s},
        {u"%USERNAME%:%USERID%"_s, u"李明华:1001"_s},
        {u"%SELECTEDNAME[科目]%-%SELECTEDNAME[类型]%"_s, u"<科目>-<类型>"_s},
        // What a choice puts in is never read again: no loop, no second expansion.
        {u"%SELECTEDVALUE[班级]%"_s, u"%SELECTEDVALUE[班级]%"_s},
        {u"%SELECTEDVALUE[号]%"_s, u"%USERID%"_s},
        {u"%SELECTEDVALUE[无]%"_s, QString()},
        {u"100% %SELECTEDNAME[开"_s, u"100% %SELECTEDNAME[开"_s},
        {u"%OTHER%%USERID%"_s, u"%OTHER%1001"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A lone percent sign, an unterminated %SELECTEDNAME[ and an unknown %OTHER% are left as
        // written, and the scan continues after them.
        EXPECT_EQ(expandMenuVariables(c.text, variables), c.expanded);
    }
}

TEST_F(SelectionMenuTest, ClassChooserOfTheSettingsWindowEndsWithTheClassId)
{
    // Loading the definition queries level 0 right away. The assertions below show it binds the
    // expanded %USERID% as the text 1001.
    m_state.setDefinition(kClassChooser);
    EXPECT_EQ(m_state.header().formTitle, ProgramInfo::kTitle + u" - 答题器设置"_s);
    EXPECT_EQ(m_state.level().prompt, u"请选择班级"_s);
    ASSERT_EQ(m_rows.calls.size(), 1);
    EXPECT_EQ(m_rows.calls[0].bindNames, QStringList {u"i_userid"_s});
    EXPECT_EQ(m_rows.calls[0].bindValues, QVariantList {u"1001"_s});
    EXPECT_EQ(m_state.pathLine(), u"当前位置: 班级 -> "_s);
    // Leaving from the first level is a cancel, since there is nothing to go back to.
    EXPECT_EQ(m_state.leaveKind(), LeaveKind::Cancel);

    // The level has Ended=1, so choosing the second class accepts the menu with that class's value
    // and name.
    EXPECT_EQ(m_state.click(1), Outcome::Accepted);
    EXPECT_EQ(m_state.selectedValue(u"班级"_s), u"2"_s);
    EXPECT_EQ(m_state.selectedName(u"班级"_s), u"七年级(2)班"_s);
    EXPECT_TRUE(m_state.selectedValue(u"科目"_s).isEmpty());
}

TEST_F(SelectionMenuTest, ATeacherWithoutClassesSeesOnlyTheEmptyButtonAndCanOnlyGoBack)
{
    m_rows.tables.remove(u"menus.teacher_classes"_s);
    // With no table the query finds no rows, so the level shows only the EmptyItem caption as a
    // disabled choice.
    m_state.setDefinition(kClassChooser);
    ASSERT_EQ(m_state.choices().size(), 1);
    EXPECT_EQ(m_state.choices()[0].caption, u"没有您的任教班级信息"_s);
    EXPECT_FALSE(m_state.choices()[0].enabled);
    // Clicking the disabled choice changes nothing and records no history, so leaving is all that
    // remains.
    EXPECT_EQ(m_state.click(0), Outcome::Stay);
    EXPECT_TRUE(m_state.history().isEmpty());
    EXPECT_EQ(m_state.leave(), Outcome::Cancelled);
}

TEST_F(SelectionMenuTest, LevelsGoForwardWithTheirChoicesAndBackWithFreshQueries)
{
    m_state.setDefinition(kThreeLevels);
    // Choosing the first class moves to level 1, whose query binds that class's value, 1.
    EXPECT_EQ(m_state.click(0), Outcome::Stay);
    EXPECT_EQ(m_state.levelNumber(), 1);
    EXPECT_EQ(m_rows.calls.last().bindValues, QVariantList {u"1"_s});
    // A query that answers only names uses the names as values.
    EXPECT_EQ(m_state.click(1), Outcome::Stay);
    EXPECT_EQ(m_state.selectedValue(u"科目"_s), u"语文"_s);
    // Level 2 binds both the class value and the course's name, in the order of its VarName keys.
    EXPECT_EQ(m_rows.calls.last().bindValues, (QVariantList {u"1"_s, u"语文"_s}));
    EXPECT_EQ(m_state.pathLine(), u"当前选择: 随堂测试 -> 七年级(1)班 -> 语文 -> "_s);
    // Below the first level, leaving means going back rather than cancelling.
    EXPECT_EQ(m_state.leaveKind(), LeaveKind::Return);

    // Back from level 2: level 1 again, queried afresh, its choice forgotten.
    EXPECT_EQ(m_state.leave(), Outcome::Stay);
    EXPECT_EQ(m_state.levelNumber(), 1);
    // Going back runs the courses query again instead of reusing the earlier rows, so courses has
    // now been queried twice.
    EXPECT_EQ(m_rows.callsOf(u"courses"_s), 2);
    EXPECT_TRUE(m_state.selectedValue(u"科目"_s).isEmpty());
    EXPECT_EQ(m_state.leave(), Outcome::Stay);
    EXPECT_EQ(m_state.levelNumber(), 0);
    EXPECT_EQ(m_state.leave(), Outcome::Cancelled);
}

TEST_F(SelectionMenuTest, FixedChoicesOpenTheirChildSectionsAndEndByTheirFlags)
{
    m_state.setDefinition(u"[Menu]\n[Menu0]\nName=班级\nItemCount=2\nItem0=一班\nItemId0=11\nHasChild0=1\n"
                          "Item1=二班\nItemId1=12\nHasChild1=1\n"
                          "[Menu0_Item12]\nName=试卷\nItemCount=2\nItem0=位置1 语文\nValue0=1\n"
                          "Item1=位置2 数学\nValue1=2\nEnded1=1\n"
                          "[Menu1]\nName=下一级\nItemCount=1\nItem0=完\nEnded=1\n"_s);
    // The second item has ItemId 12 and HasChild, so clicking it opens section Menu0_Item12
    // instead of Menu1.
    EXPECT_EQ(m_state.click(1), Outcome::Stay);
    EXPECT_EQ(m_state.level().section, u"Menu0_Item12"_s);
    EXPECT_EQ(m_state.levelNumber(), 0); // a child stays at its parent's level number
    EXPECT_EQ(captions(m_state.choices()), (QStringList {u"位置1 语文"_s, u"位置2 数学"_s}));
    EXPECT_EQ(m_state.click(1), Outcome::Accepted);
    // The class items have no Value, so the choice's caption is used as its value.
    EXPECT_EQ(m_state.selectedValue(u"班级"_s), u"二班"_s);
    EXPECT_EQ(m_state.selectedValue(u"试卷"_s), u"2"_s);

    m_state.setDefinition(u"[Menu]\n[Menu0]\nName=班级\nItemCount=1\nItem0=一班\nItemId0=11\nHasChild0=1\n"
                          "[Menu0_Item11]\nName=试卷\nItemCount=1\nItem0=位置1\n"
                          "[Menu1]\nName=下一级\nItemCount=1\nItem0=完\nEnded=1\n"_s);
    EXPECT_TRUE(m_state.history().isEmpty());
    m_state.click(0);
    // The child's item has no end flag, so the menu goes on to Menu1, and leaving from there
    // returns to the child section, not to Menu0.
    EXPECT_EQ(m_state.click(0), Outcome::Stay); // not ending: the next level number
    EXPECT_EQ(m_state.level().section, u"Menu1"_s);
    EXPECT_EQ(m_state.levelNumber(), 1);
    EXPECT_EQ(m_state.leave(), Outcome::Stay);
    EXPECT_EQ(m_state.level().section, u"Menu0_Item11"_s);
}

TEST_F(SelectionMenuTest, AnEndedColumnDecidesForEachRow)
{
    // Each row carries a name, a value and an ended flag. The third column decides per row whether
    // choosing it ends the menu.
    m_rows.tables[u"rows"_s] = {{u"结束"_s, u"1"_s, 1}, {u"继续"_s, u"2"_s, 0}};
    m_state.setDefinition(u"[Menu0]\nName=甲\nItemSqlText=rows\nEnded=1\n[Menu1]\nName=乙\nItemCount=1\nItem0=完\n"_s);
    // Row 1 has ended 0, so it moves on to Menu1 even though the level says Ended=1. Back at level
    // 0, row 0 with ended 1 accepts.
    EXPECT_EQ(m_state.click(1), Outcome::Stay);
    EXPECT_EQ(m_state.leave(), Outcome::Stay);
    EXPECT_EQ(m_state.click(0), Outcome::Accepted);
}

TEST_F(SelectionMenuTest, MultiSelectJoinsThePressedChoicesInButtonOrder)
{
    m_state.setDefinition(
        u"[Menu]\n[Menu0]\nName=班级\nItemSqlText=classes\nMultiSelect=1\n"
        "MultiSelHint=选定班级后请点击继续按钮\nItemCount=1\nItem0=三班\nValue0=\n"
        "[Menu1]\nName=优盘位置\nItemCount=2\nItem0=位置0\nValue0=0\nItem1=位置1\nValue1=1\nEnded=1\n"_s);
    EXPECT_EQ(m_state.leaveKind(), LeaveKind::Cancel);
    // The choices are the two queried classes followed by the fixed item, so index 2 is 三班. Each
    // click toggles a button, and the second click on index 1 releases it.
    EXPECT_EQ(m_state.click(2), Outcome::Stay);
    EXPECT_EQ(m_state.click(0), Outcome::Stay);
    EXPECT_EQ(m_state.click(1), Outcome::Stay);
    EXPECT_EQ(m_state.click(1), Outcome::Stay); // released again
    EXPECT_TRUE(m_state.choices()[0].pressed && m_state.choices()[2].pressed && !m_state.choices()[1].pressed);
    EXPECT_TRUE(m_state.showsMultiSelectHint());
    // Once something is pressed, leaving means continuing with the selection.
    EXPECT_EQ(m_state.leaveKind(), LeaveKind::Continue);

    EXPECT_EQ(m_state.leave(), Outcome::Stay);
    EXPECT_EQ(m_state.level().section, u"Menu1"_s);
    // The names are joined with semicolons in button order (0 then 2), not in the order they were
    // pressed (2 then 0).
    EXPECT_EQ(m_state.selectedName(u"班级"_s), u"七年级(1)班;三班"_s);
    EXPECT_EQ(m_state.selectedValue(u"班级"_s), u"1;三班"_s); // an empty value counts as the caption
    // Picks the Menu1 item whose value is 1. Menu1 has Ended=1, so the menu is accepted.
    EXPECT_EQ(m_state.selectItemByValue(u"1"_s), Outcome::Accepted);
    EXPECT_EQ(m_state.selectedValue(u"优盘位置"_s), u"1"_s);
}

TEST_F(SelectionMenuTest, LevelBindsOfNothingAreNullFilterBindsOfBadTextAreZero)
{
    m_rows.tables[u"kinds"_s] = TableMenuRows::named({u"abc"_s});
    m_state.setDefinition(u"[Menu]\nName=绑定\n"
                          "[Combo0]\nName=类型\nItemSqlText=kinds\nSqlVarCount=4\n"
                          "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[班级]%\n"
                          "VarName1=d_since\nVarValue1=昨天\nVarName2=f_score\nVarValue2=x\n"
                          "VarName3=s_name\nVarValue3=%USERNAME%\n"
                          "[Menu0]\nName=班级\nItemSqlText=classes\nSqlVarCount=3\n"
                          "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[没有]%\n"
                          "VarName1=i_kind\nVarValue1=%SELECTEDVALUE[类型]%\nVarName2=s_text\nVarValue2=\n"_s);
    // The filter's query runs first and the level's query second, so calls[0] holds the filter
    // binds.
    ASSERT_EQ(m_rows.calls.size(), 2);
    const QVariantList filterBinds = m_rows.calls[0].bindValues;
    // For filter binds, the name prefix converts the text. An empty i_ value becomes integer 0, d_
    // text that is not a date becomes an empty OleDate, f_ text x becomes 0.0, and s_ stays text.
    EXPECT_EQ(filterBinds[0], QVariant(qlonglong(0)));
    EXPECT_EQ(filterBinds[1].value<OleDate>(), OleDate {});
    EXPECT_EQ(filterBinds[2], QVariant(0.0));
    EXPECT_EQ(filterBinds[3], QVariant(u"李明华"_s));
    const QVariantList levelBinds = m_rows.calls[1].bindValues;
    // In level binds, an empty value is bound as null. This holds for i_classid (no 没有 choice
    // exists) and for s_text with its empty VarValue.
    EXPECT_TRUE(levelBinds[0].isNull());
    EXPECT_EQ(levelBinds[1], QVariant(u"abc"_s)); // the filter's value: its name without a value column
    EXPECT_TRUE(levelBinds[2].isNull());
}

TEST_F(SelectionMenuTest, AFailingQueryLeavesTheMenuWhereItWas)
{
    m_state.setDefinition(kThreeLevels);
    m_rows.failing = {u"courses"_s};
    // The exception reaches the caller, and the level, history and choices stay as they were
    // before the click.
    EXPECT_THROW(m_state.click(0), LecternError);
    EXPECT_EQ(m_state.levelNumber(), 0);
    EXPECT_TRUE(m_state.history().isEmpty());
    EXPECT_EQ(captions(m_state.choices()), (QStringList {u"七年级(1)班"_s, u"七年级(2)班"_s}));

    m_rows.failing.clear();
    m_state.click(0);
    m_state.click(0);
    m_rows.failing = {u"courses"_s};
    // Going back from level 2 needs the courses query again. When it fails, the menu stays at
    // level 2 with both history entries.
    EXPECT_THROW(m_state.leave(), LecternError);
    EXPECT_EQ(m_state.levelNumber(), 2);
    EXPECT_EQ(m_state.history().size(), 2);
}

TEST_F(SelectionMenuTest, FiltersRememberTheirTextsPerMenuWhenTheMenuEnds)
{
    m_rows.tables[u"types"_s] = TableMenuRows::named({u"随堂练习"_s, u"单元测验"_s});
    const QString definition = u"[Menu]\nName=报表查看\n"
                               "[Combo0]\nName=班级\nItemSqlText=classes\n"
                               "[Combo1]\nName=类型\nPrompt=试卷类型\nItemSqlText=types\nItemCount=1\n"
                               "Item0=所有类型\nDefaultText=所有类型\n"
                               "[Combo2]\nName=编码\nCanEdit=1\n"
                               "[Combo3]\nPrompt=无名的筛选不显示\n"
                               "[Menu0]\nName=试卷\nShowCombos=1\nItemSqlText=sheets\nSqlVarCount=2\n"
                               "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[班级]%\n"
                               "VarName1=s_type\nVarValue1=%SELECTEDNAME[类型]%\nEnded=1\n"_s;
    m_state.setDefinition(definition);
    const QList<MenuFilterState> &filters = m_state.filters();
    ASSERT_EQ(filters.size(), 4);
    // 班级 is a drop-down without a remembered text, so it selects its first row, index 0.
    EXPECT_EQ(filters[0].index, 0); // a drop-down list without a choice takes its first item
    EXPECT_EQ(filters[1].definition.prompt, u"试卷类型"_s);
    // The query's rows come first and the fixed item is appended after them. DefaultText then
    // selects that fixed item.
    EXPECT_EQ(filters[1].texts, (QStringList {u"随堂练习"_s, u"单元测验"_s, u"所有类型"_s}));
    EXPECT_EQ(filters[1].text, u"所有类型"_s);
    // 编码 has no rows to select from, so its index stays -1. 无名的筛选不显示 has no Name and is not
    // visible.
    EXPECT_EQ(filters[2].index, -1);
    EXPECT_FALSE(filters[3].visible());
    // The level's query binds the selected class value and the type filter's text.
    EXPECT_EQ(m_rows.calls.last().bindValues, (QVariantList {u"1"_s, u"所有类型"_s}));

    // A changed filter shows the level again with the new value.
    m_state.setFilterText(0, u"七年级(2)班"_s);
    m_state.setFilterText(2, u"SJ00"_s);
    // Changing a filter reruns the level's query, which now binds class 2.
    EXPECT_EQ(m_rows.calls.last().bindValues, (QVariantList {u"2"_s, u"所有类型"_s}));
    EXPECT_EQ(m_state.selectedName(u"编码"_s), u"SJ00"_s);
    EXPECT_TRUE(remembered(u"ComboTypeName报表查看_班级"_s).isEmpty()); // only an ended menu remembers
    EXPECT_EQ(m_state.click(0), Outcome::Accepted);
    // The remember key is ComboTypeName followed by the menu name, an underscore and the filter
    // name.
    EXPECT_EQ(remembered(u"ComboTypeName报表查看_班级"_s), u"七年级(2)班"_s);
    EXPECT_EQ(remembered(u"ComboTypeName报表查看_编码"_s), u"SJ00"_s);

    m_state.setDefinition(definition);
    // Loading the same definition restores the remembered texts. The class filter therefore
    // selects index 1 with value 2, and the editable filter gets its text back.
    EXPECT_EQ(m_state.filters()[0].index, 1);
    EXPECT_EQ(m_state.selectedValue(u"班级"_s), u"2"_s);
    EXPECT_EQ(m_state.filters()[2].text, u"SJ00"_s);
}
