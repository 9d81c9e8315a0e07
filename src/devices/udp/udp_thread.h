#pragma once

#include "devices/udp/datagram_intake.h"
#include "devices/udp/locked_value.h"
#include "devices/udp/udp_data_cmd_list.h"
#include "devices/udp/udp_endpoint.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class QHostAddress;

// The sending half of the network terminal service. A loop on its own thread sends every
// queued item RepeatTimes times, to the subnet's broadcast address or to one terminal, and
// cuts picture streams into numbered packets; while the queue is idle it may re-send the
// remembered picture stream. The same socket receives the terminals' datagrams on a network
// thread; OnReceive gets those that pass its DatagramIntake on the thread that created this
// object (it must run an event loop).
class TQ8UdpThread
{
public:
    enum class State {
        Running = 1,
        Paused = 2, // queued items are dropped, the remembered state forgotten
        Stopping = 3,
    };
    static constexpr quint16 kDefaultPort = 7349;
    static inline const QString kStreamTooLarge = QStringLiteral("文件大小超出1M");

    // The datagram's bytes are valid only during the call.
    using Receiver = std::function<void(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort)>;

    // Created suspended and running-state: Start sends what was queued before. The
    // broadcast address is computed from the local network.
    TQ8UdpThread();
    ~TQ8UdpThread();
    TQ8UdpThread(const TQ8UdpThread &) = delete;
    TQ8UdpThread &operator=(const TQ8UdpThread &) = delete;

    // Starts the loop; later calls do nothing.
    void Start();
    void SetState(State state) { m_state = state; }

    void QueueText(const QString &text, int kind, bool replace);
    void QueueStream(QByteArray stream, int kind, bool replace);
    void Enqueue(TQ8UdpDataCmd item);
    qsizetype QueuedCount() const { return m_queue.Count(); }

    // One kind-0 text frame to one address at once, bypassing the queue; throws LecternError.
    void SendTo(const QHostAddress &host, quint16 port, const QString &text);

    // The text as a port number (kDefaultPort when it is none); a new port reopens the
    // socket. Socket calls belong to the creating thread and throw LecternError.
    void SetPort(const QString &text);
    // The bound port while active (the one taken when 0 was set), else the port set.
    quint16 Port() const;
    void SetActive(bool active);
    bool IsActive() const { return m_endpoint.isOpen(); }

    // Picture streams sent so far, counting idle re-sends; carried in every packet.
    quint32 StreamCounter() const { return m_streamCounter; }

    Receiver OnReceive;
    std::atomic<int> RebroadcastCount = 0; // idle re-sends of the remembered stream still due
    std::atomic<int> CmdDelay = 100;       // ms before each turn of the loop
    std::atomic<int> RepeatTimes = 6;      // sends of every item
    std::atomic<int> RepeatDelay = 50;     // ms before and after each text frame
    std::atomic<int> PkgSize = 4096;       // largest payload of one picture packet, bytes
    std::atomic<int> PkgDelay = 10;        // ms before each picture packet
    std::atomic<int> IdleRepeatCycles = 30; // idle turns between two re-sends of the remembered stream
    LockedValue<QString> BroadcastAddress;

private:
    // What the loop remembers between turns.
    struct LoopMemory
    {
        QString lastStateText;
        std::optional<TQ8UdpDataCmd> lastStreamItem;
        int idleTurns = 0;
    };

    void run(std::stop_token stop);
    void runTurn(LoopMemory &memory, const std::stop_token &stop);
    void send(const TQ8UdpDataCmd &item, const QString &lastStateText, const std::stop_token &stop);
    // Waits the milliseconds; false when the loop is told to stop meanwhile.
    bool pause(const std::stop_token &stop, int ms);

    TQ8UdpDataCmdList m_queue;
    DatagramIntake m_intake;
    UdpEndpoint m_endpoint; // after the intake its network thread feeds
    std::atomic<quint16> m_port = kDefaultPort;
    std::atomic<State> m_state = State::Running;
    std::atomic<quint32> m_streamCounter = 0;
    std::mutex m_pauseLock;
    std::condition_variable_any m_pauseWake;
    std::jthread m_thread; // last: stopped and joined before the members it uses go
};
