#include "app/parameter_file.h"
#include "core/gbk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kStartTimeoutMs = 60'000;

// Runs copies of the real program from a folder of their own, without a display and
// with nobody at the screen.
class LecternProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(LECTERN_PROGRAM), program()));
        m_environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_environment.insert(u"LECTERN_UNATTENDED"_s, u"1"_s);
        m_environment.insert(u"LECTERN_INSTANCE_SUFFIX"_s, QUuid::createUuid().toString());
    }

    QString program() const { return m_dir.path() + u"/lectern"_s; }

    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setWorkingDirectory(m_dir.path());
        process->start(program(), arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    QStringList logTexts() const
    {
        QFile file(m_dir.path() + u"/lectern.log"_s);
        QStringList texts;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.size() > 24)
                    texts.append(Gbk::decode(line.mid(24).chopped(1)));
            }
        }
        return texts;
    }

    bool waitForLog(const QString &text) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kStartTimeoutMs) {
            for (const QString &line : logTexts()) {
                if (line.contains(text))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

} // namespace

TEST_F(LecternProgramTest, StartsReadsTheParameterFileRefusesASecondCopyAndEndsCleanly)
{
    const QString parameterFile = m_dir.path() + u"/hand-over.tmp"_s;
    ParameterFile::write(parameterFile, {{u"SID"_s, u"web-1"_s}, {u"WebServer"_s, u"http://portal.school"_s}});

    auto first = start({u"/parfile="_s + parameterFile});
    ASSERT_TRUE(waitForLog(u"读取参数文件"_s)) << first->readAllStandardError().toStdString();
    const QStringList lines = logTexts();
    EXPECT_EQ(lines.at(0), u"-------------------------------------------"_s);
    EXPECT_EQ(lines.at(1), u"晨曦学堂系统启动...晨曦学堂 (LX 3.1.2.521)"_s);
    EXPECT_TRUE(lines.at(2).endsWith(u"SID, WebServer"_s));
    EXPECT_FALSE(QFile::exists(parameterFile));

    auto second = start({});
    ASSERT_TRUE(second->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError()).contains(u"您已经在本机启动了晨曦学堂"_s));
    EXPECT_TRUE(waitForLog(u"主窗口已切换到前台"_s));

    first->terminate();
    ASSERT_TRUE(first->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    EXPECT_EQ(logTexts().last(), u"晨曦学堂系统退出."_s);
}

TEST_F(LecternProgramTest, ClassModeCopyRunsBesideANormalCopy)
{
    auto normal = start({});
    ASSERT_TRUE(waitForLog(u"系统启动"_s));
    auto classMode = start({u"x"_s, u"/classmode"_s});
    EXPECT_FALSE(classMode->waitForFinished(3000)) << "a class-mode copy is not refused";
    for (auto *process : {normal.get(), classMode.get()}) {
        process->terminate();
        EXPECT_TRUE(process->waitForFinished(kStartTimeoutMs));
        EXPECT_EQ(process->exitCode(), 0);
    }
}
