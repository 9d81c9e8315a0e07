// The teacher's path from the start page to a running class: the page's "开始上课" asks the
// program to open a sheet without naming one; the teacher picks function, class and sheet
// in the selection menu, and the session window opens over the signed-in teacher's record.
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/student_info.h"
#include "page_session_fixture.h"
#include "support/wait.h"
#include "userdata/demo_user_data.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test here starts signed in offline, so the teacher's record with its sheets is loaded
// before anything runs.
class SessionPathTest : public PageSessionFixture
{
protected:
    void SetUp() override { signInOffline(); }

    // The tests open the first sheet of the signed-in teacher's record by its Id.
    const TQ8ExamSheet &demoSheet() const { return *m_signIn.teacherRecord()->Sheets().Items(0); }
};

TEST_F(SessionPathTest, TheStartPagesStartOpensTheChosenClassAndSheet)
{
    // These are the scripted menu's answers, one for each of the three levels the start path goes
    // through.
    m_menu.values = {{u"功能"_s, u"随堂测试"_s}, {u"班级"_s, u"1"_s}, {u"试卷"_s, u"1"_s}};

    // An empty answer to the page means the command did not fail; on failure the dialogs shown are
    // printed to explain why.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, u"0"_s, u"0"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(m_menu.definitions.size(), 2) << "the function, then the class with its sheets";
    SessionController &session = m_launcher.window()->Controller();
    EXPECT_EQ(session.Kind(), RunKind::Test);
    EXPECT_EQ(session.Sheet().Id, demoSheet().Id);
    EXPECT_EQ(session.Class().Id, 1);
}

TEST_F(SessionPathTest, ASheetOfTheListAsksOnlyForTheClass)
{
    m_menu.values = {{u"班级"_s, u"1"_s}};

    // Naming the sheet skips the function level, and with no function chosen the session runs as
    // interactive rather than as a test.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, QString::number(demoSheet().Id), u"0"_s), QString());

    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(m_menu.definitions.size(), 1);
    EXPECT_EQ(m_launcher.window()->Controller().Kind(), RunKind::Interactive);
}

// The demo class has run the demo sheet twice.
class SessionReopenTest : public SessionPathTest
{
protected:
    void SetUp() override
    {
        // Two activities of class 1 are added to the first sheet, told apart by Memo, with {LAST}
        // added second.
        signInOffline([](TQ8User &user) {
            TQ8ExamSheet &sheet = *user.Sheets().Items(0);
            for (const QString &memo : {u"{EARLIER}"_s, u"{LAST}"_s}) {
                TQ8ExamActivity *activity = sheet.Activities.Add();
                activity->SheetID = sheet.Id;
                activity->ClassID = 1;
                activity->Memo = memo;
            }
        });
    }
};

TEST_F(SessionReopenTest, AClassThatRanTheSheetMayShowItsLastActivityAgain)
{
    const QString sheetId = QString::number(demoSheet().Id);
    m_menu.values = {{u"班级"_s, u"1"_s}};

    struct Case
    {
        Dialogs::Choice answer;
        bool opens;
        QString activityMemo; // empty: a new activity
    };
    // Yes reopens the last activity, No opens a new one and Cancel opens nothing, but the same
    // question is asked each time.
    for (const Case &c : {Case {Dialogs::Choice::Yes, true, u"{LAST}"_s}, Case {Dialogs::Choice::No, true, {}},
                          Case {Dialogs::Choice::Cancel, false, {}}}) {
        m_dialogs.choiceAnswer = c.answer;
        m_dialogs.asked.clear();
        EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, sheetId, u"0"_s), QString());
        EXPECT_EQ(m_dialogs.asked, QStringList {u"该试卷已经被使用过。是否显示最近一次的答题结果？"_s});
        ASSERT_EQ(m_launcher.isOpen(), c.opens);
        if (!c.opens)
            continue;
        const TQ8ExamActivity &activity = m_launcher.window()->Controller().Activity();
        if (c.activityMemo.isEmpty())
            EXPECT_FALSE(activity.Memo.startsWith(u"{LAST"_s) || activity.Memo.startsWith(u"{EARLIER"_s));
        else
            EXPECT_EQ(activity.Memo, c.activityMemo);
        // Closing the session needs a confirmation, and flushing deferred deletes makes sure no
        // session window is left for the next round.
        m_dialogs.confirmAnswer = true;
        ASSERT_TRUE(m_launcher.close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SessionPathTest, ARollCallOfTheClassOnItsOwnClosesAfterItsStopAndKeepsNothing)
{
    const int activitiesBefore = demoSheet().Activities.Count();

    EXPECT_EQ(run(u"Q8_OPENCHECKIN"_s, u"1"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_TRUE(m_launcher.isOpen());
    SessionController &session = m_launcher.window()->Controller();
    // The roll-call view is reached after the window opens, so the test polls for it.
    ASSERT_TRUE(waitUntil([&] { return session.View() == SessionView::RollCall; }));
    EXPECT_EQ(session.Sheet().Title, u"点名"_s);
    EXPECT_EQ(session.Sheet().Questions.Count(), 0);
    ASSERT_EQ(session.Class().Students.Count(), 41) << "the teacher entry before the class's 40";
    EXPECT_TRUE(session.Class().Students.Items(0)->IsTeacher());

    m_dialogs.confirmAnswer = true;
    EXPECT_TRUE(session.Stop());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([&] { return !m_launcher.isOpen(); }));
    // Stopping the roll call leaves the sheet's activity count as it was before.
    EXPECT_EQ(demoSheet().Activities.Count(), activitiesBefore);

    // An unknown class id gets the error answer, and a dialog names that id.
    EXPECT_EQ(run(u"Q8_OPENCHECKIN"_s, u"99"_s), PageCommandHandler::kErrorAnswer);
    EXPECT_TRUE(m_dialogs.shown.join(u'|').contains(u"没有找到班级 99"_s));
}

TEST_F(SessionPathTest, CancellingAMenuOpensNothingAndSaysNothing)
{
    // When the menu is declined, the command ends quietly with an empty answer and no dialog.
    m_menu.confirm = false;

    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, u"0"_s, u"0"_s), QString());

    EXPECT_FALSE(m_launcher.isOpen());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(SessionPathTest, ASecondSessionIsRefusedWhileOneRuns)
{
    m_menu.values = {{u"班级"_s, u"1"_s}};
    const QString sheetId = QString::number(demoSheet().Id);
    ASSERT_EQ(run(u"Q8_USB_OPENSHEET"_s, sheetId, u"0"_s), QString());

    // The second open is refused while the first session still runs, and a dialog says why.
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, sheetId, u"0"_s), PageCommandHandler::kErrorAnswer);
    EXPECT_TRUE(m_dialogs.shown.join(u'|').contains(u"课堂互动正在进行"_s));
}

} // namespace
