/*
 * Tests the HID layer from four sides: the descriptor parser's output report length, the
 * length-prefixed socket frame reader, the socket backend's recovery from a peer that sends bad
 * data, and the factory that picks a backend from a spec string. A frame is four big-endian length
 * bytes followed by a body. The reader takes bytes through append() and hands out whole messages
 * through next(). Once a frame is bad, failed() turns true and next() yields nothing more. The
 * socket test runs a QLocalServer in-process and waits on devicesChanged for the backend's
 * reconnect.
 */
#include "platform/hid/fake_hid_backend.h"
#include "platform/hid/hid_backend_factory.h"
#include "platform/hid/hid_report_descriptor.h"
#include "platform/hid/hid_socket_frame_reader.h"
#include "platform/hid/hidapi_backend.h"
#include "platform/hid/socket_hid_backend.h"
#include "support/test_helpers.h"

#include "support/receiver_info.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each case pairs a hex descriptor with the expected length, which counts the report ID byte. The
// unnumbered receiver layout sends 8 bytes out, so the result is 9. Descriptors with only input
// reports, or whose items run past the end, give 0.
TEST(HidReportDescriptor, GivesTheLongestOutputReportWithItsIdByte)
{
    const struct
    {
        const char *name;
        const char *hex;
        int length;
    } cases[] = {
        // Vendor page, 8 bytes in and 8 bytes out, no report IDs: the receiver's layout.
        {"unnumbered", "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 08 09 01 81 02 95 08 09 01 91 02 c0", 9},
        {"numbered", "85 01 75 08 95 03 91 02 85 02 95 3f 91 02", 64},
        {"bits rounded up", "75 01 95 05 91 02 75 03 95 02 91 01", 3},
        {"push and pop", "75 08 95 04 a4 95 10 91 02 b4 91 02", 21},
        {"long item skipped", "fe 02 10 aa bb 75 08 95 02 91 02", 3},
        {"four-byte count", "75 08 97 10 00 00 00 91 02", 17},
        {"input only", "75 08 95 08 81 02", 0},
        {"cut short", "75 08 96 08", 0},
        {"cut long item", "fe", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OutputReportLength(QByteArray::fromHex(c.hex)), c.length) << c.name;
}

// Builds the same framing as toFrame() output, so hand-made bodies can be framed for the malformed
// cases. A one-byte body gets the four bytes 00 00 00 01 in front.
QByteArray frame(const QByteArray &body)
{
    QByteArray prefix(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), prefix.data());
    return prefix + body;
}

TEST(HidSocketFrames, MessagesSurviveBeingCutAnywhere)
{
    HidDeviceInfo device;
    device.path = u"sim/1"_s;
    device.vendorId = 0x1234;
    device.productId = 0x5678;
    device.version = 0x0101;
    device.product = u"Orvane 88TAP 接收器"_s;
    device.serial = u"S1"_s;
    device.outputReportLength = 9;
    // The stream holds a device list with a default-constructed entry and a non-ASCII product
    // name, an output report and an input report, so each kind must round-trip its own fields.
    const QByteArray stream = HidSocketMessage::deviceList({device, HidDeviceInfo{}}).toFrame()
                              + HidSocketMessage::outputReport(u"sim/1"_s, "\x00\xb1\x01"_ba).toFrame()
                              + HidSocketMessage::inputReport(u"sim/1"_s, 3, "\xff\x00"_ba).toFrame();

    HidSocketFrameReader reader;
    QList<HidSocketMessage> messages;
    // Appending one byte at a time splits every length prefix and body at every point. next() is
    // drained after each append, so a message comes out as soon as its last byte arrives.
    for (const char byte : stream) {
        reader.append(QByteArray(1, byte));
        while (auto message = reader.next())
            messages.append(*message);
    }
    ASSERT_FALSE(reader.failed());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].kind, HidSocketMessage::Kind::DeviceList);
    EXPECT_EQ(messages[0].devices, (QList<HidDeviceInfo>{device, HidDeviceInfo{}}));
    EXPECT_EQ(messages[1].kind, HidSocketMessage::Kind::OutputReport);
    EXPECT_EQ(messages[1].bytes, "\x00\xb1\x01"_ba);
    EXPECT_EQ(messages[2].kind, HidSocketMessage::Kind::InputReport);
    EXPECT_EQ(messages[2].path, u"sim/1"_s);
    EXPECT_EQ(messages[2].reportId, 3);
    EXPECT_EQ(messages[2].bytes, "\xff\x00"_ba);
}

TEST(HidSocketFrames, MalformedFramesFailTheStream)
{
    // A valid input report body with its four length bytes stripped. The cases below reuse it with
    // one byte too many or one too few.
    const QByteArray input = HidSocketMessage::inputReport(u"p"_s, 0, "ab"_ba).toFrame().mid(4);
    // A device-list body whose count field is followed by no device entries at all.
    QByteArray tooManyDevices = "L"_ba;
    tooManyDevices.append(QByteArray::fromHex("00 00 01 01"));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty frame", frame({})},
        {"longer than allowed", QByteArray::fromHex("00 10 00 01") + "W"_ba},
        {"unknown kind", frame("X"_ba)},
        {"bytes left over", frame(input + "!"_ba)},
        {"payload cut short", frame(input.left(input.size() - 1))},
        {"too many devices", frame(tooManyDevices)},
        {"a path longer than the body", frame("W"_ba + QByteArray::fromHex("00 20 00 00"))},
    };
    for (const auto &c : cases) {
        HidSocketFrameReader reader;
        // A valid device list follows each bad frame. The reader must stay failed rather than
        // resyncing onto it.
        reader.append(c.bytes + HidSocketMessage::deviceList({}).toFrame());
        EXPECT_FALSE(reader.next().has_value()) << c.name;
        EXPECT_TRUE(reader.failed()) << c.name;
        EXPECT_FALSE(reader.next().has_value()) << c.name << ": nothing after a failure";
    }
}

TEST(SocketHidBackend, DropsAPeerThatSendsGarbageAndConnectsAgain)
{
    // The process ID keeps concurrent runs from sharing a name, and removeServer clears a stale
    // name left by an earlier run.
    const QString name = u"lectern-test-hid-socket-%1"_s.arg(QCoreApplication::applicationPid());
    QLocalServer server;
    QLocalServer::removeServer(name);
    ASSERT_TRUE(server.listen(name));
    int connections = 0;
    // Every connection receives the one-device list. Only the first also gets a frame of unknown
    // kind, which should make the backend drop that connection and connect again.
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket *peer = server.nextPendingConnection();
        ++connections;
        peer->write(HidSocketMessage::deviceList({receiverInfo(u"sim/1"_s)}).toFrame());
        if (connections == 1)
            peer->write(frame("?"_ba));
    });

    SocketHidBackend backend(name);
    int changes = 0;
    QObject::connect(&backend, &HidBackend::devicesChanged, [&] { ++changes; });
    // Listed, dropped with the connection, listed again after connecting anew.
    ASSERT_TRUE(waitUntil([&] { return changes == 3; }));
    EXPECT_EQ(connections, 2);
    // After reconnecting, the backend lists the device again and opens only paths in that list.
    EXPECT_EQ(backend.enumerate(), (QList<HidDeviceInfo>{receiverInfo(u"sim/1"_s)}));
    EXPECT_NE(backend.open(u"sim/1"_s), nullptr);
    EXPECT_EQ(backend.open(u"sim/2"_s), nullptr);
}

TEST(HidBackendFactory, MakesTheChosenBackend)
{
    // An empty spec and "hidapi" both give the hidapi backend.
    EXPECT_NE(dynamic_cast<HidapiBackend *>(MakeHidBackend({}).get()), nullptr);
    EXPECT_NE(dynamic_cast<HidapiBackend *>(MakeHidBackend(u"hidapi"_s).get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeHidBackend *>(MakeHidBackend(u"fake"_s).get()), nullptr);
    // A socket name with no server behind it still makes a backend, one that lists no devices.
    // "socket:" without a name and an unknown kind both give nullptr.
    const auto socket = MakeHidBackend(u"socket:lectern-test-no-simulator"_s);
    ASSERT_NE(dynamic_cast<SocketHidBackend *>(socket.get()), nullptr);
    EXPECT_TRUE(socket->enumerate().isEmpty());
    EXPECT_EQ(MakeHidBackend(u"socket:"_s), nullptr);
    EXPECT_EQ(MakeHidBackend(u"usb"_s), nullptr);
}

} // namespace
