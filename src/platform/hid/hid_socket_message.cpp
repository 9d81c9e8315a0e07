/*
 * Encodes and decodes the simulator socket messages with QDataStream at a pinned version and
 * big-endian byte order. The factory functions fill only the fields their kind uses. toFrame
 * writes the kind byte and payload, then puts the body length in front. fromBody reads the same
 * layout back, guarding each length-prefixed field with readSized. It rejects the body on any
 * stream error, an unknown kind, too many devices, or bytes left unread.
 */
#include "platform/hid/hid_socket_message.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The version is pinned so the encoding does not follow the default of the Qt in use.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

void setUp(QDataStream &stream)
{
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
}

// Reads a string or byte array only when the length in front of it fits in what is left of
// the body: QDataStream would first reserve room for whatever length a peer claims.
template <typename Sized>
void readSized(QDataStream &in, Sized &value)
{
    // A length of all ones is how the stream marks a null string or array, so it needs no room in
    // the body.
    constexpr quint32 kNullLength = 0xFFFFFFFFu;
    if (in.status() != QDataStream::Ok)
        return;
    QIODevice *device = in.device();
    // The start is kept so that, once the length checks out, the stream rewinds and the normal
    // operator reads the length and content together.
    const qint64 start = device->pos();
    quint32 length = 0;
    in >> length;
    if (in.status() != QDataStream::Ok)
        return;
    // For example, a claimed length of 1000 with 10 bytes left sets ReadCorruptData. Every later
    // readSized, and the final status check, then see that status.
    if (length != kNullLength && qint64(length) > device->bytesAvailable()) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    device->seek(start);
    in >> value;
}

} // namespace

HidSocketMessage HidSocketMessage::deviceList(const QList<HidDeviceInfo> &devices)
{
    HidSocketMessage message;
    message.kind = Kind::DeviceList;
    message.devices = devices;
    return message;
}

HidSocketMessage HidSocketMessage::outputReport(const QString &path, const QByteArray &report)
{
    HidSocketMessage message;
    message.kind = Kind::OutputReport;
    message.path = path;
    message.bytes = report;
    return message;
}

HidSocketMessage HidSocketMessage::inputReport(const QString &path, quint8 reportId, const QByteArray &data)
{
    HidSocketMessage message;
    message.kind = Kind::InputReport;
    message.path = path;
    message.reportId = reportId;
    message.bytes = data;
    return message;
}

QByteArray HidSocketMessage::toFrame() const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        setUp(out);
        // The kind goes first, as one byte, so fromBody can choose the payload layout before
        // reading anything else.
        out << quint8(kind);
        switch (kind) {
        case Kind::DeviceList:
            // Written as qint32 to match the qint32 that fromBody reads back.
            out << qint32(devices.size());
            for (const HidDeviceInfo &device : devices) {
                out << device.path << device.vendorId << device.productId << device.version
                    << qint32(device.outputReportLength) << device.product << device.serial;
            }
            break;
        case Kind::OutputReport:
            out << path << bytes;
            break;
        case Kind::InputReport:
            out << path << reportId << bytes;
            break;
        }
    }
    QByteArray frame;
    QDataStream prefix(&frame, QIODevice::WriteOnly);
    setUp(prefix);
    // The prefix counts only the body, not its own four bytes.
    prefix << quint32(body.size());
    return frame + body;
}

std::optional<HidSocketMessage> HidSocketMessage::fromBody(const QByteArray &body)
{
    QDataStream in(body);
    setUp(in);
    quint8 kindByte = 0;
    in >> kindByte;
    HidSocketMessage message;
    // Any byte is cast to Kind; values other than the three enumerators end in the default case.
    message.kind = Kind(kindByte);
    switch (message.kind) {
    case Kind::DeviceList: {
        qint32 count = 0;
        in >> count;
        // A negative or over-limit count is turned away before any device is read, which bounds
        // the loop at kMaxDevices.
        if (count < 0 || count > kMaxDevices)
            return std::nullopt;
        // The loop stops at the first stream error, and the devices read so far are dropped by the
        // final check.
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            HidDeviceInfo device;
            qint32 outputReportLength = 0;
            readSized(in, device.path);
            in >> device.vendorId >> device.productId >> device.version >> outputReportLength;
            readSized(in, device.product);
            readSized(in, device.serial);
            device.outputReportLength = outputReportLength;
            message.devices.append(device);
        }
        break;
    }
    case Kind::OutputReport:
        readSized(in, message.path);
        readSized(in, message.bytes);
        break;
    case Kind::InputReport:
        readSized(in, message.path);
        in >> message.reportId;
        readSized(in, message.bytes);
        break;
    default:
        return std::nullopt;
    }
    // The atEnd check rejects trailing bytes, so a body must hold exactly one message.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return message;
}
