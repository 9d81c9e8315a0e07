/*
 * Formats a HID device's description for the log and recognises the receiver by the words in that
 * text.
 */
#include "devices/usb/receiver_description.h"

#include "platform/hid/hid_types.h"

using namespace Qt::Literals::StringLiterals;

QString DescribeHidDevice(const HidDeviceInfo &device)
{
    QString description = device.product;
    if (description.isEmpty()) {
        // Ids appear as four lowercase hex digits, zero-padded, e.g. vendor 0x4d8 gives "04d8".
        description = u"Device VID=%1 PID=%2"_s.arg(device.vendorId, 4, 16, QChar(u'0'))
                          .arg(device.productId, 4, 16, QChar(u'0'));
    }
    if (!device.serial.isEmpty())
        description += u" (Serial=%1,Version=%2)"_s.arg(device.serial).arg(device.version);
    return description;
}

bool IsReceiverDescription(const QString &description)
{
    // Lower-casing both sides makes the match ignore letter case; the two words may appear
    // anywhere and in any order.
    const QString lower = description.toLower();
    return lower.contains(u"orvane"_s) && lower.contains(u"88tap"_s);
}
