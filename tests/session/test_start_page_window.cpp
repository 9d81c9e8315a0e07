// The welcome screen over the session window's start page with the demo class and sheet,
// at the projector sizes. With LECTERN_SCREENSHOT_DIR set, each window is saved there.
#include "session/ui/q8c_run_window.h"
#include "session/ui/run_welcome.h"
#include "demo_classroom.h"
#include "session_fixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

class StartPageWindowTest : public SessionTest
{
protected:
    // The demo sheet and class; finished: an activity of theirs that has ended.
    TfrmQ8CRun &openDemo(const QSize &size, bool finished = false)
    {
        m_sheet.Assign(&m_demo.sheet(), true);
        m_class.Clear(); // an assignment adds the members to those there
        m_class.Assign(&m_demo.schoolClass(), true);
        TQ8ExamActivity *continued = nullptr;
        if (finished) {
            continued = m_sheet.Activities.Add();
            continued->ExamClass().Assign(&m_class, true);
            continued->ExamStatus = 1;
        }
        open(RunKind::Interactive, continued);
        m_window = std::make_unique<TfrmQ8CRun>(std::move(m_session));
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(size);
        m_window->show();
        m_window->layout()->activate(); // the layout of the shown window, without a turn of the event loop
        return *m_window;
    }

    QStringList welcomeTexts() const
    {
        QStringList texts;
        for (const QLabel *label : m_window->Welcome()->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            ASSERT_TRUE(m_window->grab().save(QDir(folder).filePath(name)));
        }
    }

    DemoClassroom m_demo;
    std::unique_ptr<TfrmQ8CRun> m_window;
};

TEST_F(StartPageWindowTest, TheWelcomeScreenGreetsTheClassAndItsStartButtonStarts)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        TfrmQ8CRun &window = openDemo(size);
        ASSERT_TRUE(window.Welcome()->isVisible());
        const QStringList texts = welcomeTexts();
        EXPECT_TRUE(texts.contains(u"演示试卷：有理数"_s)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(u"当前班级: 七年级(1)班  40人"_s));
        EXPECT_TRUE(texts.contains(u"共计15题, 共120分, 总限时 04:00"_s));
        EXPECT_GE(window.Welcome()->startButton()->height(), 60) << "a button for the projector";
        saveScreenshot(u"session-welcome-%1x%2.png"_s.arg(size.width()).arg(size.height()));

        window.Welcome()->startButton()->click();
        EXPECT_EQ(m_controller->State(), RunState::Running);
        EXPECT_FALSE(window.Welcome()->isVisible());
        window.actStop->trigger();
        EXPECT_TRUE(window.Welcome()->isVisible());
        EXPECT_TRUE(window.close());
        m_window.reset();
    }
}

TEST_F(StartPageWindowTest, AFinishedActivityGreysTheStartButton)
{
    TfrmQ8CRun &window = openDemo(QSize(1024, 768), true);
    EXPECT_FALSE(window.Welcome()->startButton()->isEnabled());
    EXPECT_TRUE(welcomeTexts().join(u'\n').contains(u"提示: 该答题活动已经完成并结束，不能再作答了。"_s));
}
