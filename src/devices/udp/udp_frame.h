#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The datagrams the program sends to terminals; every one starts with '^'.
//   text frame:     "^C" kind(2 hex digits) "\n" text "\nC$"
//   picture packet: "^H" streamCounter(u32 LE) payloadLength(u16 LE) number(u8) count(u8) "\n"
//                   payload "\nH$"
namespace UdpFrame {

inline constexpr int kMaxPackets = 255;          // the packet count is one byte
inline constexpr int kPacketOverheadBytes = 14;  // header and trailer of a picture packet
inline constexpr int kMaxDatagramBytes = 65507;  // UDP over IPv4
inline constexpr int kMaxPayloadBytes = kMaxDatagramBytes - kPacketOverheadBytes;

QByteArray text(int kind, QByteArrayView utf8Text);
QByteArray picturePacket(quint32 streamCounter, int number, int count, QByteArrayView payload);
// ceil(streamBytes / payloadBytes)
qsizetype packetCount(qsizetype streamBytes, int payloadBytes);

} // namespace UdpFrame
