#pragma once

#include "devices/device_interface.h"

#include "support/receiver_info.h"
#include "support/wait.h"

#include <QStringList>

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
