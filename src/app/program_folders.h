#pragma once

#include <QString>

class MountTable;
class ProgramPaths;
class RemovableDrives;
struct CommandLine;

// The program's folders as start-up arranges them, and the portable classroom install.
namespace ProgramFolders {

// A classroom copy installed on the fixed disk under this folder counts as an install
// folder of its own (compared lower-cased).
inline const QString kFixedInstallFolder = QStringLiteral("/tutorium/");
inline const QString kInstallFolderName = QStringLiteral("Tutorium");

// Creates conf/ and ext/ and moves the files of older layouts into them; deletes what
// older installations left behind. Every failure is ignored.
void prepare(const ProgramPaths &paths);

// The install folder on a removable drive: the override's mount when set, else the first
// removable mount; followed by the install folder name. Empty when there is neither.
QString removableInstallFolder(const RemovableDrives &drives, const QString &installDriveOverride);

// The mount point to use as the install drive when the program lies in the fixed install
// folder; empty otherwise.
QString installDriveOverrideFor(const ProgramPaths &paths, const MountTable &mounts);

// The program file lies on the drive of the install folder.
bool onInstallDrive(const ProgramPaths &paths, const QString &installFolder, const MountTable &mounts);

bool decideClassMode(const CommandLine &commandLine, const ProgramPaths &paths, const RemovableDrives &drives);

} // namespace ProgramFolders
