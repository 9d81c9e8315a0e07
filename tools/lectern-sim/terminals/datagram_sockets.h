#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QHostAddress;
class QSocketNotifier;

// Many UDP sockets, one for each simulated tablet, read through one epoll set: the event
// loop watches a single descriptor instead of one per socket, which with thousands of
// tablets would cost every turn of the loop a look at each of them. Runs on the thread that
// creates it (it must run an event loop).
class DatagramSockets final : public QObject
{
public:
    // The datagram's bytes are valid only during the call.
    using Receiver = std::function<void(int socket, QByteArrayView datagram)>;

    explicit DatagramSockets(Receiver receiver);
    ~DatagramSockets() override;
    DatagramSockets(const DatagramSockets &) = delete;
    DatagramSockets &operator=(const DatagramSockets &) = delete;

    // A socket bound to the IPv4 address and any free port: its number, counting from 0.
    // Throws LecternError when it cannot open.
    int Open(const QHostAddress &address);
    // Sends without waiting; false when the datagram could not go (the tablet retries).
    bool SendTo(int socket, QByteArrayView datagram, const QHostAddress &host, quint16 port);

private:
    // Ready sockets handled in one turn of the event loop: the rest wait for the next one.
    static constexpr int kMaxReadyPerTurn = 256;

    void readReady();

    const Receiver m_receiver;
    int m_epoll = -1;
    std::vector<int> m_fds;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_buffer;
};
