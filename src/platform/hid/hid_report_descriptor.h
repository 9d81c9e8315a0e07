#pragma once

#include <QByteArray>

// The longest output report a HID report descriptor declares, in bytes with the report ID
// byte counted (also for a device without numbered reports, as the system's device
// capabilities count it); 0 when it declares none or the descriptor is cut short.
int OutputReportLength(const QByteArray &descriptor);
