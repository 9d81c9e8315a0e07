/*
 * Arranges the program's folders at start and finds the classroom install on a removable drive,
 * matching file names without regard to case. prepare moves old-layout files only into a conf/ or
 * ext/ folder it has just created, so the move runs once. decideClassMode takes the command line's
 * class mode or, failing that, whether the program file lies on the drive of the first removable
 * mount's install folder.
 */
#include "app/program_folders.h"

#include "app/command_line.h"
#include "core/program_paths.h"
#include "platform/mount_table.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// File names are compared without regard to case, as the older installations did.
QString findIgnoringCase(const QString &folder, const QString &name)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return {};
}

void moveInto(const QString &fromFolder, const QString &toFolder, const QStringList &names)
{
    for (const QString &name : names) {
        const QString source = findIgnoringCase(fromFolder, name);
        // A failed rename is ignored and leaves the file in the program folder.
        if (!source.isEmpty())
            QFile::rename(source, toFolder + QFileInfo(source).fileName());
    }
}

} // namespace

namespace ProgramFolders {

void prepare(const ProgramPaths &paths)
{
    const QString programFolder = paths.ProgramFolder();
    if (!QFileInfo::exists(paths.confFolder()) && QDir().mkpath(paths.confFolder()))
        moveInto(programFolder, paths.confFolder(), {u"CONFIG_IMPSHTDOC.ini"_s, u"Q8C.INI"_s, u"Q8C.MD5.INI"_s});
    if (!QFileInfo::exists(paths.extFolder()) && QDir().mkpath(paths.extFolder()))
        moveInto(programFolder, paths.extFolder(),
                 {u"LiveUpdate.exe"_s, u"PPTAddin.dll"_s, u"Lecternweb.dll"_s, u"template.ppt"_s});
    for (const QString &leftover : {u"启动晨曦学堂.exe"_s, u"unins000.dat"_s, u"unins000.exe"_s}) {
        const QString path = findIgnoringCase(programFolder, leftover);
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

QString removableInstallFolder(const RemovableDrives &drives, const QString &installDriveOverride)
{
    QString mountPoint = installDriveOverride;
    if (mountPoint.isEmpty()) {
        const QStringList removable = drives.removableMountPoints();
        if (removable.isEmpty())
            return {};
        mountPoint = removable.first();
    }
    const QString existing = findIgnoringCase(mountPoint, kInstallFolderName);
    // An existing folder of any case, e.g. TUTORIUM, is reused, else kInstallFolderName; the mount
    // point must end with '/'.
    return (existing.isEmpty() ? mountPoint + kInstallFolderName : existing) + u'/';
}

QString installDriveOverrideFor(const ProgramPaths &paths, const MountTable &mounts)
{
    // Only that exact folder matches after lower-casing: /Tutorium/ does, /opt/tutorium/ does not.
    if (paths.ProgramFolder().toLower() != kFixedInstallFolder)
        return {};
    return mounts.mountPointOf(paths.ProgramFolder());
}

bool onInstallDrive(const ProgramPaths &paths, const QString &installFolder, const MountTable &mounts)
{
    if (installFolder.isEmpty())
        return false;
    // Both paths resolve to mount points; equal ones mean the same drive.
    return mounts.mountPointOf(paths.programFile()) == mounts.mountPointOf(installFolder);
}

bool decideClassMode(const CommandLine &commandLine, const ProgramPaths &paths, const RemovableDrives &drives)
{
    return commandLine.classMode
           || onInstallDrive(paths, removableInstallFolder(drives, {}), drives.mountTable());
}

} // namespace ProgramFolders
