#pragma once

#include <QString>

class Dialogs;
class ProgramPaths;
class SingleInstance;
struct CommandLine;

// What a copy of the program does when another copy already runs.
namespace InstanceGuard {

QString secondCopyTitle();
QString secondCopyText();
// The text shown when the operating system refused the instance lock.
QString systemErrorText(int code, const QString &message);
inline const QString kSystemErrorTitle = QStringLiteral("系统调用失败");

// Deletes this copy's default parameter file (the running copy does not get it), tells
// the teacher unless the teacher remote menu is wanted, and hands over to the running
// copy. Answers the running copy's reply code (0 when none came).
int refuseSecondCopy(SingleInstance &instance, const CommandLine &commandLine, const ProgramPaths &paths,
                     Dialogs &dialogs);

} // namespace InstanceGuard
