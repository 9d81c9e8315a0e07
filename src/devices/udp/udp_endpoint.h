#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <shared_mutex>
#include <stop_token>
#include <thread>

class QHostAddress;

// An IPv4 UDP socket on one port of every local address, allowed to broadcast. Sends may
// come from any thread at any time; received datagrams are read by a network thread of the
// endpoint's own, which hands each to the receiver as soon as it arrives, so that reading
// never waits for the owner's event loop. Open and close belong to the owner's thread.
class UdpEndpoint
{
public:
    // Runs on the network thread; the datagram's bytes are valid only during the call.
    using Receiver = std::function<void(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort)>;

    explicit UdpEndpoint(Receiver receiver);
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint &) = delete;
    UdpEndpoint &operator=(const UdpEndpoint &) = delete;

    // Port 0 takes any free port. Throws LecternError when the port cannot be bound.
    void open(quint16 port);
    // Stops the network thread: no receiver call runs after it.
    void close();
    bool isOpen() const;
    // The bound port; 0 while closed.
    quint16 port() const;

    // Throws LecternError when the socket is closed or the datagram cannot be sent.
    void sendTo(QByteArrayView datagram, const QHostAddress &host, quint16 port);

private:
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    // The network thread: reads every datagram as it comes until told to stop.
    void readUntilStopped(const std::stop_token &stop, int fd, int wakeFd);

    const Receiver m_receiver;
    mutable std::shared_mutex m_lock; // shared by senders, exclusive for open and close
    int m_fd = -1;
    int m_wakeFd = -1; // an eventfd that wakes the network thread to stop
    quint16 m_port = 0;
    std::jthread m_reader;
};
