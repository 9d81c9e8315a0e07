#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

// Tells when a removable drive (a USB stick) is mounted or unmounted. The kernel flags the
// mount table on every change of it; the mount points of removable devices are then
// compared with those seen before.
class RemovableDriveWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit RemovableDriveWatcher(QString mountsPath = QStringLiteral("/proc/self/mounts"),
                                   QString sysClassBlock = QStringLiteral("/sys/class/block"),
                                   QObject *parent = nullptr);
    ~RemovableDriveWatcher() override;

    // Reads the mount table again and reports what changed since the last look.
    void refresh();

signals:
    void driveArrived(const QString &mountPoint);
    void driveRemoved(const QString &mountPoint);

private:
    QStringList removableMountPoints() const;

    const QString m_mountsPath;
    const QString m_sysClassBlock;
    QStringList m_mounted;
    int m_mountsFile = -1;
    std::unique_ptr<QSocketNotifier> m_changed;
};
