// The start page and the welcome screen: their texts for every kind of run and state, and
// the session that shows them, starts from a chosen question and collects a paper number.
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet_summary.h"
#include "session/start_page_text.h"
#include "session/welcome_pictures.h"
#include "session_fixture.h"
#include "support/scripted_menu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each expected mode text starts with CRLF and follows the sheet summary directly.
const QString kInteractiveText = u"\r\n随堂互动: 系统在屏幕上逐一显示题目内容，学生在限定时间内用答题器提交答案。"_s;
const QString kTestText =
    u"\r\n随堂测试: 首先给学生发下试卷或布置题目，然后系统在屏幕上集中显示座号和题号，学生用答题器选择题号并提交相应的答案。答题结束后，老师可按左右键逐题查看结果。"_s;
const QString kPresentationText =
    u"\r\n互动课堂: 系统在屏幕上显示演示和题目内容，当有题目时学生可在限定时间内用答题器提交答案。"_s;
// The class block matches the className and the count of 5 that facts() supplies.
const QString kClassText = u"\r\n\r\n当前班级: 七年级(3)班\r\n学生人数: 5"_s;

// Two questions of 5 and 2.5 points, 30 and 60 seconds.
class StartPageTextTest : public ::testing::Test
{
protected:
    // The two questions total 7.5 points and 90 seconds, which the welcome line shows as 01:30.
    StartPageTextTest()
    {
        m_sheet.Title = u"有理数"_s;
        m_sheet.Comments = u"请认真作答。"_s;
        for (const auto &[score, limit] : {std::pair {5.0, 30}, std::pair {2.5, 60}}) {
            TQ8ExamQuestion *question = m_sheet.Questions.Add();
            question->Score = score;
            question->TimeLimit = limit;
        }
    }

    StartPageFacts facts() const
    {
        // Fields not named here keep their defaults; each case sets kind, caption and flags on its
        // own copy.
        return {
            .sheet = m_sheet, .activityTime = u"2026/03/02 08:00"_s, .className = u"七年级(3)班"_s, .studentCount = 5};
    }

    TQ8ExamSheet m_sheet;
};

} // namespace

TEST_F(StartPageTextTest, TheStartPageNamesSheetKindClassAndWhyNothingCanBeAnswered)
{
    // Every start page text begins with the summary and CRLF, so the cases spell out only what
    // follows.
    const QString summary = SheetSummary::text(m_sheet) + u"\r\n"_s;
    struct Case
    {
        const char *name;
        RunKind kind;
        QString caption;
        bool finished;
        bool readOnly;
        QString expectedAfterSummary;
    };
    // Several per screen shares the interactive text, and only the test case carries a caption
    // line. The finished case is also read-only but expects only the finished hint, so that hint
    // wins over the viewing hint.
    const Case cases[] = {
        {"interactive", RunKind::Interactive, {}, false, false, kInteractiveText + kClassText},
        {"several per screen", RunKind::MultiPerScreen, {}, false, false, kInteractiveText + kClassText},
        {"test with caption", RunKind::Test, u"七年级(3)班 有理数"_s, false, false,
         u"\r\n七年级(3)班 有理数"_s + kTestText + kClassText},
        {"presentation", RunKind::Presentation, {}, false, false, kPresentationText + kClassText},
        {"finished",
         RunKind::Interactive,
         {},
         true,
         true,
         kInteractiveText + kClassText + u"\r\n\r\n提示: 该答题活动已经完成并结束，不能再作答了。"_s},
        {"viewing",
         RunKind::Test,
         {},
         false,
         true,
         kTestText + kClassText + u"\r\n\r\n提示: 当前活动为查看只读模式，不能作答。"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartPageFacts input = facts();
        input.kind = c.kind;
        input.activityCaption = c.caption;
        input.activityFinished = c.finished;
        input.readOnly = c.readOnly;
        EXPECT_EQ(StartPageText::text(input), summary + c.expectedAfterSummary);
    }
}

TEST_F(StartPageTextTest, TheWelcomeScreenShowsSizeHintAndClass)
{
    struct Case
    {
        const char *name;
        QString section;
        bool finished;
        bool readOnly;
        int paperNo;
        WelcomeTexts expected;
    };
    // Two questions, 5 + 2.5 = 7.5 points, 30 + 60 = 90 seconds shown as 01:30.
    const QString units = u"共计2题, 共7.5分, 总限时 01:30"_s;
    const QString time = u"\r\n时间: 2026/03/02 08:00"_s;
    // A section name wraps the units in parentheses; finished and viewing add their hint after the
    // comments and forbid starting. A paper number of 3 adds a collecting hint and appends the
    // number to the class line, while starting stays allowed.
    const Case cases[] = {
        {"ready",
         {},
         false,
         false,
         0,
         {u"有理数"_s, units, u"请认真作答。"_s + time, u"当前班级: 七年级(3)班  5人"_s, true}},
        {"with a section",
         u"第一单元"_s,
         false,
         false,
         0,
         {u"有理数"_s, u"第一单元("_s + units + u')', u"请认真作答。"_s + time, u"当前班级: 七年级(3)班  5人"_s, true}},
        {"finished",
         {},
         true,
         true,
         0,
         {u"有理数"_s, units, u"请认真作答。\r\n提示: 该答题活动已经完成并结束，不能再作答了。"_s + time,
          u"当前班级: 七年级(3)班  5人"_s, false}},
        {"viewing",
         {},
         false,
         true,
         0,
         {u"有理数"_s, units, u"请认真作答。\r\n提示: 当前活动为查看只读模式，不能作答。"_s + time,
          u"当前班级: 七年级(3)班  5人"_s, false}},
        {"collecting",
         {},
         false,
         false,
         3,
         {u"有理数"_s, units, u"请认真作答。\r\n提示: 当前活动为答案收集模式，试卷号3，请准备好答题器。"_s + time,
          u"当前班级: 七年级(3)班  5人 试卷号: 3"_s, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The section name goes onto m_sheet before facts() builds the input from it.
        m_sheet.SectionName = c.section;
        StartPageFacts input = facts();
        input.activityFinished = c.finished;
        input.readOnly = c.readOnly;
        input.collectPaperNo = c.paperNo;
        const WelcomeTexts welcome = StartPageText::welcome(input);
        EXPECT_EQ(welcome.title, c.expected.title);
        EXPECT_EQ(welcome.unitLine, c.expected.unitLine);
        EXPECT_EQ(welcome.description, c.expected.description);
        EXPECT_EQ(welcome.classLine, c.expected.classLine);
        EXPECT_EQ(welcome.canStart, c.expected.canStart);
    }
}

TEST_F(StartPageTextTest, WholeScoresHaveNoFractionAndInstantModeExplainsItself)
{
    // The second question becomes 3 points and 3600 seconds: 5 + 3 = 8 points shown without a
    // fraction, and 30 + 3600 = 3630 seconds shown as 01:00:30 once past an hour.
    m_sheet.Questions.Items(1)->Score = 3;
    m_sheet.Questions.Items(1)->TimeLimit = 3600;
    EXPECT_EQ(StartPageText::welcome(facts()).unitLine, u"共计2题, 共8分, 总限时 01:00:30"_s);

    StartPageFacts instant = facts();
    // Instant mode replaces both the unit line and the description with its own explanation.
    instant.instantMode = true;
    const WelcomeTexts welcome = StartPageText::welcome(instant);
    EXPECT_EQ(welcome.unitLine, u"选择屏幕上的任何区域裁剪后下发给学生平板作为题目进行互动"_s);
    EXPECT_EQ(welcome.description, u"说明：下发时请指定是选择题、填空题或问答题以及答题方式"_s);

    m_sheet.Questions.Clear();
    EXPECT_FALSE(StartPageText::welcome(facts()).canStart) << "a sheet without questions cannot start";
    EXPECT_TRUE(StartPageText::welcome(instant).canStart) << "instant mode takes its questions from the screen";
}

TEST(WelcomePicturesTest, TheConfiguredPictureElseTheProgramsDefaultElseNone)
{
    QTemporaryDir folder;
    const QDir program(folder.path());
    // Creates an empty file under the program folder, making any parent folders first.
    const auto touch = [&](const QString &name) {
        program.mkpath(QFileInfo(program.filePath(name)).path());
        QFile file(program.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // With no files at all, no background is found.
    EXPECT_EQ(WelcomePictures::find(folder.path(), u"pictures/class.jpg"_s).background, QString()) << "none at all";
    touch(u"default.jpg"_s);
    touch(u"pictures/class.jpg"_s);
    touch(u"conf/ImageECLogo.bmp"_s);
    struct Case
    {
        QString configured;
        QString expected;
    };
    // A relative configured path resolves against the program folder and an absolute one is kept.
    // A missing or empty one falls back to default.jpg, and the logo is found in conf in every
    // case.
    for (const Case &c : {Case {u"pictures/class.jpg"_s, program.filePath(u"pictures/class.jpg"_s)},
                          Case {program.filePath(u"pictures/class.jpg"_s), program.filePath(u"pictures/class.jpg"_s)},
                          Case {u"missing.jpg"_s, program.filePath(u"default.jpg"_s)},
                          Case {QString(), program.filePath(u"default.jpg"_s)}}) {
        SCOPED_TRACE(c.configured.toStdString());
        const WelcomePictures pictures = WelcomePictures::find(folder.path(), c.configured);
        EXPECT_EQ(pictures.background, c.expected);
        EXPECT_EQ(pictures.logo, program.filePath(u"conf/ImageECLogo.bmp"_s));
    }
}

// The session with a selection menu of the test's own.
class StartPageSessionTest : public SessionTest
{
protected:
    // Builds the session from the base fixture's services plus this fixture's ScriptedMenu, sets
    // m_controller to it, and runs one TimerTick before handing it back.
    SessionController &openWithMenu(RunKind kind = RunKind::Interactive, TQ8ExamActivity *continued = nullptr)
    {
        const SessionServices services {.settings = m_settings,
                                        .clock = m_clock,
                                        .dialogs = m_dialogs,
                                        .activityRunning = m_running,
                                        .results = m_results,
                                        .receiver = m_receiver.get(),
                                        .menu = &m_menu};
        m_session = std::make_unique<SessionController>(services, m_sheet, m_class, kind, continued);
        m_controller = m_session.get();
        m_controller->TimerTick();
        return *m_controller;
    }

    ScriptedMenu m_menu;
};

TEST_F(StartPageSessionTest, AFinishedActivityCarriesTheHintAndRefusesToStart)
{
    makeLesson({{QuestionType::Single, u"C"_s}});
    // A finished activity of this class, given as the one to continue, makes the session
    // read-only.
    TQ8ExamActivity *done = m_sheet.Activities.Add();
    done->ExamClass().Assign(&m_class, true);
    done->ExamStatus = 1;
    SessionController &session = openWithMenu(RunKind::Interactive, done);
    ASSERT_TRUE(session.ReadOnly());
    EXPECT_TRUE(session.StartPageText().endsWith(u"\r\n\r\n"_s + StartPageText::kFinishedHint));
    const WelcomeTexts welcome = StartPageText::welcome(session.StartFacts());
    EXPECT_TRUE(welcome.description.contains(StartPageText::kFinishedHint));
    EXPECT_FALSE(welcome.canStart);
    // Start is refused with a single dialog, and the state stays Stopped.
    session.Start();
    EXPECT_EQ(session.State(), RunState::Stopped);
    EXPECT_EQ(m_dialogs.shown, QStringList {u"当前活动为只读模式，不能进行答题活动。"_s});
}

TEST_F(StartPageSessionTest, StartingAgainAfterAnswersAsksForTheFirstQuestion)
{
    makeLesson({{QuestionType::Single, u"C"_s}, {QuestionType::Single, u"A"_s}, {QuestionType::Single, u"B"_s}});
    SessionController &session = openWithMenu();
    EXPECT_TRUE(session.StartPageText().contains(u"\r\n\r\n当前班级: 七年级(3)班\r\n学生人数: 5"_s));
    session.Start();
    // With nothing answered yet, Start begins at the first question without showing the menu.
    EXPECT_TRUE(m_menu.definitions.isEmpty()) << "nothing answered yet: the first question";
    pass(2);
    press(1, u"C"_s);
    ASSERT_TRUE(session.Stop());

    // Once an answer has been recorded and the session stopped, Start shows the menu asking which
    // question to begin from.
    m_menu.confirm = false;
    session.Start();
    ASSERT_EQ(m_menu.definitions.size(), 1);
    EXPECT_TRUE(m_menu.definitions[0].contains(u"Title=选择从哪个题目开始\n"_s));
    EXPECT_EQ(session.State(), RunState::Stopped) << "a cancelled menu aborts the start";

    m_menu.confirm = true;
    // The menu takes a one-based question number, so 3 starts at index 2.
    m_menu.values[u"开始题号"_s] = u"3"_s;
    session.Start();
    EXPECT_EQ(session.State(), RunState::Running);
    EXPECT_EQ(session.QuestionIndex(), 2);
}

TEST_F(StartPageSessionTest, ATestCollectsThePaperNumberChosen)
{
    makeLesson({{QuestionType::Single, u"C"_s}, {QuestionType::Single, u"A"_s}});
    SessionController &session = openWithMenu(RunKind::Test);
    session.Start();
    m_menu.values[u"试卷号"_s] = u"4"_s;
    m_dialogs.confirmAnswer = true;
    // Collecting while running asks to stop the session; after confirmation it stops, returns to
    // the start page and keeps paper number 4, which the welcome class line then shows.
    session.CollectPaperNumber();
    EXPECT_EQ(m_dialogs.asked.last(), u"确定要停止互动答题吗？"_s);
    EXPECT_EQ(session.State(), RunState::Stopped);
    EXPECT_EQ(session.View(), SessionView::StartPage);
    EXPECT_EQ(session.CollectPaperNo(), 4);
    EXPECT_EQ(StartPageText::welcome(session.StartFacts()).classLine, u"当前班级: 七年级(3)班  5人 试卷号: 4"_s);

    m_menu.confirm = false;
    session.CollectPaperNumber();
    EXPECT_EQ(session.CollectPaperNo(), 4) << "a cancelled menu changes nothing";
}
