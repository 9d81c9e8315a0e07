/*
 * Lists and opens the system's HID devices through hidapi. Each listed device's output report
 * length is filled in from its sysfs report descriptor. A folder watcher on /dev emits
 * devicesChanged when the set of hidraw nodes there changes.
 */
#include "platform/hid/hidapi_backend.h"

#include "platform/hid/hid_report_descriptor.h"
#include "platform/hid/hidapi_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hidapi/hidapi.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDeviceFolder = u"/dev"_s;

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

HidapiBackend::HidapiBackend(QObject *parent) : HidBackend(parent)
{
    hid_init();
    // The node list is taken at construction, so the first folder change is compared against the
    // state at that time.
    m_nodes = hidrawNodes();
    m_watcher.addPath(kDeviceFolder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &HidapiBackend::deviceFolderChanged);
}

QList<HidDeviceInfo> HidapiBackend::enumerate()
{
    QList<HidDeviceInfo> list;
    // Vendor and product 0 ask hidapi for every device.
    hid_device_info *const all = hid_enumerate(0, 0);
    for (const hid_device_info *info = all; info; info = info->next) {
        HidDeviceInfo device;
        device.path = QString::fromLocal8Bit(info->path);
        device.vendorId = info->vendor_id;
        device.productId = info->product_id;
        device.version = info->release_number;
        device.product = fromWide(info->product_string);
        device.serial = fromWide(info->serial_number);
        // The descriptor is read again for each device on every enumeration.
        device.outputReportLength = outputReportLength(device.path);
        list.append(device);
    }
    hid_free_enumeration(all);
    return list;
}

std::shared_ptr<HidConnection> HidapiBackend::open(const QString &path)
{
    hid_device *const device = hid_open_path(path.toLocal8Bit().constData());
    // A device that fails to open gives nullptr; on success the connection owns the handle and
    // closes it.
    return device ? std::make_shared<HidapiConnection>(device) : nullptr;
}

void HidapiBackend::deviceFolderChanged()
{
    QStringList nodes = hidrawNodes();
    // /dev also changes for unrelated nodes; only a different hidraw list, compared in name order,
    // counts as a device change.
    if (nodes == m_nodes)
        return;
    m_nodes = std::move(nodes);
    emit devicesChanged();
}

QStringList HidapiBackend::hidrawNodes()
{
    return QDir(kDeviceFolder).entryList({u"hidraw*"_s}, QDir::System, QDir::Name);
}

int HidapiBackend::outputReportLength(const QString &devicePath)
{
    // The node's file name picks its sysfs folder: /dev/hidraw3 gives hidraw3.
    QFile descriptor(u"/sys/class/hidraw/"_s + QFileInfo(devicePath).fileName() + u"/device/report_descriptor"_s);
    const int length = descriptor.open(QIODevice::ReadOnly) ? OutputReportLength(descriptor.readAll()) : 0;
    // An unreadable descriptor, or one with no output report, falls back to
    // kDefaultOutputReportLength.
    return length > 0 ? length : kDefaultOutputReportLength;
}
