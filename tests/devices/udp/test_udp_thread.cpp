/*
 * Drives TQ8UdpThread against real UDP sockets on 127.0.0.1. The fixture sets minimal delays, two
 * repeats and 4-byte packets, and points the broadcast at a listener sharing the service's port.
 * The tests check the frames each round sends and their order: replace items, the remembered state
 * sent before a stream, items for one terminal, the 255-packet limit, pausing, idle resends,
 * direct SendTo, receiving on the creating thread and port parsing. FrameListener reads one
 * datagram at a time with a timeout, so a missing or extra frame shows up as a mismatch.
 */
#include "devices/udp/udp_thread.h"


#include "support/test_log.h"
#include "support/wait.h"
#include "expected_frame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kTimeoutMs = 10'000;

// A terminal's socket on 127.0.0.1. Sharing the service's port, it receives what the
// service sends to 127.0.0.1 while the service's own socket, bound to every address,
// does not.
class FrameListener
{
public:
    // Port 0 lets the system choose a free port, which the fixture then gives to the service.
    explicit FrameListener(quint16 port = 0)
    {
        m_socket.bind(QHostAddress::LocalHost, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    }

    quint16 port() const { return m_socket.localPort(); }
    quint16 lastSenderPort() const { return m_lastSenderPort; }

    QByteArray next()
    {
        // A datagram already pending is taken at once; otherwise it waits up to ten seconds, and
        // returns a marker text that fails any comparison.
        if (!m_socket.hasPendingDatagrams() && !m_socket.waitForReadyRead(kTimeoutMs))
            return "<nothing within the timeout>";
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        // Recorded so tests can check that frames leave from the service's port.
        m_lastSenderPort = quint16(datagram.senderPort());
        return datagram.data();
    }

    void expect(const QList<QByteArray> &frames)
    {
        for (const QByteArray &frame : frames)
            ASSERT_EQ(next(), frame);
    }

private:
    QUdpSocket m_socket;
    quint16 m_lastSenderPort = 0;
};

// The whole list is repeated, so repeated({a, b}, 2) gives a, b, a, b.
QList<QByteArray> repeated(const QList<QByteArray> &frames, int times)
{
    QList<QByteArray> all;
    for (int i = 0; i < times; ++i)
        all += frames;
    return all;
}

// The empty kind-00 text frame, sent before a stream's packets when no state text is remembered.
const QByteArray kNoState = "^C00\n\nC$";

class UdpThreadTest : public ::testing::Test
{
protected:
    UdpThreadTest()
    {
        thread.CmdDelay = 1;
        thread.RepeatDelay = 0;
        thread.PkgDelay = 0;
        thread.RepeatTimes = 2;
        // A packet size of 4 splits "abcdefghij" into abcd, efgh and ij, so a few bytes give
        // several packets.
        thread.PkgSize = 4;
        thread.BroadcastAddress = u"127.0.0.1"_s;
        // The service binds the listener's port, and sends there because the broadcast address is
        // 127.0.0.1.
        thread.SetPort(QString::number(listener.port()));
    }

    TestLog log; // outlives the thread, which logs from its own
    FrameListener listener;
    // Declared last, so it is destroyed first, while the listener and the log still exist.
    TQ8UdpThread thread;
};

TEST_F(UdpThreadTest, BroadcastsEveryItemRepeatTimesFromTheServicePort)
{
    thread.QueueText(u"[Q8CMSG]{\"cmd\":\"中\"}[/Q8CMSG]"_s, 0, false);
    thread.Start();
    // One item with RepeatTimes 2 gives the same frame twice.
    listener.expect(repeated({expectedTextFrame("00", "[Q8CMSG]{\"cmd\":\"中\"}[/Q8CMSG]")}, 2));
    EXPECT_EQ(listener.lastSenderPort(), thread.Port());
}

TEST_F(UdpThreadTest, ReplaceSupersedesTheQueuedItemBeforeItIsSent)
{
    // Before Start, start 2 replaces start 1 in the queue; stop, which is not a replace item, goes
    // first.
    thread.QueueText(u"start 1"_s, 0, true);
    thread.QueueText(u"stop"_s, 0, false);
    thread.QueueText(u"start 2"_s, 0, true);
    thread.Start();
    listener.expect(repeated({expectedTextFrame("00", "stop")}, 2) + repeated({expectedTextFrame("00", "start 2")}, 2));
}

TEST_F(UdpThreadTest, StreamsFollowTheRememberedStateAndRestartTheirPacketsInEveryRound)
{
    thread.QueueStream("abcdefghij", 1, false);
    thread.QueueText(u"state"_s, 0, true);
    thread.QueueStream("xyz", 2, false);
    thread.Start();

    // With no state remembered, each of the two rounds is kNoState and then packets 1 to 3 of 3,
    // all with counter 1.
    listener.expect(repeated({kNoState, expectedPacket(1, 1, 3, "abcd"), expectedPacket(1, 2, 3, "efgh"),
                              expectedPacket(1, 3, 3, "ij")},
                             2));
    listener.expect(repeated({expectedTextFrame("00", "state")}, 2));
    // The state text is now remembered, so it leads each round of the second stream, whose packets
    // carry counter 2.
    listener.expect(repeated({expectedTextFrame("00", "state"), expectedPacket(2, 1, 1, "xyz")}, 2));
    EXPECT_EQ(thread.StreamCounter(), 2u);
}

TEST_F(UdpThreadTest, ItemsForOneTerminalGoOnlyThere)
{
    FrameListener terminal;
    // An item with Host and Port goes only to that terminal. Its text goes out as a kind-01 frame
    // ahead of its packets.
    thread.Enqueue({.Kind = 1, .Host = u"127.0.0.1"_s, .Port = terminal.port(), .Text = u"photo"_s, .Stream = "abcdef"});
    thread.QueueText(u"end"_s, 0, false);
    thread.Start();

    terminal.expect(repeated({expectedTextFrame("01", "photo"), expectedPacket(1, 1, 2, "abcd"),
                              expectedPacket(1, 2, 2, "ef")},
                             2));
    EXPECT_EQ(terminal.lastSenderPort(), thread.Port());
    // The listener's first frame is "end", so the terminal's item was not broadcast.
    listener.expect({expectedTextFrame("00", "end")});
}

TEST_F(UdpThreadTest, StreamsOfMoreThan255PacketsAreDroppedAndLogged)
{
    QMutex lock;
    QStringList lines;
    // The thread logs from its own thread, so the sink appends under the mutex.
    log.log().setClientLogSink([&](OleDate, const QString &text) {
        const QMutexLocker locker(&lock);
        lines << text;
    });
    thread.RepeatTimes = 1;
    thread.PkgSize = 2;
    thread.PkgDelay = 1; // lets the listener keep up with 255 packets
    // 510 bytes at 2 bytes a packet make exactly 255 packets; adding "!" makes 511 bytes and 256
    // packets, so that stream is dropped and logged.
    QByteArray largest(255 * 2, '\0');
    for (int i = 0; i < largest.size(); ++i)
        largest[i] = char(i);
    thread.QueueStream(largest, 1, false);
    thread.QueueStream(largest + "!", 1, false);
    thread.QueueText(u"end"_s, 0, false);
    thread.Start();

    // With RepeatTimes 1, the allowed stream goes out once: kNoState, then its 255 packets.
    listener.expect({kNoState});
    for (int number = 1; number <= 255; ++number)
        listener.expect({expectedPacket(1, number, 255, largest.mid((number - 1) * 2, 2))});
    // "end" follows at once, so nothing of the oversized stream was sent.
    listener.expect({expectedTextFrame("00", "end")});
    // The sink is cleared before the lines are read, so the thread stops appending to the local
    // list.
    log.log().setClientLogSink({});
    const QMutexLocker locker(&lock);
    EXPECT_TRUE(lines.contains(u"UDP发送线程出错：文件大小超出1M"_s)) << lines.join(u'\n').toStdString();
}

TEST_F(UdpThreadTest, PausedItemsDisappearAndTheRememberedStateIsForgotten)
{
    // Started before anything is queued, so items queued while it runs are sent as they arrive.
    thread.Start();
    thread.QueueText(u"state"_s, 0, true);
    listener.expect(repeated({expectedTextFrame("00", "state")}, 2));

    thread.SetState(TQ8UdpThread::State::Paused);
    thread.QueueText(u"lost"_s, 0, false);
    thread.QueueStream("lost", 1, true);
    // While paused, queued items are removed without being sent.
    ASSERT_TRUE(waitUntil([&] { return thread.QueuedCount() == 0; }));

    thread.SetState(TQ8UdpThread::State::Running);
    thread.QueueStream("ab", 1, false);
    // kNoState comes before the packets again, so the state remembered before the pause was
    // forgotten; the packets carry counter 1.
    listener.expect(repeated({kNoState, expectedPacket(1, 1, 1, "ab")}, 2));
}

TEST_F(UdpThreadTest, IdleTurnsResendTheRememberedStream)
{
    thread.RepeatTimes = 1;
    thread.IdleRepeatCycles = 3;
    // With three idle cycles and one rebroadcast allowed, the remembered text and stream go out
    // once more while nothing is queued.
    thread.RebroadcastCount = 1;
    thread.QueueText(u"state"_s, 0, true);
    thread.QueueStream("ab", 1, true);
    thread.Start();

    listener.expect({expectedTextFrame("00", "state")});
    // First the stream's own round, with the remembered state and counter 1.
    listener.expect({expectedTextFrame("00", "state"), expectedPacket(1, 1, 1, "ab")});
    // Then the idle resend, with a new counter 2, which uses up RebroadcastCount.
    listener.expect({expectedTextFrame("00", "state"), expectedPacket(2, 1, 1, "ab")});
    EXPECT_EQ(thread.RebroadcastCount, 0);
    thread.QueueText(u"end"_s, 0, false);
    // Once rebroadcasts are used up, the next frame is the queued text and not another resend.
    listener.expect({expectedTextFrame("00", "end")});
}

TEST_F(UdpThreadTest, SendToGoesOutAtOnceFromTheServicePort)
{
    FrameListener terminal;
    // The thread is never started, yet the frame arrives, sent from the service's port.
    thread.SendTo(QHostAddress::LocalHost, terminal.port(), u"[Q8CMSG]{\"cmd\":\"logon_ok\"}[/Q8CMSG]"_s);
    terminal.expect({expectedTextFrame("00", "[Q8CMSG]{\"cmd\":\"logon_ok\"}[/Q8CMSG]")});
    EXPECT_EQ(terminal.lastSenderPort(), thread.Port());
}

TEST(UdpThreadSocket, DeliversDatagramsOnTheCreatingThread)
{
    TQ8UdpThread service;
    QByteArray received;
    QHostAddress peer;
    quint16 peerPort = 0;
    QThread *receivingThread = nullptr;
    service.OnReceive = [&](QByteArrayView datagram, const QHostAddress &from, quint16 fromPort) {
        received = datagram.toByteArray();
        peer = from;
        peerPort = fromPort;
        receivingThread = QThread::currentThread();
    };
    // Port 0 binds a port the system chooses, which Port() then reports and the terminal sends to.
    service.SetPort(u"0"_s);
    ASSERT_TRUE(service.IsActive());
    service.Start();

    QUdpSocket terminal;
    terminal.bind(QHostAddress::LocalHost, 0);
    terminal.writeDatagram("[Q8CMSG]{\"cmd\":\"logon\"}[/Q8CMSG]", QHostAddress::LocalHost, service.Port());
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QByteArray("[Q8CMSG]{\"cmd\":\"logon\"}[/Q8CMSG]"));
    EXPECT_EQ(peer, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(peerPort, terminal.localPort());
    // The callback runs on the test's thread, the one that created the service.
    EXPECT_EQ(receivingThread, QThread::currentThread());

    service.SetActive(false);
    EXPECT_FALSE(service.IsActive());
}

TEST(UdpThreadSocket, PortTextsThatAreNoNumberMeanTheDefaultPort)
{
    TQ8UdpThread service;
    // Before any binding, the port is 7349.
    EXPECT_EQ(service.Port(), 7349);
    service.SetPort(u"0"_s);
    EXPECT_TRUE(service.IsActive());
    EXPECT_NE(service.Port(), 7349);
    service.SetActive(false);
    // A text with letters, a null text and 70000 (above 65535) all fall back to 7349. Each is set
    // right after "0", so a port that did not change would show up.
    for (const QString &text : {u"x7"_s, QString(), u"70000"_s}) {
        service.SetPort(u"0"_s);
        service.SetPort(text);
        service.SetActive(false);
        EXPECT_EQ(service.Port(), 7349) << text.toStdString();
    }
}

} // namespace
