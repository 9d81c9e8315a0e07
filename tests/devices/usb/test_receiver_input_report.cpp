/*
 * Checks how single receiver input reports decode into a kind and a list of pod/data readings. It
 * also checks how HID device information becomes a display name and is recognised as a receiver.
 * Decode cases are table-driven: each hex string is decoded and compared with the expected kind
 * and readings, and PrintTo shows the hex when a case fails.
 */
#include "devices/usb/receiver_description.h"
#include "devices/usb/receiver_input_report.h"
#include "platform/hid/hid_types.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ReceiverInputReport::Kind;

struct DecodeCase
{
    const char *name;
    const char *hex;
    Kind kind;
    QList<ReceiverReading> readings;
};

void PrintTo(const DecodeCase &c, std::ostream *out)
{
    *out << c.hex;
}

class InputReport : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(InputReport, Decodes)
{
    const DecodeCase &c = GetParam();
    const ReceiverInputReport report = ReceiverInputReport::decode(QByteArray::fromHex(c.hex));
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(report.readings, c.readings);
}

// Key presses need at least six bytes and batches eight; anything shorter is Malformed. A report
// of no other kind, even a single byte, is a Reply whose data is the whole report with no pod. The
// batch past the byte range shows question numbers counting on past 255, from 254 to 258.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputReport,
    ::testing::Values(
        DecodeCase{"Idle", "ff 02 07 00 01 00 00 00", Kind::Idle, {}},
        DecodeCase{"KeyPressWithQuestion", "00 02 0c 00 05 07 00 03", Kind::KeyPress, {{u"12"_s, u"7:AC"_s}}},
        DecodeCase{"KeyPressWithoutQuestion", "00 02 0c 00 05 00", Kind::KeyPress, {{u"12"_s, u"AC"_s}}},
        DecodeCase{"KeyPressUnsignedPodAndEmptyLetters", "00 02 c8 00 00 ff 00 00", Kind::KeyPress,
                   {{u"200"_s, u"255:"_s}}},
        DecodeCase{"BatchFromQuestionZero", "b2 00 07 01 02 04 08 80", Kind::AnswerBatch,
                   {{u"7"_s, u"A"_s}, {u"7"_s, u"1:B"_s}, {u"7"_s, u"2:C"_s}, {u"7"_s, u"3:D"_s}, {u"7"_s, u"4:H"_s}}},
        DecodeCase{"BatchPastByteRange", "b2 fe 09 ff 00 00 00 03", Kind::AnswerBatch,
                   {{u"9"_s, u"254:ABCDEFGH"_s}, {u"9"_s, u"255:"_s}, {u"9"_s, u"256:"_s}, {u"9"_s, u"257:"_s},
                    {u"9"_s, u"258:AB"_s}}},
        DecodeCase{"StatusReply", "b1 b2 ff 00 00", Kind::Reply, {{QString(), QString::fromLatin1("\xb1\xb2\xff\0\0", 5)}}},
        DecodeCase{"OneByteReply", "01", Kind::Reply, {{QString(), u"\x01"_s}}},
        DecodeCase{"Empty", "", Kind::Malformed, {}},
        DecodeCase{"ShortBatch", "b2 00 07 01 02 04 08", Kind::Malformed, {}},
        DecodeCase{"ShortKeyPress", "00 02 0c 00 05", Kind::Malformed, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceiverDescription, NamesTheDevice)
{
    HidDeviceInfo device;
    device.vendorId = 0x1d6b;
    device.productId = 0x88;
    // Without serial, version or product, the name falls back to vendor and product ids in hex,
    // with the product id padded to four digits.
    EXPECT_EQ(DescribeHidDevice(device), u"Device VID=1d6b PID=0088"_s);
    device.serial = u"A17"_s;
    device.version = 0x0101;
    // Version 0x0101 is printed in decimal as 257.
    EXPECT_EQ(DescribeHidDevice(device), u"Device VID=1d6b PID=0088 (Serial=A17,Version=257)"_s);
    device.product = u"Orvane 88TAP"_s;
    EXPECT_EQ(DescribeHidDevice(device), u"Orvane 88TAP (Serial=A17,Version=257)"_s);
}

TEST(ReceiverDescription, NeedsBothProductWordsInAnyCase)
{
    // Both words must appear, in any case and in either order, even run together.
    EXPECT_TRUE(IsReceiverDescription(u"ORVANE usb 88tap"_s));
    EXPECT_TRUE(IsReceiverDescription(u"x88TaPorVane"_s));
    EXPECT_FALSE(IsReceiverDescription(u"Orvane Receiver"_s));
    EXPECT_FALSE(IsReceiverDescription(u"88TAP Receiver"_s));
}

} // namespace
