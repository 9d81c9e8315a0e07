#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

// Puts picture streams back together from the "^H" packets of the send queue. Packets of a
// stream carry its stream number and are repeated; a stream is complete once every packet
// number from 1 to the count has arrived, whatever the order or the repetition.
class PictureAssembler
{
public:
    // The whole stream when this packet completed it; nothing for packets of streams
    // already complete, incomplete ones, and datagrams that are no picture packet.
    std::optional<QByteArray> Add(const QByteArray &datagram);

    int Completed() const { return m_completed; }

private:
    static constexpr int kHeaderBytes = 11;

    std::optional<quint32> m_stream;
    QList<QByteArray> m_packets;
    std::optional<quint32> m_lastComplete;
    int m_completed = 0;
};
