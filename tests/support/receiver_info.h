/*
 * Builds the HidDeviceInfo that HID backends report for the receiver: vendor, product and report
 * length are fixed, while path, version and product name come from the caller.
 */
#pragma once

#include "platform/hid/hid_types.h"

// The receiver as the HID backends list it.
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
