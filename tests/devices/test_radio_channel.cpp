/*
 * Checks CheckChannel and SplitChannel. Values up to 0x010100 are single channels and must lie in
 * 1 to 62. Larger values are compound: their three low bytes, from high to low, must lie in 1 to
 * 40, 41 to 80 and 81 to 125, and any bits above those bytes count against the first part.
 * Complaints for failing parts are joined by spaces in part order.
 */
#include "devices/radio_channel.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSingle = u"频道号必须在1到62之间"_s;
const QString kPart1 = u"组合频道号的第1位必须在1到40之间"_s;
const QString kPart2 = u"组合频道号的第2位必须在41到80之间"_s;
const QString kPart3 = u"组合频道号的第3位必须在81到125之间"_s;

struct ChannelCase
{
    qint32 channel;
    QString complaint;
};

TEST(CheckChannel, ComplainsAboutEveryPartOutOfRange)
{
    // For example, 0x28507D splits into 0x28 = 40, 0x50 = 80 and 0x7D = 125, the upper bound of
    // every part, and passes.
    const ChannelCase cases[] = {
        {1, {}},
        {62, {}},
        {0, kSingle},
        {-1, kSingle},
        {63, kSingle},
        {0x010100, kSingle}, // 65 792: the last value read as a single channel
        {0x010101, kPart2 + u' ' + kPart3}, // 65 793: the first compound value
        {0x012951, {}},                     // 76 113: the smallest valid compound value
        {0x012950, kPart3},
        {0x012851, kPart2},
        {0x28507D, {}},
        {0x29507D, kPart1},
        {0x28517D, kPart2},
        {0x28507E, kPart3},
        {0x01012951, kPart1}, // bits above the three channel bytes
        {0x7FFFFFFF, kPart1 + u' ' + kPart2 + u' ' + kPart3},
    };
    for (const ChannelCase &c : cases) {
        EXPECT_EQ(CheckChannel(c.channel, false), c.complaint) << c.channel;
        // With true, the same complaint is raised as an error, and nothing is raised when it is
        // empty.
        EXPECT_EQ(errorText([&] { CheckChannel(c.channel, true); }), c.complaint) << c.channel;
    }
}

TEST(SplitChannel, GivesTheThreeChannelBytes)
{
    EXPECT_FALSE(IsCompoundChannel(65'792));
    EXPECT_TRUE(IsCompoundChannel(65'793));
    // 76113 is 0x012951, which splits into 1, 41 and 81, the lowest valid value of each part.
    EXPECT_EQ(SplitChannel(76'113), (CompoundChannel{1, 41, 81}));
    EXPECT_EQ(SplitChannel(0x28507D), (CompoundChannel{40, 80, 125}));
}

} // namespace
