// The selection menu window on the offscreen platform: real buttons clicked, keys pressed.

#include "test_selection_menu_rows.h"

#include "app/selection_menu_state.h"
#include "app/ui/big_menu_selection.h"
#include "app/ui/big_menu_window.h"
#include "app/ui/page_wait_window.h"
#include "core/local_settings.h"
#include "model/signed_in_teacher.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every window in the fixture has this size, and the paging tests below expect eight choices per
// page at it.
constexpr QSize kEightAPage {880, 550};

// Item i is captioned with its one-based number and valued with that same number, so index 17
// shows 第18项 with value 18.
QString fixedItems(int count)
{
    QString text = u"ItemCount=%1\n"_s.arg(count);
    for (int i = 0; i < count; ++i)
        text += u"Item%1=第%2项\nValue%1=%2\n"_s.arg(i).arg(i + 1);
    return text;
}

class SelectionMenuWindowTest : public testing::Test
{
protected:
    SelectionMenuWindowTest()
    {
        m_teacher.userId = 1001;
        // Any test can point a level at the statement "classes" and get two classes valued 1 and
        // 2.
        m_rows.tables[u"classes"_s] = TableMenuRows::named({u"七年级(1)班"_s, u"七年级(2)班"_s}, {u"1"_s, u"2"_s});
        m_window.resize(kEightAPage);
    }

    static void click(QPushButton *button) { button->click(); }
    // sendEvent delivers the key synchronously to the window itself, so its effect can be checked
    // on the very next line.
    void press(Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_window, &event);
    }
    // Buttons not shown on the current page are skipped, so the list is exactly what the teacher
    // sees.
    QStringList shownCaptions() const
    {
        QStringList captions;
        for (const QPushButton *button : m_window.choiceButtons()) {
            if (button->isVisible())
                captions.append(button->text());
        }
        return captions;
    }

    // Members are built in declaration order, so each object passed by reference below exists
    // before its user and outlives it; moving m_state or m_window above what they take would hand
    // them unbuilt objects.
    QTemporaryDir m_folder;
    LocalSettings m_settings {m_folder.filePath(u"Lectern.ini"_s)};
    SignedInTeacher m_teacher;
    TableMenuRows m_rows;
    ScriptedDialogs m_dialogs;
    SelectionMenuState m_state {m_rows, m_teacher, m_settings};
    TfrmQ8CBigMenu m_window {m_state, m_dialogs};
};

} // namespace

TEST_F(SelectionMenuWindowTest, TwentyFiveChoicesOnFourPagesTurnedByButtonsAndKeys)
{
    // At eight a page, 25 items make pages 0 to 3, and page 3 holds only item 25 (3 × 8 + 1);
    // Ended=1 makes this level the last one.
    m_window.SetDefinition(u"[Menu0]\nName=项\nEnded=1\n"_s + fixedItems(25));
    m_window.show();
    EXPECT_EQ(m_window.windowTitle(), SelectionMenuDefinition::defaultFormTitle());
    EXPECT_EQ(shownCaptions().size(), 8);
    EXPECT_TRUE(m_window.nextPageButton()->isVisible());
    // The first page has nothing before it, so the previous button is disabled rather than hidden.
    EXPECT_FALSE(m_window.previousPageButton()->isEnabled());

    // Down turns one page forward: page 1 begins with the ninth item.
    press(Qt::Key_Down);
    EXPECT_EQ(shownCaptions().first(), u"第9项"_s);
    click(m_window.nextPageButton());
    click(m_window.nextPageButton());
    EXPECT_EQ(m_window.page(), 3);
    EXPECT_EQ(shownCaptions(), QStringList {u"第25项"_s});
    EXPECT_FALSE(m_window.nextPageButton()->isEnabled());
    // Down on the last page leaves the page unchanged, matching the disabled next button.
    press(Qt::Key_Down);
    EXPECT_EQ(m_window.page(), 3);
    press(Qt::Key_Up);
    EXPECT_EQ(m_window.page(), 2);

    // On page 2 the second button is item index 2 × 8 + 1 = 17, whose value is 18.
    click(m_window.choiceButtons()[1]);
    EXPECT_EQ(m_window.result(), QDialog::Accepted) << "the last level ends the menu";
    EXPECT_EQ(m_window.GetSelectedValue(u"项"_s), u"18"_s);
}

TEST_F(SelectionMenuWindowTest, EverythingOnOnePageHidesThePageButtons)
{
    m_window.SetDefinition(u"[Menu0]\nName=项\n"_s + fixedItems(8));
    m_window.show();
    EXPECT_EQ(shownCaptions().size(), 8);
    EXPECT_FALSE(m_window.nextPageButton()->isVisible());
    EXPECT_FALSE(m_window.previousPageButton()->isVisible());
}

TEST_F(SelectionMenuWindowTest, ChoosingGoesOnReturnAndEscapeGoBack)
{
    // The first level takes its rows from the "classes" table and the second has two fixed items;
    // only the second ends the menu.
    m_window.SetDefinition(u"[Menu]\nRootName=班级\n[Menu0]\nName=班级\nItemSqlText=classes\n"
                           "[Menu1]\nName=功能\nItemCount=2\nItem0=随堂互动\nItem1=随堂测试\nEnded=1\n"_s);
    m_window.show();
    // The leave button reads 取消 at the root and 返回 on a deeper level, and it acts accordingly.
    EXPECT_EQ(m_window.leaveButton()->text(), u"取消"_s);
    click(m_window.choiceButtons()[0]);
    EXPECT_EQ(shownCaptions(), (QStringList {u"随堂互动"_s, u"随堂测试"_s}));
    EXPECT_EQ(m_window.leaveButton()->text(), u"返回"_s);

    click(m_window.leaveButton());
    EXPECT_EQ(shownCaptions(), (QStringList {u"七年级(1)班"_s, u"七年级(2)班"_s}));
    click(m_window.choiceButtons()[1]);
    // After the second class is chosen, Escape goes back one level like the leave button; the
    // second Escape at the root closes the window as rejected.
    press(Qt::Key_Escape);
    EXPECT_EQ(m_window.leaveButton()->text(), u"取消"_s);
    EXPECT_TRUE(m_window.isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.result(), QDialog::Rejected);
}

TEST_F(SelectionMenuWindowTest, MultiSelectTogglesRedButtonsAndContinues)
{
    // With MultiSelect a click toggles a choice instead of moving on, and the leave button becomes
    // 继续 only while at least one choice is marked.
    m_window.SetDefinition(u"[Menu0]\nName=班级\nItemSqlText=classes\nMultiSelect=1\nEnded=1\n"
                           "MultiSelHint=选定班级后请点击继续按钮\n"_s);
    m_window.show();
    QPushButton *second = m_window.choiceButtons()[1];
    click(second);
    // #ffd32f2f is the marked colour expected in a chosen button's style sheet, and unmarking
    // removes it.
    EXPECT_TRUE(second->styleSheet().contains(u"#ffd32f2f"_s)) << second->styleSheet().toStdString();
    EXPECT_EQ(m_window.leaveButton()->text(), u"继续"_s);
    click(second);
    EXPECT_FALSE(second->styleSheet().contains(u"#ffd32f2f"_s));
    EXPECT_EQ(m_window.leaveButton()->text(), u"取消"_s);
    click(m_window.choiceButtons()[0]);
    click(m_window.choiceButtons()[1]);
    // Continuing with both classes marked accepts the last level and reports their values joined
    // by a semicolon.
    click(m_window.leaveButton());
    EXPECT_EQ(m_window.result(), QDialog::Accepted);
    EXPECT_EQ(m_window.GetSelectedValue(u"班级"_s), u"1;2"_s);
}

TEST_F(SelectionMenuWindowTest, AFailingQueryIsShownAndTheLevelStays)
{
    m_window.SetDefinition(u"[Menu0]\nName=班级\nItemSqlText=classes\n[Menu1]\nName=试卷\nItemSqlText=sheets\n"_s);
    m_window.show();
    // The failure is set only after show, so the classes level loads normally and only choosing a
    // class runs the failing "sheets" query.
    m_rows.failing = {u"sheets"_s};
    click(m_window.choiceButtons()[0]);
    EXPECT_EQ(m_dialogs.shown, QStringList {u"查询失败"_s});
    // The error text goes to the dialogs, and the window keeps the classes level instead of moving
    // to an empty one.
    EXPECT_EQ(shownCaptions(), (QStringList {u"七年级(1)班"_s, u"七年级(2)班"_s}));
    EXPECT_TRUE(m_window.isVisible());
}

TEST_F(SelectionMenuWindowTest, FiltersShowOnTheirLevelAndAskAgainWhenChanged)
{
    m_rows.tables[u"sheets"_s] = TableMenuRows::named({u"第一章"_s});
    // The sheets query binds i_classid to whatever the 班级 filter holds, so the level's rows depend
    // on the filter's current entry.
    m_window.SetDefinition(u"[Combo0]\nName=班级\nPrompt=班级:\nItemSqlText=classes\n"
                           "[Menu0]\nName=试卷\nShowCombos=1\nItemSqlText=sheets\nSqlVarCount=1\n"
                           "VarName0=i_classid\nVarValue0=%SELECTEDVALUE[班级]%\n"_s);
    m_window.show();
    QComboBox *classes = m_window.filterBox(0);
    EXPECT_TRUE(classes->isVisible());
    // Only the filters of a level with ShowCombos are shown, and there is one combo here, so
    // filter 1 stays hidden.
    EXPECT_FALSE(m_window.filterBox(1)->isVisible());
    // Showing the level ran the sheets query once, with the first class bound.
    EXPECT_EQ(m_rows.callsOf(u"sheets"_s), 1);
    classes->setCurrentIndex(1);
    EXPECT_EQ(m_rows.callsOf(u"sheets"_s), 2);
    // Changing the filter reran the query with the second class's value bound.
    EXPECT_EQ(m_rows.calls.last().bindValues, QVariantList {u"2"_s});
}

TEST_F(SelectionMenuWindowTest, TheButtonUnderTheMouseTakesTheFocusColour)
{
    // Enter and leave are sent straight to the button; the focus colour appears in its style sheet
    // on enter and is gone again on leave.
    m_window.SetDefinition(u"[Menu0]\nName=班级\nItemSqlText=classes\nFocusColor=65280\n"_s); // green
    m_window.show();
    QPushButton *first = m_window.choiceButtons()[0];
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(first, &enter);
    EXPECT_TRUE(first->styleSheet().contains(u"#ff00ff00"_s)) << first->styleSheet().toStdString();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(first, &leave);
    EXPECT_FALSE(first->styleSheet().contains(u"#ff00ff00"_s));
}

TEST_F(SelectionMenuWindowTest, TheProgramsMenuRunsModallyOverTheMainWindowAndAnswersTheChoice)
{
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 1024, 768);
    mainWindow.show();
    // choose() runs the window modally over the main window, so the single-shot timer below fires
    // inside that modal loop and finds the window as a child of the main window.
    BigMenuSelection menu(m_rows, m_teacher, m_settings, m_dialogs, &mainWindow);
    const QString definition = u"[Menu0]\nName=班级\nItemSqlText=classes\nEnded=1\n"_s;
    QRect shownAt;
    QString caption;
    QTimer::singleShot(0, &mainWindow, [&] {
        auto *window = mainWindow.findChild<TfrmQ8CBigMenu *>();
        shownAt = window->geometry();
        caption = window->windowTitle();
        window->choiceButtons()[1]->click();
    });
    // The timer must be queued before choose(), which returns only once the dialog has closed.
    EXPECT_TRUE(menu.choose(definition));
    EXPECT_EQ(menu.selectedValue(u"班级"_s), u"2"_s);
    EXPECT_EQ(menu.selectedName(u"班级"_s), u"七年级(2)班"_s);
    // 1024 − 2 × 30 = 964 and 768 − 2 × 30 = 708, centred on the main window.
    EXPECT_EQ(shownAt.size(), QSize(964, 708)); // 30 pixels inside each side
    EXPECT_EQ(shownAt.center(), mainWindow.frameGeometry().center());
    EXPECT_EQ(caption, SelectionMenuDefinition::defaultFormTitle());

    // Leaving at the root cancels, so choose() returns false and the value chosen in the previous
    // run is no longer reported.
    QTimer::singleShot(0, &mainWindow, [&] { mainWindow.findChild<TfrmQ8CBigMenu *>()->leaveButton()->click(); });
    EXPECT_FALSE(menu.choose(definition));
    EXPECT_TRUE(menu.selectedValue(u"班级"_s).isEmpty());
}

namespace {

// The menu's rows as the database gives them, noting what the teacher sees while they load.
class RowsSeenLoading final : public SelectionMenuRows
{
public:
    RowsSeenLoading(SelectionMenuRows &rows, const QWidget &mainWindow) : m_rows(rows), m_mainWindow(mainWindow) {}

    // Each query replaces the snapshot, so waitShown tells which wait windows were visible while
    // the last query ran before being handed on.
    QList<MenuRow> rows(const QString &statement, const QStringList &bindNames, const QVariantList &bindValues) override
    {
        waitShown.clear();
        for (const PageWaitWindow *wait : m_mainWindow.findChildren<PageWaitWindow *>())
            if (wait->isVisible())
                waitShown.append(wait->text());
        return m_rows.rows(statement, bindNames, bindValues);
    }

    QStringList waitShown;

private:
    SelectionMenuRows &m_rows;
    const QWidget &m_mainWindow;
};

} // namespace

TEST_F(SelectionMenuWindowTest, AWaitWindowAskedForShowsOnlyWhileTheFirstLevelLoads)
{
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 1024, 768);
    mainWindow.show();
    RowsSeenLoading rows(m_rows, mainWindow);
    BigMenuSelection menu(rows, m_teacher, m_settings, m_dialogs, &mainWindow);
    const QString definition = u"[Menu0]\nName=班级\nItemSqlText=classes\nEnded=1\n"_s;
    QStringList waitWhileChoosing;
    // It repeats and returns early until the modal window is visible, so a tick that lands before
    // the window shows is not lost.
    QTimer teacher; // picks the second class once the menu is on screen
    QObject::connect(&teacher, &QTimer::timeout, &mainWindow, [&] {
        auto *window = mainWindow.findChild<TfrmQ8CBigMenu *>();
        if (!window || !window->isVisible())
            return;
        teacher.stop();
        // This snapshot is taken just before the click, after the rows have loaded, so it shows
        // whether the wait window has gone.
        waitWhileChoosing.clear();
        for (const PageWaitWindow *wait : mainWindow.findChildren<PageWaitWindow *>())
            if (wait->isVisible())
                waitWhileChoosing.append(wait->text());
        window->choiceButtons()[1]->click();
    });
    const auto chooseSecond = [&] { teacher.start(0); };

    chooseSecond();
    // The second argument is the wait text, and it is shown only while the first level's query
    // runs.
    EXPECT_TRUE(menu.choose(definition, u"正在加载数据，请稍候..."_s));
    EXPECT_EQ(rows.waitShown, QStringList {u"正在加载数据，请稍候..."_s});
    EXPECT_TRUE(waitWhileChoosing.isEmpty()) << "gone before the teacher chooses";

    chooseSecond();
    EXPECT_TRUE(menu.choose(definition));
    // Without a wait text, the first level's query runs with no wait window visible.
    EXPECT_TRUE(rows.waitShown.isEmpty()) << "no wait window unless asked for";
}
