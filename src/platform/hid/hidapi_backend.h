#pragma once

#include "platform/hid/hid_backend.h"

#include <QFileSystemWatcher>
#include <QStringList>

// The system's HID devices through hidapi (hidraw). hidapi has no arrival and removal
// events: the backend watches the device folder for hidraw nodes coming and going.
class HidapiBackend final : public HidBackend
{
    Q_OBJECT

public:
    // The receiver's reports when the device's capabilities cannot be read.
    static constexpr int kDefaultOutputReportLength = 9;

    explicit HidapiBackend(QObject *parent = nullptr);

    QList<HidDeviceInfo> enumerate() override;
    std::shared_ptr<HidConnection> open(const QString &path) override;

private:
    void deviceFolderChanged();
    static QStringList hidrawNodes();
    static int outputReportLength(const QString &devicePath);

    QFileSystemWatcher m_watcher;
    QStringList m_nodes;
};
