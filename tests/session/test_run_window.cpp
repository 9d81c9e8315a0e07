// The session window on the offscreen platform: what a teacher sees of a running question
// at the projector sizes. With LECTERN_SCREENSHOT_DIR set, the window is saved there as PNG.
#include "session/ui/q8c_run_window.h"
#include "session_fixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

class RunWindowTest : public SessionTest
{
protected:
    // A window over a running session of five pods on its first question, three answered.
    TfrmQ8CRun &openRunning(const QSize &size)
    {
        makeLesson({{QuestionType::Single, u"C"_s, 5, 30}, {QuestionType::Multiple, u"ACD"_s}}, 5);
        m_sheet.Questions.Items(0)->Title = u"下列各数中，是负数的是："_s;
        m_sheet.Questions.Items(0)->CandidateA = u"3"_s;
        m_sheet.Questions.Items(0)->CandidateB = u"0"_s;
        m_sheet.Questions.Items(0)->CandidateC = u"-2"_s;
        m_sheet.Questions.Items(0)->CandidateD = u"1/2"_s;
        open();
        m_window = std::make_unique<TfrmQ8CRun>(std::move(m_session));
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(size);
        m_window->show();
        m_controller->Start();
        pass(2);
        press(1, u"C"_s);
        press(2, u"C"_s);
        press(3, u"A"_s);
        return *m_window;
    }

    QString labelText(const QString &text) const
    {
        for (const QLabel *label : m_window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return label->text();
        return {};
    }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            ASSERT_TRUE(m_window->grab().save(QDir(folder).filePath(name)));
        }
    }

    std::unique_ptr<TfrmQ8CRun> m_window;
};

TEST_F(RunWindowTest, ARunningQuestionShowsItsCountsAndCountdown)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        m_sheet.Questions.Clear();
        m_class.Students.Clear();
        openRunning(size);
        EXPECT_EQ(labelText(u"剩余"_s), u"剩余28秒"_s);
        EXPECT_EQ(labelText(u"已答"_s), u"已答 3 / 5 人"_s);
        EXPECT_EQ(labelText(u"第1/2题"_s), u"第1/2题    已答3/5人    在线3人"_s);
        EXPECT_TRUE(labelText(u"是负数的是"_s).contains(u"-2"_s));
        saveScreenshot(u"session-%1x%2.png"_s.arg(size.width()).arg(size.height()));

        m_window->actNext->trigger();
        EXPECT_TRUE(labelText(u"[多选]"_s).startsWith(u"[多选]"_s));
        m_window->actStop->trigger();
        EXPECT_EQ(m_controller->State(), RunState::Stopped);
        EXPECT_TRUE(m_window->close());
        m_window.reset();
    }
}
