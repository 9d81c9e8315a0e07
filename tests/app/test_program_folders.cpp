/*
 * Tests the folder logic built on a parsed mount table and a fake sysfs block tree. MountTable
 * finds the mount point of a path, and RemovableDrives joins the mounts with the removable flags
 * of the disks. RemovableDriveWatcher reports changes by re-reading a mounts file on each refresh.
 * ProgramFolders decides class mode from where the program lies and tidies the program's folder.
 * One fake tree and one mount text are shared, so each layer is checked on the same two disks.
 */
#include "app/command_line.h"
#include "app/program_folders.h"
#include "core/program_paths.h"
#include "platform/mount_table.h"
#include "platform/removable_drive_watcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates missing parent folders; opening WriteOnly truncates an existing file, so rewriting the
// mounts file replaces its content.
void touch(const QString &path, const QByteArray &content = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A sysfs block tree: sda fixed with partition sda1, sdb removable with partition sdb1.
class FakeSysfs
{
public:
    // devices/ holds real folders, with the removable flag on each disk and a partition file in
    // each partition. class/block holds links to both disks and partitions, as sysfs does, so a
    // partition's flag has to be taken from its parent disk.
    FakeSysfs()
    {
        const QString devices = m_dir.path() + u"/devices"_s;
        touch(devices + u"/sda/removable"_s, "0\n");
        touch(devices + u"/sda/sda1/partition"_s, "1\n");
        touch(devices + u"/sdb/removable"_s, "1\n");
        touch(devices + u"/sdb/sdb1/partition"_s, "1\n");
        QDir().mkpath(classBlock());
        for (const QString &name : {u"sda"_s, u"sdb"_s})
            QFile::link(devices + u'/' + name, classBlock() + u'/' + name);
        QFile::link(devices + u"/sda/sda1"_s, classBlock() + u"/sda1"_s);
        QFile::link(devices + u"/sdb/sdb1"_s, classBlock() + u"/sdb1"_s);
    }

    QString classBlock() const { return m_dir.path() + u"/class/block"_s; }

private:
    QTemporaryDir m_dir;
};

// Uses the /proc/mounts layout, where \040 is the octal escape for a blank inside a mount point.
const QByteArray kMounts = "/dev/sda1 / ext4 rw 0 0\n"
                           "proc /proc proc rw 0 0\n"
                           "/dev/sdb1 /media/teacher/U\\040DISK vfat rw 0 0\n";

} // namespace

TEST(MountTable, FindsTheMountOfAPathAndUnescapesBlanks)
{
    const MountTable table = MountTable::fromText(kMounts);
    // The mount point comes back unescaped and with a trailing slash.
    EXPECT_EQ(table.mountPointOf(u"/media/teacher/U DISK/Tutorium/lectern"_s), u"/media/teacher/U DISK/"_s);
    EXPECT_EQ(table.mountPointOf(u"/media/teacher/U DISKX/a"_s), u"/"_s) << "a prefix that is no folder";
    EXPECT_EQ(table.mountPointOf(u"/home/t/lectern"_s), u"/"_s);
}

TEST(RemovableDrives, PartitionsTakeTheirDisksFlag)
{
    FakeSysfs sysfs;
    const RemovableDrives drives(MountTable::fromText(kMounts), sysfs.classBlock());
    EXPECT_TRUE(drives.isRemovable(u"/dev/sdb1"_s));
    EXPECT_TRUE(drives.isRemovable(u"/dev/sdb"_s));
    EXPECT_FALSE(drives.isRemovable(u"/dev/sda1"_s));
    // A mount source such as proc has no block device and is never removable.
    EXPECT_FALSE(drives.isRemovable(u"proc"_s));
    EXPECT_EQ(drives.removableMountPoints(), QStringList{u"/media/teacher/U DISK/"_s});
}

// A stick mounted, looked at twice, then unmounted: each change is told once.
TEST(RemovableDriveWatcher, TellsTheSticksMountedAndUnmountedSinceTheLastLook)
{
    const FakeSysfs sysfs;
    const QTemporaryDir folder;
    const QString mounts = folder.filePath(u"mounts"_s);
    const QByteArray fixedOnly = "/dev/sda1 / ext4 rw 0 0\n";
    touch(mounts, fixedOnly);
    RemovableDriveWatcher watcher(mounts, sysfs.classBlock());
    QStringList told;
    QObject::connect(&watcher, &RemovableDriveWatcher::driveArrived,
                     [&](const QString &point) { told << u"+"_s + point; });
    QObject::connect(&watcher, &RemovableDriveWatcher::driveRemoved,
                     [&](const QString &point) { told << u"-"_s + point; });

    // The first look sees only the fixed disk, so it tells nothing. The next look reports the
    // stick, the repeated look finds no change, and the last one reports its removal.
    watcher.refresh();
    touch(mounts, kMounts);
    watcher.refresh();
    watcher.refresh();
    touch(mounts, fixedOnly);
    watcher.refresh();
    EXPECT_EQ(told, (QStringList {u"+/media/teacher/U DISK/"_s, u"-/media/teacher/U DISK/"_s}));
}

TEST(ProgramFolders, ClassModeAndOfflinePreference)
{
    FakeSysfs sysfs;
    const RemovableDrives drives(MountTable::fromText(kMounts), sysfs.classBlock());
    const ProgramPaths onStick(u"/media/teacher/U DISK/Tutorium/lectern"_s, u"/tmp"_s);
    const ProgramPaths onDisk(u"/opt/lectern/lectern"_s, u"/tmp"_s);
    const ProgramPaths fixedInstall(u"/TuToRium/lectern"_s, u"/tmp"_s);

    // With no override, the install folder is found under the stick's mount point.
    EXPECT_EQ(ProgramFolders::removableInstallFolder(drives, {}), u"/media/teacher/U DISK/Tutorium/"_s);
    EXPECT_TRUE(ProgramFolders::decideClassMode({}, onStick, drives));
    EXPECT_FALSE(ProgramFolders::decideClassMode({}, onDisk, drives));
    EXPECT_TRUE(ProgramFolders::decideClassMode(CommandLine::parse({u"x"_s, u"classmode"_s}), onDisk, drives));
    // This program lies on the fixed root disk, so it is not in class mode.
    EXPECT_FALSE(ProgramFolders::decideClassMode({}, fixedInstall, drives));

    // The fixed install folder prefers offline mode without being in class mode.
    const QString override = ProgramFolders::installDriveOverrideFor(fixedInstall, drives.mountTable());
    // For the program under /TuToRium the override is the root mount point, and with it the
    // install folder is found on the program's own drive. The program under /opt gets no override
    // at all.
    EXPECT_EQ(override, u"/"_s);
    EXPECT_TRUE(ProgramFolders::onInstallDrive(
        fixedInstall, ProgramFolders::removableInstallFolder(drives, override), drives.mountTable()));
    EXPECT_TRUE(ProgramFolders::installDriveOverrideFor(onDisk, drives.mountTable()).isEmpty());

    const RemovableDrives noStick(MountTable::fromText("/dev/sda1 / ext4 rw 0 0\n"), sysfs.classBlock());
    // Without a removable mount there is no install folder, and without the classmode argument
    // there is no class mode.
    EXPECT_TRUE(ProgramFolders::removableInstallFolder(noStick, {}).isEmpty());
    EXPECT_FALSE(ProgramFolders::decideClassMode({}, onDisk, noStick));
}

TEST(ProgramFolders, PrepareMovesOlderFilesAndDeletesLeftovers)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (const QString &name : {u"q8c.ini"_s, u"CONFIG_IMPSHTDOC.ini"_s, u"template.ppt"_s, u"unins000.exe"_s,
                                u"启动晨曦学堂.exe"_s, u"keep.txt"_s})
        touch(folder + name);
    // Known configuration files move into conf/ and the template into ext/. The two executables
    // are deleted, and files that are not known stay.
    ProgramFolders::prepare(ProgramPaths(folder + u"lectern"_s, folder));

    EXPECT_TRUE(QFile::exists(folder + u"conf/q8c.ini"_s)) << "names are matched without regard to case";
    EXPECT_TRUE(QFile::exists(folder + u"conf/CONFIG_IMPSHTDOC.ini"_s));
    EXPECT_TRUE(QFile::exists(folder + u"ext/template.ppt"_s));
    EXPECT_FALSE(QFile::exists(folder + u"unins000.exe"_s));
    EXPECT_FALSE(QFile::exists(folder + u"启动晨曦学堂.exe"_s));
    EXPECT_TRUE(QFile::exists(folder + u"keep.txt"_s));

    // With conf/ in place nothing more is moved.
    touch(folder + u"Q8C.MD5.INI"_s);
    ProgramFolders::prepare(ProgramPaths(folder + u"lectern"_s, folder));
    // Q8C.MD5.INI stays where it was because conf/ already exists.
    EXPECT_TRUE(QFile::exists(folder + u"Q8C.MD5.INI"_s));
}
