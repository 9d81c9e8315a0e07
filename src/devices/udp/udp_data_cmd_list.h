#pragma once

#include "devices/udp/udp_data_cmd.h"

#include <QList>
#include <QMutex>

#include <optional>

// The send queue, shared by the threads that add items and the loop that sends them.
class TQ8UdpDataCmdList
{
public:
    // An item with Replace first removes every queued item of its kind that has Replace.
    void Enqueue(TQ8UdpDataCmd item);
    std::optional<TQ8UdpDataCmd> TakeFirst();
    qsizetype Count() const;
    QList<TQ8UdpDataCmd> Items() const;

private:
    mutable QMutex m_lock;
    QList<TQ8UdpDataCmd> m_items;
};
