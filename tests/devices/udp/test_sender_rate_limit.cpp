/*
 * Tests SenderRateLimit. Allow(sender, ms) admits at most the given number of calls per sender
 * within a second, counts each sender apart, and writes one log line per sender and second that
 * goes over. Once its table of kMaxSenders is full, senders that have gone quiet make room for new
 * ones.
 */
#include "devices/udp/sender_rate_limit.h"

#include "support/test_log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(SenderRateLimit, DropsTheExcessOfEachSenderPerSecondWithOneLogLine)
{
    QTemporaryDir dir;
    TestLog log(dir.filePath(u"lectern.log"_s));
    SenderRateLimit limit(3, u"来自地址"_s);
    const struct
    {
        const char *sender;
        qint64 ms;
        bool allowed;
    } steps[] = {
        {"a", 0, true},    {"a", 10, true},   {"a", 20, true}, {"a", 30, false}, {"a", 999, false},
        {"b", 999, true}, // senders are counted apart
        {"a", 1000, true}, {"a", 1001, true}, {"a", 1002, true}, {"a", 1003, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << step.sender << " at " << step.ms);
        EXPECT_EQ(limit.Allow(QString::fromLatin1(step.sender), step.ms), step.allowed);
    }
    log.log().flush();
    QFile file(log.log().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF: one for a's excess in the first second and one for its excess at 1003 ms.
    EXPECT_EQ(file.readAll().count("\r\n"), 2) << "one line per sender and second";
}

TEST(SenderRateLimit, ManySendersForgetTheQuietOnesAndKeepCounting)
{
    SenderRateLimit limit(1, u"来自终端"_s);
    // Every slot is filled at 0 ms, each sender using its single allowed call.
    for (int n = 0; n < SenderRateLimit::kMaxSenders; ++n)
        ASSERT_TRUE(limit.Allow(QString::number(n), 0));
    // Sender "0" is still in the table and over its limit within that second.
    EXPECT_FALSE(limit.Allow(u"0"_s, 1)) << "still counted";
    // A second on, the table is full of quiet senders: they make room.
    EXPECT_TRUE(limit.Allow(u"fresh"_s, 1000));
    EXPECT_FALSE(limit.Allow(u"fresh"_s, 1001));
}

} // namespace
