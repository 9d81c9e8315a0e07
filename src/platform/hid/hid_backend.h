#pragma once

#include "platform/hid/hid_types.h"

#include <QList>
#include <QObject>

#include <memory>

class HidConnection;

// A source of HID devices: the system's hidraw devices, the pod simulator's socket or an
// in-process fake. Lives on the owner's thread.
class HidBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<HidDeviceInfo> enumerate() = 0;
    // nullptr when the device cannot be opened.
    virtual std::shared_ptr<HidConnection> open(const QString &path) = 0;

signals:
    // A device arrived or was removed.
    void devicesChanged();
};
