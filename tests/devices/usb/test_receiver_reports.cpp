/*
 * Checks byte for byte the configuration report built for each receiver model, and the question
 * setup report, against hex written out by hand. The address bytes come from AddressToHex of a
 * fixed address, which is checked valid first because every case rests on it. The tail byte is
 * passed in by each caller. Channel errors are read through errorText and compared as texts.
 */
#include "devices/radio_address.h"
#include "devices/usb/question_setup_report.h"
#include "devices/usb/receiver_config_report.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAddress = u"$2A6B3C11"_s;

// The expected report from hex text; "addr" stands for the three address bytes.
QByteArray expected(QString hex)
{
    // Only the "addr" placeholder is replaced, so the rest of the hex text must not contain it.
    hex.replace(u"addr"_s, AddressToHex(kAddress));
    return QByteArray::fromHex(hex.toLatin1());
}

struct ConfigCase
{
    const char *name;
    ReceiverModel model;
    QString channel;
    QString address;
    qint32 answerMode;
    const char *hex;
};

void PrintTo(const ConfigCase &c, std::ostream *out)
{
    *out << c.name;
}

class ConfigReport : public ::testing::TestWithParam<ConfigCase>
{
};

TEST(ConfigReportAddress, IsValidForTheseTests)
{
    // Every case below that uses kAddress assumes this address is accepted.
    ASSERT_EQ(CheckAddress(kAddress, false), QString());
}

TEST_P(ConfigReport, HasTheReceiversLayout)
{
    const ConfigCase &c = GetParam();
    // A tail of 100 is the 64 that ends each expected report.
    EXPECT_EQ(BuildConfigReport(c.model, c.channel, c.address, c.answerMode, 100), expected(QString::fromLatin1(c.hex)));
}

constexpr auto kNew = ReceiverModel::CompoundCapable;
constexpr auto kOld = ReceiverModel::Older;

// A compound channel packs three parts as ch1·65536 + ch2·256 + ch3: 76113 = 1·65536 + 41·256 + 81
// puts 01 in byte 1, 29 in byte 3 and 51 in byte 7. A single channel goes into byte 3, with b1 and
// 02 around it. Answer mode 1 or 0 picks 33 or 34 on the compound-capable model; the older one
// writes 03 either way and uses ch1 of a compound channel. A missing or zero channel, or a bad or
// zero address, gives the model's fixed default report.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigReport,
    ::testing::Values(
        ConfigCase{"SingleAnswering", kNew, u"5"_s, kAddress, 1, "00 b1 33 05 addr 02 64"},
        ConfigCase{"SingleIdle", kNew, u"5"_s, kAddress, 0, "00 b1 34 05 addr 02 64"},
        ConfigCase{"HighestSingle", kNew, u"61"_s, kAddress, 1, "00 b1 33 3d addr 02 64"},
        ConfigCase{"SmallestCompound", kNew, u"76113"_s, kAddress, 1, "00 01 33 29 addr 51 64"},
        ConfigCase{"LargestCompound", kNew, QString::number(40 * 65536 + 80 * 256 + 125), kAddress, 0,
                   "00 28 34 50 addr 7d 64"},
        ConfigCase{"UnparsedChannelIsOne", kNew, u"x"_s, kAddress, 1, "00 b1 33 01 addr 02 64"},
        ConfigCase{"OlderTakes62", kOld, u"62"_s, kAddress, 1, "00 b1 03 3e addr 02 64"},
        ConfigCase{"OlderUsesCh1OfACompound", kOld, u"76113"_s, kAddress, 1, "00 b1 03 01 addr 02 64"},
        ConfigCase{"DefaultWithoutChannel", kNew, u""_s, kAddress, 1, "00 00 34 00 10 24 75 00 64"},
        ConfigCase{"DefaultForChannelZero", kNew, u"0"_s, kAddress, 1, "00 00 34 00 10 24 75 00 64"},
        ConfigCase{"DefaultForABadAddress", kNew, u"5"_s, u"abc"_s, 1, "00 00 34 00 10 24 75 00 64"},
        ConfigCase{"DefaultForAddressZero", kOld, u"5"_s, u"0"_s, 1, "00 b1 03 00 10 24 75 02 64"},
        ConfigCase{"OlderDefault", kOld, u""_s, kAddress, 0, "00 b1 03 00 10 24 75 02 64"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigReportTail, IsTheConfiguredValue)
{
    // The tail lands in byte 8 even for the default report.
    EXPECT_EQ(BuildConfigReport(kNew, u""_s, {}, 0, 7).at(8), '\x07');
    EXPECT_EQ(BuildConfigReport(kOld, u"9"_s, kAddress, 0, 7).at(8), '\x07');
}

TEST(ConfigReportErrors, RefuseChannelsTheReceiverCannotTake)
{
    const struct
    {
        ReceiverModel model;
        qint32 channel;
        QString error;
    } cases[] = {
        {kNew, -3, u"接收器的频道号错误，请与管理员联系解决此问题"_s},
        {kNew, 62, u"接收器的频道号位数错误，请与管理员联系解决此问题"_s},
        {kNew, 65792, u"接收器的频道号位数错误，请与管理员联系解决此问题"_s},
        {kNew, 41 * 65536 + 41 * 256 + 81, u"接收器的频道号1设置错误，请与管理员联系解决此问题"_s},
        {kNew, 65793, u"接收器的频道号2设置错误，请与管理员联系解决此问题"_s},
        {kNew, 1 * 65536 + 41 * 256 + 126, u"接收器的频道号3设置错误，请与管理员联系解决此问题"_s},
        {kOld, 63, u"接收器的频道超出范围(1-62)，请与管理员联系解决此问题"_s},
        {kOld, -1, u"接收器的频道超出范围(1-62)，请与管理员联系解决此问题"_s},
        {kOld, 63 * 65536 + 41 * 256 + 81, u"接收器的频道超出范围(1-62)，请与管理员联系解决此问题"_s},
    };
    // 41 in the first part, 1 in the second and 126 in the third each fail with an error naming
    // that part, while 62 and 65792 share one error text. The older model refuses anything outside
    // 1 to 62, compound or not.
    for (const auto &c : cases) {
        EXPECT_EQ(errorText([&] { BuildConfigReport(c.model, QString::number(c.channel), kAddress, 1, 100); }), c.error)
            << c.channel;
    }
}

TEST(QuestionSetupReport, CarriesNumberModeAndCountAsLowBytes)
{
    const struct
    {
        QuestionSetup setup;
        const char *hex;
    } cases[] = {
        {{1, 0, 0}, "00 b1 01 01 00 00 00 00 00"},
        {{4, QuestionSetup::kSeveralLetters, 0}, "00 b1 01 04 01 00 00 00 00"},
        {{21, QuestionSetup::kSeveralQuestions | QuestionSetup::kSeveralLetters, 12}, "00 b1 01 15 03 0c 00 00 00"},
        {{300, QuestionSetup::kSeveralQuestions | QuestionSetup::kCollectStored, 260}, "00 b1 01 2c 0a 04 00 00 00"},
    };
    // Each field keeps only its low byte: question 300 becomes 2c and count 260 becomes 04. The
    // mode byte shows kSeveralLetters as 01, kSeveralQuestions as 02 and kCollectStored as 08, so
    // 2|8 gives 0a.
    for (const auto &c : cases)
        EXPECT_EQ(BuildQuestionSetupReport(c.setup), QByteArray::fromHex(c.hex)) << c.hex;
}

} // namespace
