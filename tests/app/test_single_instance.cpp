#include "app/command_line.h"
#include "app/instance_guard.h"
#include "core/program_paths.h"
#include "platform/single_instance.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <future>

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
