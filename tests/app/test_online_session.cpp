// A class session of a teacher signed in online: the class and the sheet come from the
// school's database (never from the teacher's data file), as far as the teacher may see
// them, and a stored activity opens again for viewing.
#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"
#include "page_session_fixture.h"
#include "support/suite_server.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture that pairs the page session fixture with the shared suite server. A server that did not
// start stops each test here, with the server's own error text in the failure.
class OnlineSessionTest : public SuiteServer<PageSessionFixture>
{
protected:
    void SetUp() override { ASSERT_TRUE(s_server->started()) << s_server->error().toStdString(); }

    // The page session is torn down first and the sign-in is ended afterwards, so the next test
    // starts signed out.
    void TearDown() override
    {
        PageSessionFixture::TearDown();
        m_signIn.SignOut();
    }

    // Signs in through the page path with the login and the server address joined by "@@", so
    // teacher and address A give "teacher@@A". signedInOnline must also hold, so a sign-in that
    // ends up offline is reported. Failures list every dialog text joined by '|'.
    void signIn(const QString &login, const QString &password)
    {
        ASSERT_TRUE(m_signIn.SignInFromPage(login + u"@@"_s + s_server->address(), password))
            << m_dialogs.shown.join(u'|').toStdString();
        ASSERT_TRUE(m_signIn.signedInOnline());
    }
};

} // namespace

// Both the class and the sheet are "0", so the menu answers choose them by caption: function 随堂测试,
// class 1, sheet 2. An empty answer from the command means the session opened.
TEST_F(OnlineSessionTest, TheChosenClassAndSheetComeFromTheDatabase)
{
    signIn(u"teacher"_s, u"lectern"_s);
    // The launcher is given the fixture's own session, so session() reads what the launcher
    // opened.
    m_launcher.setOnlineSession([this] { return &m_session; });
    m_menu.values = {{u"功能"_s, u"随堂测试"_s}, {u"班级"_s, u"1"_s}, {u"试卷"_s, u"2"_s}};

    ASSERT_EQ(run(u"Q8_OPENSHEET"_s, u"0"_s, u"0"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(session().Kind(), RunKind::Test);
    EXPECT_EQ(session().Sheet().Id, 2);
    EXPECT_EQ(session().Sheet().Title, u"七年级数学 第二章 整式的加减 单元测验"_s);
    EXPECT_EQ(session().Sheet().Questions.Count(), 6);
    EXPECT_EQ(session().Class().Id, 1);
    EXPECT_EQ(session().Class().ClassName, u"七年级(1)班"_s);
    // A lower bound, because other tests on the shared server may add students to class 1.
    EXPECT_GE(session().Class().Students.Count(), 40) << "other tests may add students";
    EXPECT_EQ(session().Activity().Id, 0) << "a new activity";
    EXPECT_FALSE(session().ReadOnly());
}

// Sheet 1 is named with class 0. Exactly one menu is then defined, the teacher's classes for that
// sheet, and its answer 2 becomes the class.
TEST_F(OnlineSessionTest, ASheetNamedWithoutAClassAsksForOneOfTheTeachersClassesForIt)
{
    signIn(u"teacher"_s, u"lectern"_s);
    m_launcher.setOnlineSession([this] { return &m_session; });
    m_menu.values = {{u"班级"_s, u"2"_s}};

    ASSERT_EQ(run(u"Q8_OPENSHEET"_s, u"1"_s, u"0"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_EQ(m_menu.definitions.size(), 1);
    EXPECT_TRUE(m_menu.definitions.first().contains(u"menus.teacher_classes_for_sheet"_s));
    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(session().Class().Id, 2);
    EXPECT_EQ(session().Sheet().Id, 1);
}

// Q8_OPEN_CLASS_ACT remembers the class first. Q8_OPENSHEET then answers with the error answer,
// opens nothing and names the id missing from the teacher's school: sheet 3 in the first case,
// class 3 in the second.
TEST_F(OnlineSessionTest, AClassOrSheetOfAnotherSchoolIsNotFound)
{
    signIn(u"teacher"_s, u"lectern"_s);
    m_launcher.setOnlineSession([this] { return &m_session; });

    struct Case
    {
        QString classId;
        QString sheetId;
        QString refusal;
    };
    for (const Case &c : {Case {u"1"_s, u"3"_s, u"没有找到试卷（id=3）"_s}, Case {u"3"_s, u"1"_s, u"没有找到班级（id=3）"_s}}) {
        // Cleared for each case, so the contains check sees only this case's refusal.
        m_dialogs.shown.clear();
        run(u"Q8_OPEN_CLASS_ACT"_s, c.classId, u"0"_s);
        EXPECT_EQ(run(u"Q8_OPENSHEET"_s, c.sheetId, u"0"_s), PageCommandHandler::kErrorAnswer);
        EXPECT_FALSE(m_launcher.isOpen());
        EXPECT_TRUE(m_dialogs.shown.join(u'|').contains(c.refusal)) << m_dialogs.shown.join(u'|').toStdString();
    }
}

// teacher2 opens the history function (答题历史) for class 3, sheet 3 and activity 1. The stored
// activity returns with its 2 answers and the class's 2 students, and the session is read-only.
TEST_F(OnlineSessionTest, TheHistoryOpensAStoredActivityWithItsAnswersForViewing)
{
    signIn(u"teacher2"_s, u"lectern2"_s);
    m_launcher.setOnlineSession([this] { return &m_session; });
    m_menu.values = {{u"功能"_s, u"答题历史"_s}, {u"班级"_s, u"3"_s}, {u"试卷"_s, u"3"_s}, {u"活动"_s, u"1"_s}};

    ASSERT_EQ(run(u"Q8_OPENSHEET"_s, u"0"_s, u"0"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(session().Activity().Id, 1);
    EXPECT_EQ(session().Activity().Answers().Count(), 2);
    EXPECT_EQ(session().Class().Students.Count(), 2);
    EXPECT_TRUE(session().ReadOnly());
}

// Activity 999999 is not found for class 3, so nothing opens and the dialog names that id.
TEST_F(OnlineSessionTest, AnActivityOfAnotherClassIsRefused)
{
    signIn(u"teacher2"_s, u"lectern2"_s);
    m_launcher.setOnlineSession([this] { return &m_session; });
    m_menu.values = {{u"功能"_s, u"答题历史"_s}, {u"班级"_s, u"3"_s}, {u"试卷"_s, u"3"_s}, {u"活动"_s, u"999999"_s}};

    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"0"_s, u"0"_s), PageCommandHandler::kErrorAnswer);
    EXPECT_FALSE(m_launcher.isOpen());
    EXPECT_TRUE(m_dialogs.shown.join(u'|').contains(u"没有找到答题活动（id=999999）"_s));
}

// A roll call of class 2 opens a session whose sheet is titled 点名. Its student list starts with a
// teacher entry placed before the class's students, which is why the bound is 41.
TEST_F(OnlineSessionTest, ARollCallTakesTheClassFromTheDatabase)
{
    signIn(u"teacher"_s, u"lectern"_s);
    m_launcher.setOnlineSession([this] { return &m_session; });

    ASSERT_EQ(run(u"Q8_OPENCHECKIN"_s, u"2"_s), QString()) << m_dialogs.shown.join(u'|').toStdString();

    ASSERT_TRUE(m_launcher.isOpen());
    EXPECT_EQ(session().Class().ClassName, u"七年级(2)班"_s);
    ASSERT_GE(session().Class().Students.Count(), 41) << "the teacher entry before the class's students";
    EXPECT_TRUE(session().Class().Students.Items(0)->IsTeacher());
    EXPECT_EQ(session().Sheet().Title, u"点名"_s);
}
