/*
 * Moves datagrams from the socket's network thread to the owner's thread. offer first checks the
 * sender's rate, keyed by its address text, and then the queue's count and byte limits. Only after
 * both checks does it copy the bytes into a posted task. On the owner's thread that task gives
 * back its byte share and calls the receiver.
 */
#include "devices/udp/datagram_intake.h"

#include "core/diagnostic_log.h"

#include <QHostAddress>

using namespace Qt::Literals::StringLiterals;

namespace {

// The address as QHostAddress::toString writes it, written by hand for IPv4: the intake
// names the sender of every datagram, and the general formatter costs more than the rest.
QString addressText(const QHostAddress &address)
{
    bool ipv4 = false;
    const quint32 value = address.toIPv4Address(&ipv4);
    if (!ipv4)
        return address.toString();
    char16_t text[15];
    qsizetype size = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int octet = int(value >> shift) & 0xFF;
        if (octet >= 100)
            text[size++] = char16_t(u'0' + octet / 100);
        if (octet >= 10)
            text[size++] = char16_t(u'0' + octet / 10 % 10);
        text[size++] = char16_t(u'0' + octet % 10);
        if (shift > 0)
            text[size++] = u'.';
    }
    return QString::fromUtf16(text, size);
}

} // namespace

DatagramIntake::DatagramIntake(UdpEndpoint::Receiver receiver)
    : m_receiver(std::move(receiver)), m_addressLimit(kMaxPerAddress, u"来自地址"_s)
{
    m_clock.start();
}

void DatagramIntake::offer(QByteArrayView datagram, const QHostAddress &peer, quint16 peerPort)
{
    const qint64 nowMs = m_clock.elapsed();
    // The rate check comes first, so a flooding address is turned away before it can count against
    // the shared queue.
    if (!m_addressLimit.Allow(addressText(peer), nowMs))
        return;
    // The byte check includes the incoming datagram, so the waiting bytes never exceed
    // kMaxWaitingBytes.
    if (m_inbox.size() >= kMaxWaiting || m_waitingBytes + datagram.size() > kMaxWaitingBytes) {
        logDrop(nowMs);
        return;
    }
    m_waitingBytes += datagram.size();
    m_inbox.post([this, bytes = datagram.toByteArray(), peer, peerPort] {
        // The counter is decremented on the owner's thread while it is added to on the network
        // thread, which is why it is atomic.
        m_waitingBytes -= bytes.size();
        m_receiver(bytes, peer, peerPort);
    });
}

void DatagramIntake::logDrop(qint64 nowMs)
{
    // The first drop always logs, because the start value is -1. After that, at most one line is
    // written per kDropLogIntervalMs.
    if (m_lastDropLogMs >= 0 && nowMs - m_lastDropLogMs < kDropLogIntervalMs)
        return;
    m_lastDropLogMs = nowMs;
    WriteLog(u"UDP请求积压，超过"_s + QString::number(kMaxWaiting) + u"个或"_s
             + QString::number(kMaxWaitingBytes / (1024 * 1024)) + u"MB的请求被丢弃"_s);
}
