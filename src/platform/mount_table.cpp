/*
 * Parses mount table text into device and mount point pairs, and finds which mount holds a given
 * path. RemovableDrives combines that table with a sysfs block folder. It picks out the mount
 * points of devices whose disk has its removable flag set.
 */
#include "platform/mount_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mount table escapes blanks and a few other bytes as three octal digits.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three more characters after the backslash: "\040" gives code 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            // A backslash not followed by three octal digits is copied as it is.
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

QString withTrailingSlash(QString path)
{
    // The trailing slash makes prefix tests match whole path components, so /mnt/usb/ does not
    // match /mnt/usb2/.
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString readFlag(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

MountTable MountTable::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromText(file.readAll());
}

MountTable MountTable::fromText(const QByteArray &text)
{
    MountTable table;
    for (const QByteArray &line : text.split('\n')) {
        // simplified collapses runs of white space, so the fields split on single blanks; the
        // first is the device and the second the mount point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Blank lines and lines with a single field are skipped.
        if (fields.size() < 2)
            continue;
        table.m_mounts.append({unescapeMountField(fields[0]), withTrailingSlash(unescapeMountField(fields[1]))});
    }
    return table;
}

QString MountTable::mountPointOf(const QString &path) const
{
    // For example, /media/usb/a.txt becomes /media/usb/a.txt/, which starts with a mount point
    // /media/usb/.
    const QString target = withTrailingSlash(QDir::cleanPath(path));
    QString best = u"/"_s;
    for (const Mount &mount : m_mounts) {
        // The longest matching mount point wins, so a nested mount beats its parent; with no match
        // the result stays /.
        if (target.startsWith(mount.mountPoint) && mount.mountPoint.size() > best.size())
            best = mount.mountPoint;
    }
    return best;
}

RemovableDrives::RemovableDrives(MountTable mounts, QString sysClassBlock)
    : m_mounts(std::move(mounts)), m_sysClassBlock(std::move(sysClassBlock))
{
}

bool RemovableDrives::isRemovable(const QString &device) const
{
    // Only names under /dev are looked up, so entries such as proc are never removable.
    if (!device.startsWith(u"/dev/"_s))
        return false;
    // /dev/disk/by-label/... and similar names are links to the real device node.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    // When the link cannot be resolved, the given name is used as it is.
    const QString name = QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
    // For a partition, the flag folder becomes the parent of its resolved sysfs folder:
    // .../sda/sda1 gives .../sda.
    const QString blockDir = m_sysClassBlock + u'/' + name;
    // A partition carries no flag of its own: the disk above it does.
    const QString flagDir = QFileInfo::exists(blockDir + u"/partition"_s)
                                ? QFileInfo(QFileInfo(blockDir).canonicalFilePath()).path()
                                : blockDir;
    // A missing or unreadable flag file reads as empty, so the device counts as not removable.
    return readFlag(flagDir + u"/removable"_s) == u"1"_s;
}

QStringList RemovableDrives::removableMountPoints() const
{
    QStringList points;
    for (const MountTable::Mount &mount : m_mounts.mounts()) {
        // A mount point listed twice is kept once, in table order.
        if (isRemovable(mount.device) && !points.contains(mount.mountPoint))
            points.append(mount.mountPoint);
    }
    return points;
}
