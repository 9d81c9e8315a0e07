#pragma once

#include <QString>

struct HidDeviceInfo;

// How a HID device is named in the log and in DeviceName: its product name, or its
// vendor and product ids when it has none, with serial number and version when it has
// a serial number.
QString DescribeHidDevice(const HidDeviceInfo &device);

// Whether the description names the radio receiver (both product words, any letter case).
bool IsReceiverDescription(const QString &description);
