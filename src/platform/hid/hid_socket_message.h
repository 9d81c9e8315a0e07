#pragma once

#include "platform/hid/hid_types.h"

#include <QList>

#include <optional>

// One message between the socket HID backend and the pod simulator that serves it.
//
// On the local socket every message is one frame:
//   quint32 length (big-endian) of what follows, at most kMaxFrameBytes
//   quint8  kind: 'L' device list, 'W' output report, 'R' input report
//   payload in Qt's data stream format (QDataStream::Qt_6_4, big-endian):
//     'L' (simulator -> program, on connect and after every change):
//         qint32 count, then per device: QString path, quint16 vendor id, quint16 product id,
//         quint16 version, qint32 output report length, QString product, QString serial
//     'W' (program -> simulator): QString path, QByteArray report (report ID first)
//     'R' (simulator -> program): QString path, quint8 report ID, QByteArray data
// A frame that is too long, of an unknown kind, short, or with bytes left over is malformed,
// and the side that reads it drops the connection.
struct HidSocketMessage
{
    enum class Kind : quint8 { DeviceList = 'L', OutputReport = 'W', InputReport = 'R' };

    static constexpr quint32 kMaxFrameBytes = 1024 * 1024;
    static constexpr int kMaxDevices = 256;

    Kind kind = Kind::DeviceList;
    QList<HidDeviceInfo> devices; // DeviceList
    QString path;                 // OutputReport, InputReport
    quint8 reportId = 0;          // InputReport
    QByteArray bytes;             // OutputReport: report ID first; InputReport: the data

    static HidSocketMessage deviceList(const QList<HidDeviceInfo> &devices);
    static HidSocketMessage outputReport(const QString &path, const QByteArray &report);
    static HidSocketMessage inputReport(const QString &path, quint8 reportId, const QByteArray &data);

    // The whole frame, length prefix included.
    QByteArray toFrame() const;
    // body: the frame without its length prefix. std::nullopt when malformed.
    static std::optional<HidSocketMessage> fromBody(const QByteArray &body);
};
