#include "app/command_line.h"
#include "app/instance_guard.h"
#include "core/program_paths.h"
#include "platform/single_instance.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QString uniqueName()
{
    return u"test-instance-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs the new copy's blocking hand-shake off the main thread while the running copy
// answers on the main thread's event loop.
template <typename Function>
auto whileServing(Function function)
{
    auto future = std::async(std::launch::async, function);
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return future.get();
}

// Sets an environment variable for one test and puts the previous value back.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

// A lock file as QLockFile writes it: process id, application name, host name.
void plantLock(const QString &path, qint64 pid, const QByteArray &application)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid) + '\n' + application + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
}

} // namespace

TEST(SingleInstance, SecondCopyIsRefusedAndTheFirstComesToTheFront)
{
    const QString name = uniqueName();
    SingleInstance running(name);
    ASSERT_TRUE(running.claim());
    int activations = 0;
    running.setActivateHandler([&] { ++activations; });

    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.errorString().isEmpty());
    EXPECT_EQ(whileServing([&] { return second.notifyRunningCopy(SingleInstance::ActivateRequest); }),
              SingleInstance::ActivateAnswer);
    EXPECT_EQ(activations, 1);

    // Another instance name (the class-mode copy) runs beside it.
    SingleInstance classMode(name + u"/classmode"_s);
    EXPECT_TRUE(classMode.claim());
}

TEST(SingleInstance, PodMenuIsShownOnlyWhenNoDialogIsOpen)
{
    const QString name = uniqueName();
    SingleInstance running(name);
    ASSERT_TRUE(running.claim());
    bool dialogOpen = true;
    running.setPodMenuHandler([&] { return !dialogOpen; });

    SingleInstance second(name);
    EXPECT_EQ(whileServing([&] { return second.notifyRunningCopy(SingleInstance::PodMenuRequest); }), 0);
    dialogOpen = false;
    EXPECT_EQ(whileServing([&] { return second.notifyRunningCopy(SingleInstance::PodMenuRequest); }),
              SingleInstance::PodMenuAnswer);
}

TEST(SingleInstance, NameIsFreeAgainWhenTheRunningCopyEnds)
{
    const QString name = uniqueName();
    {
        SingleInstance running(name);
        ASSERT_TRUE(running.claim());
    }
    SingleInstance next(name);
    EXPECT_TRUE(next.claim());
    EXPECT_EQ(next.notifyRunningCopy(SingleInstance::ActivateRequest, 200), 0) << "nobody else answers";
}

// A runtime folder that others may write (or that belongs to another account) is not
// used: a lock planted there by another account, with the live process id of that
// account, does not keep this user's copy from starting.
TEST(SingleInstance, LockLivesInAFolderOnlyThisUserCanEnter)
{
    QTemporaryDir shared;
    QTemporaryDir cache;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0777), 0);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
    const ScopedVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString name = uniqueName();
    plantLock(shared.path() + u'/' + SingleInstance::lockFileName(name), 1, {});

    const QString folder = SingleInstance::privateFolder();
    EXPECT_EQ(folder, cache.path() + u"/lectern-run/"_s);
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, 0) << "nobody else may enter";
    SingleInstance running(name);
    EXPECT_TRUE(running.claim()) << running.errorString().toStdString();
    EXPECT_TRUE(QFile::exists(folder + SingleInstance::lockFileName(name)));

    // The runtime folder is used once it is private.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0700), 0);
    EXPECT_EQ(SingleInstance::privateFolder(), shared.path() + u'/');
}

TEST(SingleInstance, LockOfACopyThatCrashedIsTakenOver)
{
    constexpr qint64 kDeadPid = 999'999'999; // above the kernel's largest process id
    const QString name = uniqueName();
    plantLock(SingleInstance::privateFolder() + SingleInstance::lockFileName(name), kDeadPid,
              QCoreApplication::applicationName().toUtf8());

    SingleInstance next(name);
    EXPECT_TRUE(next.claim());
}

// A restarted copy waits until the copy that started it has let go of the name.
TEST(SingleInstance, WaitsForTheRunningCopyToEnd)
{
    const QString name = uniqueName();
    QLockFile held(SingleInstance::privateFolder() + SingleInstance::lockFileName(name));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance next(name);
    EXPECT_FALSE(next.claim(0));

    std::thread ending([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.unlock();
    });
    EXPECT_TRUE(next.claim(30'000));
    ending.join();
}

TEST(InstanceGuard, SecondCopyDeletesItsParameterFileAndTellsTheTeacher)
{
    const QString name = uniqueName();
    SingleInstance running(name);
    ASSERT_TRUE(running.claim());
    SingleInstance second(name);
    ASSERT_FALSE(second.claim());

    QTemporaryDir dir;
    const ProgramPaths paths(dir.path() + u"/lectern"_s, dir.path());
    QFile parameterFile(paths.defaultParameterFile());
    ASSERT_TRUE(parameterFile.open(QIODevice::WriteOnly));
    parameterFile.close();

    ScriptedDialogs dialogs;
    const int answer = whileServing(
        [&] { return InstanceGuard::refuseSecondCopy(second, CommandLine::parse({}), paths, dialogs); });
    EXPECT_EQ(answer, SingleInstance::ActivateAnswer);
    EXPECT_FALSE(QFile::exists(paths.defaultParameterFile()));
    EXPECT_EQ(dialogs.shownTitles, QStringList{u"请不要重复启动晨曦学堂"_s});
    EXPECT_EQ(dialogs.shown,
              QStringList{u"您已经在本机启动了晨曦学堂，请确认\r\n\r\n关闭此对话框后将自动切换到已启动的晨曦学堂"_s});

    // Asked for the teacher remote menu, the copy shows no message.
    dialogs.shown.clear();
    whileServing([&] {
        return InstanceGuard::refuseSecondCopy(second, CommandLine::parse({u"x"_s, u"/show_podmenu"_s}), paths,
                                               dialogs);
    });
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(InstanceGuard, SystemErrorText)
{
    EXPECT_EQ(InstanceGuard::systemErrorText(13, u"Permission denied"_s),
              u"系统错误.  代码: 13.\r\nPermission denied"_s);
    EXPECT_EQ(InstanceGuard::systemErrorText(0, {}), u"一个操作系统[OS]调用失败"_s);
}
