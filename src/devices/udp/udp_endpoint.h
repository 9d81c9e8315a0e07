#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <shared_mutex>

class QHostAddress;
class QSocketNotifier;

// An IPv4 UDP socket on one port of every local address, allowed to broadcast. Sends may
// come from any thread at any time; received datagrams are read and handed on by the
// thread that creates the endpoint, from its event loop, at most kMaxDatagramsPerTurn or
// kTurnBudgetMs in one turn of it, so that a flood leaves timers and painting their turns;
// open and close belong to that thread too.
class UdpEndpoint
{
public:
    // The datagram's bytes are valid only during the call.
    using Receiver = std::function<void(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort)>;

    explicit UdpEndpoint(Receiver receiver);
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint &) = delete;
    UdpEndpoint &operator=(const UdpEndpoint &) = delete;

    // Port 0 takes any free port. Throws LecternError when the port cannot be bound.
    void open(quint16 port);
    void close();
    bool isOpen() const;
    // The bound port; 0 while closed.
    quint16 port() const;

    // Throws LecternError when the socket is closed or the datagram cannot be sent.
    void sendTo(QByteArrayView datagram, const QHostAddress &host, quint16 port);

    static constexpr int kMaxDatagramsPerTurn = 32;
    static constexpr int kTurnBudgetMs = 10;

private:
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    void readPending();

    Receiver m_receiver;
    QByteArray m_buffer; // for reading, on the creating thread
    mutable std::shared_mutex m_lock; // shared by senders, exclusive for open and close
    int m_fd = -1;
    quint16 m_port = 0;
    std::unique_ptr<QSocketNotifier> m_notifier; // on the creating thread
};
