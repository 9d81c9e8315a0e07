#include "app/parameter_file.h"
#include "app/restart.h"
#include "core/gbk.h"
#include "core/program_info.h"
#include "platform/single_instance.h"
#include "support/middleware_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
        m_environment.insert(u"LECTERN_INSTANCE_SUFFIX"_s, m_instanceSuffix);
        m_environment.insert(u"XDG_CACHE_HOME"_s, m_dir.path() + u"/cache"_s);
    }

    QString program() const { return m_dir.path() + u"/lectern"_s; }
    QString defaultParameterFile() const { return m_dir.path() + u"/lectern.auparam"_s; }

    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &workingDirectory = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setWorkingDirectory(workingDirectory.isEmpty() ? m_dir.path() : workingDirectory);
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

    qsizetype logCount(const QString &text) const
    {
        qsizetype count = 0;
        for (const QString &line : logTexts())
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    bool waitForLog(const QString &text, qsizetype count = 1) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kStartTimeoutMs) {
            if (logCount(text) >= count)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Asks a running copy to end, as the desktop does, and checks that it ended well.
    static void endCleanly(QProcess &process)
    {
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(kStartTimeoutMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    QString instanceName() const { return ProgramInfo::instanceName(false) + m_instanceSuffix; }

    QTemporaryDir m_dir;
    QString m_instanceSuffix = QUuid::createUuid().toString();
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

// Whatever the first argument names, the start reads at most a small regular file and
// deletes nothing that is not a hand-over file; a switch in first place names no file.
TEST_F(LecternProgramTest, FirstArgumentNeverBlocksTheStartNorDeletesADocument)
{
    QTemporaryDir documents;
    const QString largeDocument = documents.path() + u"/report.docx"_s;
    const QString smallDocument = documents.path() + u"/notes.txt"_s;
    const QString pipe = documents.path() + u"/pipe"_s;
    for (const auto &[path, size] : {std::pair {largeDocument, 64 * 1024}, std::pair {smallDocument, 300}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'd'));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case
    {
        QString argument;
        QString logged;
    };
    const Case cases[] = {
        {u"report.docx"_s, u"未读取参数文件"_s},
        {u"notes.txt"_s, u"读取参数文件 notes.txt，应用：无"_s},
        {pipe, u"未读取参数文件"_s},
        {u"/dev/zero"_s, u"未读取参数文件"_s},
        {u"classmode"_s, u"读取参数文件 "_s + defaultParameterFile() + u"，应用：Server"_s},
    };
    for (const Case &c : cases) {
        ParameterFile::write(defaultParameterFile(), {{u"Server"_s, u"db.school"_s}});
        const qsizetype loggedBefore = logCount(c.logged);
        auto copy = start({c.argument}, documents.path());
        EXPECT_TRUE(waitForLog(c.logged, loggedBefore + 1)) << c.argument.toStdString();
        endCleanly(*copy);
        EXPECT_EQ(QFile::exists(defaultParameterFile()), c.argument != u"classmode"_s) << c.argument.toStdString();
    }
    for (const QString &kept : {largeDocument, smallDocument, pipe})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
}

TEST_F(LecternProgramTest, UnreadableSettingsFileStartsOnTheDefaultsWithOneMessage)
{
    // A folder in place of the file cannot be read even by root.
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + u"/conf/lectern.ini"_s));
    auto copy = start({});
    ASSERT_TRUE(waitForLog(u"系统启动"_s)) << copy->readAllStandardError().toStdString();
    EXPECT_GE(logCount(u"无法读取配置文件："_s), 1);
    endCleanly(*copy);
    EXPECT_EQ(QString::fromLocal8Bit(copy->readAllStandardError()).count(u"无法读取配置文件："_s), 1);
    EXPECT_TRUE(QFileInfo(m_dir.path() + u"/conf/lectern.ini"_s).isDir());
}

// A runtime folder others may write is not used: a lock planted there by another account
// with the live process id of that account does not keep the program from starting.
TEST_F(LecternProgramTest, LockOfAnotherAccountDoesNotStopTheStart)
{
    QTemporaryDir shared;
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    const QString planted = shared.path() + u'/' + SingleInstance::lockFileName(instanceName());
    {
        QFile lock(planted);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("1\n\n\n"); // process 1 lives and belongs to another account unless we are root
    }
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(sharedPath.constData(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(sharedPath.constData(), 01777), 0);
    m_environment.insert(u"XDG_RUNTIME_DIR"_s, shared.path());

    auto copy = start({});
    ASSERT_TRUE(waitForLog(u"系统启动"_s)) << copy->readAllStandardError().toStdString();
    endCleanly(*copy);
    EXPECT_FALSE(QString::fromLocal8Bit(copy->readAllStandardError()).contains(u"您已经在本机启动了"_s));
    EXPECT_TRUE(QFile::exists(planted));
}

// A copy started by a restart waits for the old copy instead of being refused by it,
// and then takes the hand-over file.
TEST_F(LecternProgramTest, RestartedCopyWaitsForTheOldCopyToEnd)
{
    const QString oldCopysFile = m_dir.path() + u"/old.auparam"_s;
    ParameterFile::write(oldCopysFile, {{u"SID"_s, u"web-1"_s}});
    auto oldCopy = start({u"parfile=old.auparam"_s});
    ASSERT_TRUE(waitForLog(u"读取参数文件"_s)) << oldCopy->readAllStandardError().toStdString();

    ParameterFile::write(defaultParameterFile(), {{u"Server"_s, u"db.school"_s}});
    m_environment.insert(QString::fromLatin1(Restart::kRestartedVariable), u"1"_s);
    auto newCopy = start({u"parfile=lectern.auparam"_s});
    EXPECT_FALSE(newCopy->waitForFinished(2000)) << "not refused while the old copy runs";
    EXPECT_TRUE(QFile::exists(defaultParameterFile()));

    endCleanly(*oldCopy);
    EXPECT_TRUE(waitForLog(u"应用：Server"_s)) << newCopy->readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(defaultParameterFile()));
    endCleanly(*newCopy);
}

// On a computer without any data the demo teacher's file is made first, then opened; a
// second start opens the file that is there.
TEST_F(LecternProgramTest, DemoMakesTheDemoFileAndSignsInFromIt)
{
    const QString signedIn = u"teacher 从离线数据登录成功"_s;
    auto first = start({u"--demo"_s});
    ASSERT_TRUE(waitForLog(signedIn)) << first->readAllStandardError().toStdString();
    endCleanly(*first);
    const QStringList files = QDir(m_dir.path() + u"/data"_s).entryList({u"*.VK"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(logCount(u"已生成演示教师的离线数据文件："_s + m_dir.path() + u"/data/"_s + files.first()), 1);

    auto second = start({u"--demo"_s});
    ASSERT_TRUE(waitForLog(signedIn, 2)) << second->readAllStandardError().toStdString();
    endCleanly(*second);
    EXPECT_EQ(logCount(u"已生成演示教师的离线数据文件"_s), 1);
    EXPECT_EQ(logCount(u"用户注销"_s), 2);
}

// A launcher's hand-over file with a teacher signs in online at start; the heartbeat runs
// on a session of its own until the program ends and signs out.
TEST_F(LecternProgramTest, LauncherSignInGoesOnlineAndSignsOutAtTheEnd)
{
    MiddlewareProcess server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    ParameterFile::write(defaultParameterFile(),
                         {{u"Server"_s, server.address()},
                          {u"User"_s, u"teacher"_s},
                          {u"Pass"_s, ParameterFile::scramblePassword(u"lectern"_s)}});
    auto copy = start({});
    ASSERT_TRUE(waitForLog(u"teacher 连接服务成功 - "_s)) << copy->readAllStandardError().toStdString();
    // The heartbeat's own session logs on beside the program's.
    EXPECT_TRUE(waitForLog(u"Logged on to the database"_s, 2));
    endCleanly(*copy);
    EXPECT_EQ(logCount(u"用户注销"_s), 1);
}
