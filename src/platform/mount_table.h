#pragma once

#include <QList>
#include <QString>

// The mounted file systems, read from the kernel's mount table. Linux has no drive
// letters: the "drive" of a path is the mount point that holds it.
class MountTable
{
public:
    struct Mount
    {
        QString device;     // e.g. "/dev/sdb1"
        QString mountPoint; // always with a trailing '/'
    };

    static MountTable fromFile(const QString &path = QStringLiteral("/proc/self/mounts"));
    static MountTable fromText(const QByteArray &text);

    const QList<Mount> &mounts() const { return m_mounts; }
    // The mount point holding path (the longest matching mount point), "/" when none.
    QString mountPointOf(const QString &path) const;

private:
    QList<Mount> m_mounts;
};

// Tells removable block devices (USB sticks, card readers) from fixed ones through the
// block device's "removable" flag in sysfs.
class RemovableDrives
{
public:
    explicit RemovableDrives(MountTable mounts,
                             QString sysClassBlock = QStringLiteral("/sys/class/block"));

    bool isRemovable(const QString &device) const;
    // Mount points of removable devices, in mount-table order.
    QStringList removableMountPoints() const;
    const MountTable &mountTable() const { return m_mounts; }

private:
    MountTable m_mounts;
    QString m_sysClassBlock;
};
