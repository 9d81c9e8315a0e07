/*
 * Drives TQ8UsbDev through a fake HID backend by plugging and unplugging devices, writing output
 * reports and feeding input reports, while a DeviceRecorder counts what the device hands out. Each
 * fixture builds a fresh fake, keeps a raw pointer to it after the device takes ownership, and
 * checks the writes per device path. Beyond arrival, model choice, configuration and decoding, the
 * tests cover the test aid that multiplies key presses from settings.simUsbTestData, the pause
 * plan behind it, and the backend chosen from the environment.
 */
#include "core/local_settings.h"
#include "devices/radio_address.h"
#include "devices/usb/receiver_config_report.h"
#include "devices/usb/usb_device.h"
#include "platform/hid/fake_hid_backend.h"
#include "platform/hid/hid_backend_factory.h"
#include "support/test_helpers.h"
#include "usb_test_support.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPath = u"/dev/hidraw3"_s;
const QString kAddress = u"$2A6B3C11"_s;
// The report that Close writes for the compound-capable model.
const QByteArray kDefaultNew = QByteArray::fromHex("00 00 34 00 10 24 75 00 64");

class UsbDeviceTest : public ::testing::Test
{
protected:
    UsbDeviceTest()
    {
        auto backend = std::make_unique<FakeHidBackend>();
        // The device owns the backend after the move; this pointer is used to plug devices and
        // read writes while device lives.
        fake = backend.get();
        device = std::make_unique<TQ8UsbDev>(std::move(backend), settings);
        // Made after the device and, as a later member, destroyed before it, since it keeps a
        // reference to the device.
        recorder = std::make_unique<DeviceRecorder>(*device);
    }

    QByteArrayList written() const { return fake->written(kPath); }
    void send(const char *hex) { fake->sendInput(kPath, 0, QByteArray::fromHex(hex)); }

    FakeHidBackend *fake = nullptr;
    SessionSettings settings;
    std::unique_ptr<TQ8UsbDev> device;
    std::unique_ptr<DeviceRecorder> recorder;
};

TEST_F(UsbDeviceTest, WithoutAReceiverNothingOpensOrIsWritten)
{
    // Only one of the two product words is in this name, so the device does not take it.
    fake->plug(receiverInfo(u"/dev/hidraw0"_s, 0x0101, u"Orvane Keyboard"_s));
    device->Channel = u"5"_s;
    device->Address = kAddress;
    EXPECT_FALSE(device->IsActive());
    EXPECT_EQ(device->DeviceName, u"Q8C_Usb_Device"_s);
    EXPECT_FALSE(device->Open({}));
    EXPECT_FALSE(device->Active);
    // Write answers 0 bytes when no receiver is there to write to.
    EXPECT_EQ(device->Write("\x00\xb1"_ba), 0);
    device->ApplySettings();
    EXPECT_FALSE(device->Configured);
    EXPECT_TRUE(fake->written(u"/dev/hidraw0"_s).isEmpty());
}

TEST_F(UsbDeviceTest, ArrivalAndRemovalFollowTheReceiver)
{
    HidDeviceInfo receiver = receiverInfo(kPath);
    receiver.serial = u"77"_s;
    fake->plug(receiver);
    // A matching arrival counts one state change.
    EXPECT_EQ(recorder->stateChanges, 1);
    EXPECT_TRUE(device->IsActive());
    EXPECT_EQ(device->DeviceName, u"Orvane 88TAP Receiver (Serial=77,Version=257)"_s);

    device->Channel = u"5"_s;
    device->Address = kAddress;
    ASSERT_TRUE(device->Open({}));
    EXPECT_TRUE(device->Configured);

    fake->unplug(kPath);
    EXPECT_EQ(recorder->stateChanges, 2);
    EXPECT_FALSE(device->IsActive());
    // Removal also clears Configured, so the next receiver has to be configured again.
    EXPECT_FALSE(device->Configured);
    // The removal is the state change; the reader's failed read is not reported again.
    fake->plug(receiverInfo(u"/dev/hidraw9"_s, 0x0101, u"Mouse"_s));
    // Even an arrival that does not match counts as a state change.
    EXPECT_EQ(recorder->stateChanges, 3);
    EXPECT_FALSE(device->IsActive());
    EXPECT_TRUE(recorder->errors.isEmpty());

    fake->plug(receiverInfo(kPath));
    EXPECT_EQ(recorder->stateChanges, 4);
    EXPECT_TRUE(device->IsActive());
}

TEST_F(UsbDeviceTest, TheLastMatchingDeviceIsUsed)
{
    fake->plug(receiverInfo(u"/dev/hidraw1"_s, 0x0100, u"orvane 88tap first"_s));
    fake->plug(receiverInfo(kPath, 0x0100, u"ORVANE 88TAP second"_s));
    // The product words match in any case; the later of two receivers wins, and only its path gets
    // writes.
    EXPECT_EQ(device->DeviceName, u"ORVANE 88TAP second"_s);
    // The two bytes are padded to the receiver's 9-byte output report.
    EXPECT_EQ(device->Write("\x00\x01"_ba), 9);
    EXPECT_EQ(written().size(), 1);
    EXPECT_TRUE(fake->written(u"/dev/hidraw1"_s).isEmpty());
}

TEST_F(UsbDeviceTest, TheModelFollowsTheVersion)
{
    // Version 0x0100 is the older model.
    fake->plug(receiverInfo(kPath, 0x0100));
    EXPECT_FALSE(device->SupportsCompoundChannel());
    device->Channel = u"62"_s;
    device->Address = kAddress;
    device->ApplySettings();
    // On the older model channel 62 gives 03 in byte 2 and 3e (62) in byte 3.
    EXPECT_EQ(written().constLast().mid(1, 3), QByteArray::fromHex("b1 03 3e"));

    fake->plug(receiverInfo(kPath, 0x0101));
    EXPECT_TRUE(device->SupportsCompoundChannel());
    // Version 0x0101 selects the compound-capable model, which refuses 62 as a single channel.
    EXPECT_EQ(errorText([&] { device->ApplySettings(); }), u"接收器的频道号位数错误，请与管理员联系解决此问题"_s);
    EXPECT_EQ(written().size(), 1) << "nothing is written before the error";
}

TEST_F(UsbDeviceTest, OpenConfiguresAndCloseRestoresTheDefault)
{
    fake->plug(receiverInfo(kPath));
    ASSERT_TRUE(device->Open({}));
    EXPECT_TRUE(device->Active);
    // Open succeeds without a channel but sends no configuration.
    EXPECT_TRUE(written().isEmpty()) << "no channel, no configuration";

    device->Channel = u"5"_s;
    device->Address = kAddress;
    device->AnswerMode = 1;
    ASSERT_TRUE(device->Open({}));
    const QByteArray address = QByteArray::fromHex(AddressToHex(kAddress).toLatin1());
    // Answer mode 1 gives 33, and channel 5 goes in byte 3.
    EXPECT_EQ(written().constLast(), QByteArray::fromHex("00 b1 33 05") + address + QByteArray::fromHex("02 64"));

    EXPECT_TRUE(device->Close({}));
    // Close sends the default report and leaves Channel untouched.
    EXPECT_EQ(written().constLast(), kDefaultNew);
    EXPECT_EQ(device->Channel, u"5"_s);
    EXPECT_FALSE(device->Active);
    // Active follows Open and Close, while IsActive follows whether a receiver is attached.
    EXPECT_TRUE(device->IsActive()) << "the receiver stays checked out";
}

TEST_F(UsbDeviceTest, WriteFillsTheOutputReportAndCutsAt64Bytes)
{
    HidDeviceInfo receiver = receiverInfo(kPath);
    receiver.outputReportLength = 80;
    fake->plug(receiver);
    QByteArray data(100, '\x5a');
    // The 100 bytes are cut to 64, then zero-filled to the 80-byte output report; Write answers
    // the report length.
    EXPECT_EQ(device->Write(data), 80);
    EXPECT_EQ(written().constLast(), QByteArray(64, '\x5a') + QByteArray(16, '\0'));

    receiver.outputReportLength = 9;
    fake->plug(receiver);
    EXPECT_EQ(device->Write("\x00\xb1\x01"_ba), 9);
    // Three bytes are zero-filled to nine.
    EXPECT_EQ(written().constLast(), QByteArray::fromHex("00 b1 01 00 00 00 00 00 00"));
    EXPECT_EQ(device->Write({}), 0);
}

TEST_F(UsbDeviceTest, FailuresAreReportedAsErrors)
{
    fake->plug(receiverInfo(kPath));
    fake->setWriteFailure(kPath, HidError{5, u"Input/output error"_s});
    EXPECT_EQ(device->Write(QByteArray(9, '\0')), 0);
    // The error text and code are formatted into LastMessage.
    EXPECT_EQ(device->LastMessage, u"ERROR: Input/output error (5)"_s);

    // Configured even when its write failed: the owner sees the error instead.
    device->Channel = u"5"_s;
    device->Address = kAddress;
    device->ApplySettings();
    EXPECT_TRUE(device->Configured);

    fake->failReads(kPath, HidError{0x2a, QString()});
    // Two errors come from the failed writes (Write and ApplySettings), and the read failure with
    // no text becomes "Unknown error: 42" (0x2a).
    ASSERT_TRUE(waitUntil([&] { return recorder->errors.size() == 3; }));
    EXPECT_EQ(recorder->errors, (QStringList{u"ERROR: Input/output error (5)"_s, u"ERROR: Input/output error (5)"_s,
                                             u"Unknown error: 42"_s}));
}

TEST_F(UsbDeviceTest, InputReportsBecomeReadingsInOrder)
{
    fake->plug(receiverInfo(kPath));
    send("00 02 0c 00 05 07 00 03");
    send("ff 00 00 00 00 00 00 01");
    send("00 02 0c 00");                 // too short: dropped
    send("b2 01 0d 01 02 00 00 00");
    send("b1 b2 a1 00 00 00 00 00");
    // Seven readings: the key press, none for the idle report, none for the short one, five from
    // the batch starting at question 1, and the reply.
    ASSERT_TRUE(waitUntil([&] { return recorder->readings.size() == 7; }));
    // A reply has no pod, so the reading starts with the joining space.
    const QString reply = u" "_s + QString::fromLatin1("\xb1\xb2\xa1\0\0\0\0\0", 8);
    EXPECT_EQ(recorder->readings,
              (QStringList{u"12 7:AC"_s, u"13 1:A"_s, u"13 2:B"_s, u"13 3:"_s, u"13 4:"_s, u"13 5:"_s, reply}));
}

TEST_F(UsbDeviceTest, EachReadingSeesItsOwnRawReport)
{
    fake->plug(receiverInfo(kPath));
    send("00 02 01 00 01 01 00 04");
    send("00 02 02 00 02 01 00 09");
    ASSERT_TRUE(waitUntil([&] { return recorder->readings.size() == 2; }));
    // Each reading's retry byte (index 7) is read while RawReport still holds that reading's own
    // report.
    EXPECT_EQ(recorder->retryBytes, (QList<quint8>{4, 9}));

    // Idle reports are kept too; short reports are padded, never read past.
    send("ff 01 02");
    ASSERT_TRUE(waitUntil([&] { return device->RawReport.startsWith("\xff\x01\x02"); }));
    // The three bytes are zero-padded to ten.
    EXPECT_EQ(device->RawReport, QByteArray::fromHex("ff 01 02 00 00 00 00 00 00 00"));

    device->KeepRawReport = false;
    send("00 02 03 00 04 01 00 05");
    ASSERT_TRUE(waitUntil([&] { return recorder->readings.size() == 3; }));
    // With KeepRawReport off, RawReport keeps the last report stored before it.
    EXPECT_EQ(device->RawReport, QByteArray::fromHex("ff 01 02 00 00 00 00 00 00 00"));
}

struct SimulationCase
{
    int setting;
    int copies;     // presses with the real answer
    int randomOnes; // presses with "0:" and a random letter
};

TEST_F(UsbDeviceTest, TheTestAidMultipliesKeyPresses)
{
    // Setting 11 adds 5 copies and 10 random presses, 22 adds 15 copies, 99 adds 41 copies and 91
    // random ones, and 5 adds none.
    const SimulationCase cases[] = {{11, 5, 10}, {22, 15, 0}, {99, 41, 91}, {5, 0, 0}};
    fake->plug(receiverInfo(kPath));
    // A fixed seed makes the random pods and letters repeatable.
    device->seedSimulation(7);
    for (const SimulationCase &c : cases) {
        recorder->readings.clear();
        settings.simUsbTestData = c.setting;
        send("00 02 0c 00 05 07 00 00");
        send("b2 01 0d 01 02 00 00 00"); // batches are never multiplied
        // For setting 11 this is 1 + 5 + 10 + 5 batch readings = 21.
        const int total = 1 + c.copies + c.randomOnes + 5;
        ASSERT_TRUE(waitUntil([&] { return recorder->readings.size() >= total; })) << c.setting;
        // Nothing more arrives once the last paced press has gone.
        QEventLoop settle;
        QTimer::singleShot(100, &settle, &QEventLoop::quit);
        settle.exec();
        ASSERT_EQ(recorder->readings.size(), total) << c.setting;

        // Added presses use pods 1 to 75; the real press on pod 12 matches too, hence the 1 +
        // c.copies below.
        const QRegularExpression copy(u"^([1-9]|[1-6][0-9]|7[0-5]) 7:AC$"_s);
        const QRegularExpression random(u"^([1-9]|[1-6][0-9]|7[0-5]) 0:[A-H]$"_s);
        int copies = 0;
        int randomOnes = 0;
        for (const QString &reading : recorder->readings) {
            copies += copy.match(reading).hasMatch();
            randomOnes += random.match(reading).hasMatch();
        }
        // The real press is handed out first, before any paced extra.
        EXPECT_EQ(recorder->readings.constFirst(), u"12 7:AC"_s);
        EXPECT_EQ(recorder->readings.count(u"13 1:A"_s), 1) << c.setting;
        EXPECT_EQ(copies, 1 + c.copies) << c.setting; // the real press and its copies
        EXPECT_EQ(randomOnes, c.randomOnes) << c.setting;
    }
}

TEST(SimulatedPresses, PausesStayInTheirRanges)
{
    // Seeded so that the 20 rounds per mode are repeatable.
    QRandomGenerator random(3);
    const struct
    {
        SimUsbTestMode mode;
        int first;          // presses in the first run
        int firstPause[2];  // its shortest and longest pause
        int secondPause[2]; // the same for the rest
    } cases[] = {{SimUsbTestMode::PacedMixed, 5, {5, 24}, {10, 29}},
                 {SimUsbTestMode::PacedCopies, 15, {5, 24}, {5, 24}},
                 {SimUsbTestMode::Burst, 41, {0, 0}, {0, 0}}};
    for (const auto &c : cases) {
        for (int round = 0; round < 20; ++round) {
            const QList<SimulatedPress> presses = PlanSimulatedPresses(c.mode, 4, u"1:A"_s, random);
            for (qsizetype i = 0; i < presses.size(); ++i) {
                // The first c.first presses are checked against one range, and the rest against
                // the other.
                const int *range = i < c.first ? c.firstPause : c.secondPause;
                EXPECT_GE(presses[i].pauseMs, range[0]) << int(c.mode) << ' ' << i;
                EXPECT_LE(presses[i].pauseMs, range[1]) << int(c.mode) << ' ' << i;
            }
        }
    }
}

TEST_F(UsbDeviceTest, TheTestAidLeavesTheTeachersPodAlone)
{
    fake->plug(receiverInfo(kPath));
    settings.simUsbTestData = 99;
    send("00 02 00 00 01 00 00 00");
    send("00 02 01 00 02 00 00 00");
    ASSERT_TRUE(waitUntil([&] { return recorder->readings.size() >= 2; }));
    // Both presses name no question, so the data is the bare letter.
    EXPECT_EQ(recorder->readings.at(0), u"0 A"_s);
    EXPECT_EQ(recorder->readings.at(1), u"1 B"_s);
    // Pod 0's press is not multiplied, while pod 1's gets setting 99's 41 copies and 91 random
    // presses.
    EXPECT_EQ(recorder->readings.size(), 2 + 41 + 91);
}

TEST(MakeUsbDevice, TakesItsBackendFromTheEnvironment)
{
    // The backend is picked from this variable when the device is made, so the variable is cleared
    // again right after.
    qputenv(kReceiverBackendVariable, "fake");
    const SessionSettings settings;
    const auto device = MakeUsbDevice(settings);
    qunsetenv(kReceiverBackendVariable);
    // The fake backend has no receiver plugged, so the device keeps its default name and is
    // inactive.
    EXPECT_EQ(device->DeviceName, u"Q8C_Usb_Device"_s);
    EXPECT_FALSE(device->IsActive());
}

} // namespace
