#pragma once

#include "platform/hid/hid_backend.h"

#include <QByteArrayList>

#include <optional>
#include <vector>

class QueuedHidConnection;

// HID devices held in memory, for tests and for running without a receiver: a test plugs
// and unplugs devices, sends their input reports and reads back what was written to them.
// Owner thread only.
class FakeHidBackend final : public HidBackend
{
    Q_OBJECT

public:
    using HidBackend::HidBackend;

    QList<HidDeviceInfo> enumerate() override;
    std::shared_ptr<HidConnection> open(const QString &path) override;

    // Adds the device (or replaces the one with the same path) and reports the change.
    void plug(const HidDeviceInfo &device);
    // Removes the device; reads on its open connections fail.
    void unplug(const QString &path);

    // An input report of the device to every open connection.
    void sendInput(const QString &path, quint8 reportId, const QByteArray &data);
    // The device's open connections fail their next read with error.
    void failReads(const QString &path, const HidError &error);
    // Writes to the device fail with error; std::nullopt lets them succeed again.
    void setWriteFailure(const QString &path, std::optional<HidError> error);

    // Every report written to the device, report ID first.
    QByteArrayList written(const QString &path) const;

private:
    struct Device
    {
        HidDeviceInfo info;
        std::optional<HidError> writeFailure;
        QByteArrayList written;
        std::vector<std::weak_ptr<QueuedHidConnection>> connections;
    };

    Device *find(const QString &path);
    const Device *find(const QString &path) const;
    HidWriteResult writeTo(const QString &path, const QByteArray &report);
    template <typename Action>
    void forEachConnection(Device &device, Action action);

    std::vector<Device> m_devices; // in enumeration order
};
