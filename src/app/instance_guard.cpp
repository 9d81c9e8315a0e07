/*
 * Texts and hand-over that a second copy of the program uses when another copy already holds the
 * single-instance lock.
 */
#include "app/instance_guard.h"

#include "app/command_line.h"
#include "core/dialogs.h"
#include "core/program_info.h"
#include "core/program_paths.h"
#include "platform/single_instance.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace InstanceGuard {

QString secondCopyTitle()
{
    return u"请不要重复启动%1"_s.arg(ProgramInfo::kTitle);
}

QString secondCopyText()
{
    return u"您已经在本机启动了%1，请确认\r\n\r\n关闭此对话框后将自动切换到已启动的%1"_s.arg(ProgramInfo::kTitle);
}

QString systemErrorText(int code, const QString &message)
{
    // Code 0 carries no system error number, so a general text replaces the message.
    if (code == 0)
        return u"一个操作系统[OS]调用失败"_s;
    return u"系统错误.  代码: %1.\r\n%2"_s.arg(code).arg(message);
}

int refuseSecondCopy(SingleInstance &instance, const CommandLine &commandLine, const ProgramPaths &paths,
                     Dialogs &dialogs)
{
    // Removed first, so the refused copy leaves no default parameter file behind.
    QFile::remove(paths.defaultParameterFile());
    if (!commandLine.showPodMenu)
        dialogs.showMessage(secondCopyTitle(), secondCopyText(), Dialogs::Icon::Error);
    // With show_podmenu the pod-menu request is sent and no box was shown; otherwise the running
    // copy is asked to activate.
    return instance.notifyRunningCopy(commandLine.showPodMenu ? SingleInstance::PodMenuRequest
                                                              : SingleInstance::ActivateRequest);
}

} // namespace InstanceGuard
