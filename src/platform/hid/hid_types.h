#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>

// One HID device as a backend lists it.
struct HidDeviceInfo
{
    QString path; // the backend's name for the device, unique while it is present
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 version = 0; // the device's release number
    QString product;
    QString serial;
    int outputReportLength = 0; // bytes, the report ID included; 0 when unknown

    friend bool operator==(const HidDeviceInfo &, const HidDeviceInfo &) = default;
};

// A failed call: the system's error code and its text.
struct HidError
{
    int code = 0;
    QString text;
};

// The error of a device that is gone.
inline HidError deviceGoneError()
{
    return {ENODEV, qt_error_string(ENODEV)};
}

struct HidWriteResult
{
    qint64 written = -1; // bytes, the report ID included; -1 on failure
    HidError error;

    bool ok() const { return written >= 0; }
};

struct HidReadResult
{
    enum class Status { Report, Timeout, Failed };

    Status status = Status::Timeout;
    quint8 reportId = 0;
    QByteArray data; // the bytes behind the report ID
    HidError error;  // when Failed: the device is gone or broken, reading stops
};
