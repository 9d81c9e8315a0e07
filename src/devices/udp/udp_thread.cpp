/*
 * The loop thread waits CmdDelay ms, takes one queued item per turn and sends it through the
 * UdpEndpoint, whose network thread passes received datagrams to the DatagramIntake and from there
 * to OnReceive. LoopMemory keeps, across turns, the last replace-mode kind-0 broadcast text and
 * the last replace-mode broadcast stream, which idle turns re-send while RebroadcastCount is
 * positive. Settings are atomics read at each use, so other threads may change them while the loop
 * runs. Stopping goes through the stop token: every pause then returns false and send abandons its
 * item.
 */
#include "devices/udp/udp_thread.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "devices/udp/broadcast_address.h"
#include "devices/udp/udp_frame.h"

#include <QHostAddress>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

// Members are built in declaration order, so the intake exists before the endpoint whose receiver
// offers datagrams to it.
TQ8UdpThread::TQ8UdpThread()
    : BroadcastAddress(LocalBroadcast::compute()),
      m_intake([this](QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort) {
          if (OnReceive)
              OnReceive(datagram, peer, peerPort);
      }),
      m_endpoint([this](QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort) {
          m_intake.offer(datagram, peer, peerPort);
      })
{
}

TQ8UdpThread::~TQ8UdpThread()
{
    // Stopping makes a turn that has not yet reached its state check drop its item; request_stop
    // ends any pause at once, so the join waits at most for one send in progress.
    m_state = State::Stopping;
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TQ8UdpThread::Start()
{
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void TQ8UdpThread::QueueText(const QString &text, int kind, bool replace)
{
    Enqueue({.Kind = kind, .Replace = replace, .Text = text});
}

void TQ8UdpThread::QueueStream(QByteArray stream, int kind, bool replace)
{
    Enqueue({.Kind = kind, .Replace = replace, .Stream = std::move(stream)});
}

void TQ8UdpThread::Enqueue(TQ8UdpDataCmd item)
{
    m_queue.Enqueue(std::move(item));
}

void TQ8UdpThread::SendTo(const QHostAddress &host, quint16 port, const QString &text)
{
    m_endpoint.sendTo(UdpFrame::text(0, text.toUtf8()), host, port);
}

void TQ8UdpThread::SetPort(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // Text that is not an integer in 0-65535 falls back to kDefaultPort, e.g. "70000" gives 7349;
    // "0" is kept and lets open take a free port.
    const quint16 port = ok && number >= 0 && number <= 0xFFFF ? quint16(number) : kDefaultPort;
    if (port == m_port)
        return;
    // SetActive(false) does nothing on an inactive socket but SetActive(true) still opens it, so a
    // port change also activates the socket; if open throws, the new port stays set and the socket
    // stays closed.
    SetActive(false);
    m_port = port;
    SetActive(true);
}

quint16 TQ8UdpThread::Port() const
{
    const quint16 bound = m_endpoint.port();
    // The endpoint reports 0 while closed, which selects the port that was set.
    return bound != 0 ? bound : m_port.load();
}

void TQ8UdpThread::SetActive(bool active)
{
    if (active == IsActive())
        return;
    if (active)
        m_endpoint.open(m_port);
    else
        m_endpoint.close();
}

void TQ8UdpThread::run(std::stop_token stop)
{
    LoopMemory memory;
    // Each turn is preceded by a CmdDelay pause that also ends the loop on a stop; an error is
    // logged and the loop goes on with the next turn.
    while (pause(stop, CmdDelay)) {
        try {
            runTurn(memory, stop);
        } catch (const LecternError &error) {
            WriteLog(u"UDP发送线程出错："_s + error.text());
        } catch (const std::exception &error) {
            WriteLog(u"UDP发送线程出错："_s + QString::fromLocal8Bit(error.what()));
        }
    }
}

void TQ8UdpThread::runTurn(LoopMemory &memory, const std::stop_token &stop)
{
    // Taken before the state check, so while not Running queued items are drained and dropped
    // rather than kept.
    std::optional<TQ8UdpDataCmd> item = m_queue.TakeFirst();
    if (m_state != State::Running) {
        memory.lastStateText.clear();
        memory.lastStreamItem.reset();
        return;
    }
    // With IdleRepeatCycles 30 and CmdDelay 100, an empty queue re-sends the remembered stream
    // after at least 3 s; each attempt uses one RebroadcastCount even when no stream is
    // remembered, and any queued item restarts the idle count.
    if (!item && RebroadcastCount >= 1) {
        if (++memory.idleTurns >= IdleRepeatCycles) {
            memory.idleTurns = 0;
            --RebroadcastCount;
            item = memory.lastStreamItem;
        }
    } else {
        memory.idleTurns = 0;
    }
    if (!item)
        return;

    // Only broadcast items with Replace update the memory: a kind-0 text becomes the state text
    // sent with later broadcasts, a stream becomes the one re-sent when idle.
    if (item->Host.isEmpty() && item->Replace) {
        if (!item->Text.isEmpty() && item->Kind == 0)
            memory.lastStateText = item->Text;
        if (!item->Stream.isEmpty())
            memory.lastStreamItem = item;
    }
    send(*item, memory.lastStateText, stop);
}

void TQ8UdpThread::send(const TQ8UdpDataCmd &item, const QString &lastStateText, const std::stop_token &stop)
{
    // The clamp keeps packetCount from dividing by zero and each packet within one datagram.
    const int packetBytes = qBound(1, PkgSize.load(), UdpFrame::kMaxPayloadBytes);
    qsizetype packetCount = 0;
    quint32 streamNumber = 0;
    if (!item.Stream.isEmpty()) {
        // Incremented before the size check, so a stream too large still uses a number. At 4096
        // bytes a packet, 255 packets hold at most 1044480 bytes.
        streamNumber = ++m_streamCounter;
        packetCount = UdpFrame::packetCount(item.Stream.size(), packetBytes);
        if (packetCount > UdpFrame::kMaxPackets)
            throw LecternError(kStreamTooLarge);
    }

    const bool toOneTerminal = !item.Host.isEmpty();
    const QHostAddress host(toOneTerminal ? item.Host : BroadcastAddress.get());
    const quint16 port = toOneTerminal ? quint16(item.Port) : Port();
    QByteArray frame;
    // An item to one terminal, or a text that is not a replace-mode kind-0 state, goes with its
    // own kind and text; otherwise the remembered state text goes as kind 0, so a broadcast stream
    // with empty text sends "^C00\n" plus that state.
    if (toOneTerminal || (!item.Text.isEmpty() && !(item.Replace && item.Kind == 0)))
        frame = UdpFrame::text(item.Kind, item.Text.toUtf8());
    else
        frame = UdpFrame::text(0, lastStateText.toUtf8());

    const QByteArrayView stream(item.Stream);
    // Each round: pause, text frame, pause, then every packet after its own PkgDelay. With
    // defaults a 3-packet stream takes 6 × (50 + 50 + 3 × 10) = 780 ms plus send time.
    for (int round = 0; round < RepeatTimes; ++round) {
        if (!pause(stop, RepeatDelay))
            return;
        m_endpoint.sendTo(frame, host, port);
        if (!pause(stop, RepeatDelay))
            return;
        for (int number = 1; number <= packetCount; ++number) {
            if (!pause(stop, PkgDelay))
                return;
            const qsizetype offset = (number - 1) * qsizetype(packetBytes);
            // The last packet takes the remainder: 10000 bytes at 4096 give 4096, 4096 and 1808.
            const QByteArrayView payload = stream.sliced(offset, qMin<qsizetype>(packetBytes, stream.size() - offset));
            m_endpoint.sendTo(UdpFrame::picturePacket(streamNumber, number, int(packetCount), payload), host, port);
            WriteLog(u"发送数据包："_s + host.toString() + u' ' + QString::number(number));
        }
    }
}

bool TQ8UdpThread::pause(const std::stop_token &stop, int ms)
{
    if (ms > 0) {
        std::unique_lock locker(m_pauseLock);
        // The predicate is always false, so the wait ends only by timeout or by a stop request.
        m_pauseWake.wait_for(locker, stop, std::chrono::milliseconds(ms), [] { return false; });
    }
    return !stop.stop_requested();
}
