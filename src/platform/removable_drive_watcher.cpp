/*
 * Watches the mount table and turns each of its changes into arrival and removal signals for
 * removable drives. The constructor stores the removable mount points present at start. It then
 * opens the mount table so a socket notifier can call refresh, which rereads the table through
 * RemovableDrives and compares the result with the stored list.
 */
#include "platform/removable_drive_watcher.h"

#include "platform/mount_table.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

RemovableDriveWatcher::RemovableDriveWatcher(QString mountsPath, QString sysClassBlock, QObject *parent)
    : QObject(parent),
      m_mountsPath(std::move(mountsPath)),
      m_sysClassBlock(std::move(sysClassBlock)),
      m_mounted(removableMountPoints())
{
    // The mount table reports a change as an exceptional condition to poll; a plain file
    // (as in tests) never does, and is looked at through refresh only.
    m_mountsFile = ::open(m_mountsPath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_mountsFile < 0)
        return;
    m_changed = std::make_unique<QSocketNotifier>(m_mountsFile, QSocketNotifier::Exception);
    connect(m_changed.get(), &QSocketNotifier::activated, this, &RemovableDriveWatcher::refresh);
}

RemovableDriveWatcher::~RemovableDriveWatcher()
{
    // The notifier is destroyed before the descriptor it watches is closed.
    m_changed.reset();
    if (m_mountsFile >= 0)
        ::close(m_mountsFile);
}

void RemovableDriveWatcher::refresh()
{
    const QStringList mounted = removableMountPoints();
    // The new list is stored before any signal is emitted, so a slot that calls refresh again
    // compares against the latest list and does not report the same change twice.
    const QStringList before = std::exchange(m_mounted, mounted);
    for (const QString &point : before)
        if (!mounted.contains(point))
            emit driveRemoved(point);
    for (const QString &point : mounted)
        if (!before.contains(point))
            emit driveArrived(point);
}

QStringList RemovableDriveWatcher::removableMountPoints() const
{
    return RemovableDrives(MountTable::fromFile(m_mountsPath), m_sysClassBlock).removableMountPoints();
}
