#include "devices/udp/datagram_intake.h"

#include "core/diagnostic_log.h"

#include <QHostAddress>

using namespace Qt::Literals::StringLiterals;

DatagramIntake::DatagramIntake(UdpEndpoint::Receiver receiver)
    : m_receiver(std::move(receiver)), m_addressLimit(kMaxPerAddress, u"来自地址"_s)
{
    m_clock.start();
}

void DatagramIntake::offer(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort)
{
    const qint64 nowMs = m_clock.elapsed();
    if (!m_addressLimit.Allow(peer.toString(), nowMs))
        return;
    if (m_inbox.size() >= kMaxWaiting || m_waitingBytes + datagram.size() > kMaxWaitingBytes) {
        logDrop(nowMs);
        return;
    }
    m_waitingBytes += datagram.size();
    m_inbox.post([this, bytes = datagram.toByteArray(), peer, peerPort] {
        m_waitingBytes -= bytes.size();
        m_receiver(bytes, peer, peerPort);
    });
}

void DatagramIntake::logDrop(qint64 nowMs)
{
    if (m_lastDropLogMs >= 0 && nowMs - m_lastDropLogMs < kDropLogIntervalMs)
        return;
    m_lastDropLogMs = nowMs;
    WriteLog(u"UDP请求积压，超过"_s + QString::number(kMaxWaiting) + u"个或"_s
             + QString::number(kMaxWaitingBytes / (1024 * 1024)) + u"MB的请求被丢弃"_s);
}
