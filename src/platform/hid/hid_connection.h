#pragma once

#include "platform/hid/hid_types.h"

// An opened HID device. One reader thread calls read() while the owner thread writes;
// interrupt() may be called from any thread.
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    // report[0] is the report ID (0x00 for a device without numbered reports).
    virtual HidWriteResult write(const QByteArray &report) = 0;
    // Blocks until a report arrives, the device fails, or timeoutMs pass.
    virtual HidReadResult read(int timeoutMs) = 0;
    // Wakes a blocked read early, where the backend can; it then reports a timeout.
    virtual void interrupt() {}
};
