/*
 * Tests DatagramIntake, which accepts datagrams on any thread, limits each sender address per
 * second, caps the waiting queue by count and by bytes, and hands the rest to its callback on the
 * owner's thread in the order offered. The fixture's callback records each datagram and the thread
 * it ran on. logLinesWith flushes the test log and counts how often a text appears in the
 * GBK-decoded file, so tests can tell one log line from one per datagram.
 */
#include "devices/udp/datagram_intake.h"

#include "core/gbk.h"
#include "support/test_log.h"
#include "support/wait.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Received
{
    QByteArray bytes;
    QThread *thread = nullptr;
};

class DatagramIntakeTest : public ::testing::Test
{
protected:
    int logLinesWith(const QString &text)
    {
        m_log.log().flush();
        QFile file(m_log.log().filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return int(Gbk::decode(file.readAll()).count(text));
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the directory exists when the log path is taken.
    TestLog m_log{m_dir.filePath(u"lectern.log"_s)};
    std::vector<Received> m_received;
    // m_received is declared before the intake, so it is built before any callback can run and is
    // destroyed only after the intake.
    DatagramIntake m_intake{[this](QByteArrayView datagram, const QHostAddress &, quint16) {
        m_received.push_back({datagram.toByteArray(), QThread::currentThread()});
    }};
};

// A flood from many addresses, offered on a thread of its own as the socket's network
// thread does, while the owner's event loop does not run.
TEST_F(DatagramIntakeTest, TheNetworkThreadDropsBeyondEachAddressRateAndTheQueueCapTheOwnerGetsTheRestInOrder)
{
    constexpr int kAddresses = 100;
    // Each address offers 20 datagrams more than its rate allows.
    constexpr int kPerAddress = DatagramIntake::kMaxPerAddress + 20;
    // The datagrams that pass the rate outnumber the queue's cap, so the cap is reached.
    static_assert(kAddresses * DatagramIntake::kMaxPerAddress > DatagramIntake::kMaxWaiting);
    // Written only by the network thread and read after join.
    std::vector<QByteArray> passing; // what passes the rate limit, in the order offered
    std::thread network([&] {
        for (int address = 0; address < kAddresses; ++address) {
            const QHostAddress peer(u"10.0.%1.%2"_s.arg(address / 200).arg(address % 200 + 1));
            for (int n = 0; n < kPerAddress; ++n) {
                const QByteArray datagram = QByteArray::number(address) + ':' + QByteArray::number(n);
                // Only the first kMaxPerAddress of each address pass the rate, and only the first
                // kMaxWaiting of those fit in the queue.
                if (n < DatagramIntake::kMaxPerAddress)
                    passing.push_back(datagram);
                m_intake.offer(datagram, peer, 7000);
            }
        }
    });
    network.join();
    // The owner's loop has not run yet, so exactly the cap is waiting.
    EXPECT_EQ(m_intake.waiting(), DatagramIntake::kMaxWaiting);
    EXPECT_EQ(logLinesWith(u"UDP请求积压"_s), 1) << "a line a second, not one a datagram";

    // The queue drains to the callback only once the test thread handles events.
    ASSERT_TRUE(waitUntil([&] { return m_intake.waiting() == 0; }));
    ASSERT_EQ(m_received.size(), size_t(DatagramIntake::kMaxWaiting));
    for (size_t n = 0; n < m_received.size(); ++n) {
        // Delivery keeps the order offered: the first kMaxWaiting datagrams that passed the rate.
        ASSERT_EQ(m_received[n].bytes, passing[n]) << n;
        ASSERT_EQ(m_received[n].thread, QThread::currentThread()) << n;
    }

    // Drained, the queue takes datagrams again.
    m_intake.offer("again", QHostAddress(u"10.1.0.1"_s), 7000);
    ASSERT_TRUE(waitUntil([&] { return m_received.back().bytes == "again"; }));
}

// The log line of an address over its rate names the address as it is written.
TEST_F(DatagramIntakeTest, AnAddressOverItsRateIsLoggedOnceByItsName)
{
    // Covers addresses from all zeros to all ones, each expected in the log exactly as written.
    for (const QString &address : {u"0.0.0.0"_s, u"9.10.99.100"_s, u"172.16.5.40"_s, u"255.255.255.255"_s}) {
        SCOPED_TRACE(address.toStdString());
        // Three over the rate still make only one log line.
        for (int n = 0; n < DatagramIntake::kMaxPerAddress + 3; ++n)
            m_intake.offer("x", QHostAddress(address), 7000);
        EXPECT_EQ(logLinesWith(u"来自地址"_s + address + u"每秒"_s), 1);
    }
}

TEST_F(DatagramIntakeTest, LargeDatagramsAreCappedByTheBytesThatMayWait)
{
    const QByteArray large(60000, 'x');
    // fits is how many 60000-byte datagrams kMaxWaitingBytes allows; the loop offers one more,
    // each from a different address so the rate plays no part.
    const qsizetype fits = DatagramIntake::kMaxWaitingBytes / large.size();
    for (qsizetype n = 0; n <= fits; ++n)
        m_intake.offer(large, QHostAddress(u"10.2.%1.%2"_s.arg(n / 50).arg(n % 50 + 1)), 7000);
    EXPECT_EQ(m_intake.waiting(), fits);
    ASSERT_TRUE(waitUntil([&] { return m_intake.waiting() == 0; }));
    m_intake.offer(large, QHostAddress(u"10.3.0.1"_s), 7000);
    // After delivery the byte count is free again, so one large datagram waits.
    EXPECT_EQ(m_intake.waiting(), 1) << "the bytes delivered no longer count";
}

} // namespace
