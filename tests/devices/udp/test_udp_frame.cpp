/*
 * Checks UdpFrame's byte layouts against the hand-written frames, the rounding of packet counts,
 * the replace rule of TQ8UdpDataCmdList, and LocalBroadcast.
 */
#include "devices/udp/broadcast_address.h"
#include "devices/udp/udp_data_cmd_list.h"
#include "devices/udp/udp_frame.h"

#include "expected_frame.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(UdpFrame, TextFrames)
{
    // A text frame is "^C", the kind as two upper-case hex digits, a newline, the text, a newline
    // and "C$"; empty text keeps both newlines.
    EXPECT_EQ(UdpFrame::text(0, "[Q8CMSG]{}[/Q8CMSG]"), QByteArray("^C00\n[Q8CMSG]{}[/Q8CMSG]\nC$"));
    EXPECT_EQ(UdpFrame::text(0, ""), QByteArray("^C00\n\nC$"));
    // Kind 0x2a is written as "2A"; the text's bytes are passed through as given.
    EXPECT_EQ(UdpFrame::text(0x2a, "中"), expectedTextFrame("2A", "中"));
}

TEST(UdpFrame, PicturePacketsCarryCounterLengthNumberAndCount)
{
    // Counter 0x01020304 goes out low byte first as 04 03 02 01, the payload length 2 as 02 00,
    // then number 2 and count 3. The length 16 is given because the expected bytes include a zero.
    EXPECT_EQ(UdpFrame::picturePacket(0x01020304, 2, 3, "xy"),
              QByteArray("^H\x04\x03\x02\x01\x02\x00\x02\x03\nxy\nH$", 16));
    const QByteArray payload(0x1234, 'p');
    EXPECT_EQ(UdpFrame::picturePacket(7, 255, 255, payload), expectedPacket(7, 255, 255, payload));
}

TEST(UdpFrame, PacketCountRoundsUp)
{
    EXPECT_EQ(UdpFrame::packetCount(1, 4096), 1);
    EXPECT_EQ(UdpFrame::packetCount(4096, 4096), 1);
    EXPECT_EQ(UdpFrame::packetCount(4097, 4096), 2);
    // Counts round up: 4097 bytes need two 4096-byte packets, and 255 full packets is the largest
    // count checked.
    EXPECT_EQ(UdpFrame::packetCount(255 * 4096, 4096), 255);
}

TEST(UdpDataCmdList, ReplaceRemovesOnlyQueuedReplaceItemsOfTheSameKind)
{
    TQ8UdpDataCmdList queue;
    // Queuing a replace item removes queued replace items of its own kind: start 2 removes start
    // 1, and start 3 removes start 2. The replacement goes to the back, while stop (not replace)
    // and slide (kind 1) stay.
    queue.Enqueue({.Kind = 0, .Replace = true, .Text = u"start 1"_s});
    queue.Enqueue({.Kind = 0, .Replace = false, .Text = u"stop"_s});
    queue.Enqueue({.Kind = 1, .Replace = true, .Stream = "slide"});
    queue.Enqueue({.Kind = 0, .Replace = true, .Text = u"start 2"_s});
    queue.Enqueue({.Kind = 0, .Replace = true, .Text = u"start 3"_s});

    QStringList texts;
    for (const TQ8UdpDataCmd &item : queue.Items())
        texts << (item.Stream.isEmpty() ? item.Text : QString::fromLatin1(item.Stream));
    EXPECT_EQ(texts, QStringList({u"stop"_s, u"slide"_s, u"start 3"_s}));

    // TakeFirst removes the head item, leaving slide and start 3.
    EXPECT_EQ(queue.TakeFirst()->Text, u"stop"_s);
    EXPECT_EQ(queue.Count(), 2);
}

TEST(LocalBroadcast, ReplacesTheLastPartOfTheAddress)
{
    EXPECT_EQ(LocalBroadcast::of(u"192.168.3.17"_s), u"192.168.3.255"_s);
    EXPECT_EQ(LocalBroadcast::of(u"10.0.0.1"_s), u"10.0.0.255"_s);
    // Text that is not a dotted address is returned unchanged.
    EXPECT_EQ(LocalBroadcast::of(u"localhost"_s), u"localhost"_s);
}

} // namespace
