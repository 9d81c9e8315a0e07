#pragma once

#include "core/bounded_inbox.h"
#include "devices/udp/sender_rate_limit.h"
#include "devices/udp/udp_endpoint.h"

#include <QElapsedTimer>

#include <atomic>

// The terminals' datagrams on their way from the socket's network thread to the owner's
// thread. On the network thread, what one address sends beyond its rate is dropped, and so
// is every datagram while the queue is full (a line in the log a second at most), before
// anything is copied; the rest reach the receiver on the owner's thread in the order they
// came, a bounded number per turn of its event loop (BoundedInbox), so that a burst leaves
// timers and painting their turns.
class DatagramIntake
{
public:
    // Per second. Every tablet has an address of its own; a few may share one behind a router.
    static constexpr int kMaxPerAddress = 100;
    // What may wait for the owner's thread: a whole class answering at once fits many times.
    static constexpr qsizetype kMaxWaiting = 8192;
    static constexpr qint64 kMaxWaitingBytes = 16 * 1024 * 1024;
    static constexpr int kDropLogIntervalMs = 1000;

    // The receiver runs on the thread that creates the intake.
    explicit DatagramIntake(UdpEndpoint::Receiver receiver);

    // On the network thread.
    void offer(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort);
    // Datagrams waiting for the owner's thread; any thread.
    qsizetype waiting() const { return m_inbox.size(); }

private:
    void logDrop(qint64 nowMs);

    const UdpEndpoint::Receiver m_receiver;
    BoundedInbox m_inbox;
    std::atomic<qint64> m_waitingBytes = 0;
    // On the network thread.
    QElapsedTimer m_clock;
    SenderRateLimit m_addressLimit;
    qint64 m_lastDropLogMs = -1;
};
