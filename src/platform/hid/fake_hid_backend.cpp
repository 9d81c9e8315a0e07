/*
 * Simulates HID devices as a vector of records, each holding its info, an optional write failure,
 * a log of written reports and weak references to the connections opened on it. The connections
 * are QueuedHidConnection objects owned by whoever called open. Input reports and read failures
 * are pushed into them through the weak references, while their writes call back into writeTo by
 * path. plug and unplug emit devicesChanged so that listeners can enumerate again.
 */
#include "platform/hid/fake_hid_backend.h"

#include "platform/hid/queued_hid_connection.h"

#include <QPointer>

#include <algorithm>

QList<HidDeviceInfo> FakeHidBackend::enumerate()
{
    QList<HidDeviceInfo> list;
    // Devices are listed in plug order, and a replaced device keeps its place.
    for (const Device &device : m_devices)
        list.append(device.info);
    return list;
}

std::shared_ptr<HidConnection> FakeHidBackend::open(const QString &path)
{
    Device *device = find(path);
    if (!device)
        return nullptr;
    // Connections already released by their holders are pruned here, so the list does not keep
    // growing as a device is reopened.
    std::erase_if(device->connections, [](const auto &weak) { return weak.expired(); });
    auto connection = std::make_shared<QueuedHidConnection>(
        [backend = QPointer(this), path](const QByteArray &report) {
            return backend ? backend->writeTo(path, report) : HidWriteResult{-1, deviceGoneError()};
        });
    device->connections.push_back(connection);
    return connection;
}

void FakeHidBackend::plug(const HidDeviceInfo &info)
{
    // Replacing keeps the device's connections, written log and write failure.
    if (Device *device = find(info.path))
        device->info = info;
    else
        m_devices.push_back({info, std::nullopt, {}, {}});
    emit devicesChanged();
}

void FakeHidBackend::unplug(const QString &path)
{
    Device *device = find(path);
    if (!device)
        return;
    // Reads fail before the record goes, since its connections are reached only through it; the
    // written log is discarded with the record.
    failReads(path, deviceGoneError());
    // The pointer's offset from data() becomes the iterator to erase.
    m_devices.erase(m_devices.begin() + (device - m_devices.data()));
    emit devicesChanged();
}

void FakeHidBackend::sendInput(const QString &path, quint8 reportId, const QByteArray &data)
{
    // An unknown path is ignored, as in the other test helpers.
    if (Device *device = find(path))
        forEachConnection(*device, [&](QueuedHidConnection &connection) { connection.push(reportId, data); });
}

void FakeHidBackend::failReads(const QString &path, const HidError &error)
{
    if (Device *device = find(path))
        forEachConnection(*device, [&](QueuedHidConnection &connection) { connection.fail(error); });
}

void FakeHidBackend::setWriteFailure(const QString &path, std::optional<HidError> error)
{
    if (Device *device = find(path))
        device->writeFailure = std::move(error);
}

QByteArrayList FakeHidBackend::written(const QString &path) const
{
    const Device *device = find(path);
    return device ? device->written : QByteArrayList();
}

FakeHidBackend::Device *FakeHidBackend::find(const QString &path)
{
    // Shares the search with the const overload.
    return const_cast<Device *>(std::as_const(*this).find(path));
}

const FakeHidBackend::Device *FakeHidBackend::find(const QString &path) const
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&](const Device &device) { return device.info.path == path; });
    return found == m_devices.end() ? nullptr : &*found;
}

HidWriteResult FakeHidBackend::writeTo(const QString &path, const QByteArray &report)
{
    Device *device = find(path);
    if (!device)
        return {-1, deviceGoneError()};
    // When a failure is set, it is returned and the report is not recorded.
    if (device->writeFailure)
        return {-1, *device->writeFailure};
    device->written.append(report);
    // The full report length is reported as written.
    return {report.size(), {}};
}

template <typename Action>
void FakeHidBackend::forEachConnection(Device &device, Action action)
{
    // Connections already released are skipped here without being pruned; only open prunes them.
    for (const auto &weak : device.connections) {
        if (const auto connection = weak.lock())
            action(*connection);
    }
}
