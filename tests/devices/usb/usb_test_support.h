#pragma once

#include "devices/device_interface.h"
#include "platform/hid/hid_types.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <functional>

inline constexpr int kWaitTimeoutMs = 10'000;

// Runs the event loop until condition holds; false when it never did.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline HidDeviceInfo receiverInfo(const QString &path, quint16 version = 0x0101,
                                  const QString &product = QStringLiteral("Orvane 88TAP Receiver"))
{
    HidDeviceInfo device;
    device.path = path;
    device.vendorId = 0x1d6b;
    device.productId = 0x0188;
    device.version = version;
    device.product = product;
    device.outputReportLength = 9;
    return device;
}

// What a window that took the device over saw: "pod data" per reading, errors and state
// changes, and the retry byte of the raw report at each reading.
class DeviceRecorder : public QObject
{
public:
    explicit DeviceRecorder(TQ8DevIntf &device) : m_device(device)
    {
        device.install(&TQ8DevIntf::OnReadData, this, [this](QObject *, const QString &pod, const QString &data) {
            readings.append(pod + u' ' + data);
            retryBytes.append(quint8(m_device.RawReport.at(7)));
        });
        device.install(&TQ8DevIntf::OnError, this,
                       [this](QObject *, int, const QString &message) { errors.append(message); });
        device.install(&TQ8DevIntf::OnStateChange, this, [this](QObject *) { ++stateChanges; });
    }

    QStringList readings;
    QList<quint8> retryBytes;
    QStringList errors;
    int stateChanges = 0;

private:
    TQ8DevIntf &m_device;
};
