/*
 * Wraps a non-blocking IPv4 UDP socket and a reader thread of its own. open binds the socket to
 * the port on all local addresses, enlarges its receive buffer, then starts readUntilStopped with
 * its own copies of the socket and eventfd descriptors. close requests a stop, writes to the
 * eventfd so a waiting poll returns, joins the thread, then closes both descriptors. m_lock is
 * taken shared by sendTo, isOpen and port and exclusive by open and close, so a send never uses a
 * descriptor while close is closing it.
 */
#include "devices/udp/udp_endpoint.h"

#include "core/lectern_error.h"
#include "devices/udp/udp_frame.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads errno, so it must run before any other call that may change it; open saves the text before
// closing its descriptors for that reason.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

UdpEndpoint::UdpEndpoint(Receiver receiver) : m_receiver(std::move(receiver)) {}

UdpEndpoint::~UdpEndpoint()
{
    close();
}

void UdpEndpoint::open(quint16 port)
{
    // Reopening first closes any earlier socket and joins its thread, so only one reader runs at a
    // time.
    close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw LecternError(u"UDP端口%1无法打开：%2"_s.arg(port).arg(systemError()));
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // getsockname writes the bound address back into address; with port 0 this yields the port the
    // system chose, which becomes m_port.
    socklen_t length = sizeof address;
    // The eventfd only wakes the reader's poll; it is made before the socket options so that a
    // single failure path closes both descriptors.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        const QString error = systemError();
        ::close(fd);
        // wakeFd is -1 here when eventfd itself failed, while fd is already valid.
        if (wakeFd >= 0)
            ::close(wakeFd);
        throw LecternError(u"UDP端口%1无法打开：%2"_s.arg(port).arg(error));
    }
    // A class answering at once sends thousands of datagrams within milliseconds; with the
    // system's default buffer the kernel drops most of them and the terminals must retry.
    // The system may grant less than asked (net.core.rmem_max): what it grants is enough.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);

    const std::unique_lock locker(m_lock);
    m_fd = fd;
    m_wakeFd = wakeFd;
    m_port = ntohs(address.sin_port);
    // The thread gets fd and wakeFd by value, so it never reads m_fd or m_wakeFd and needs no
    // lock.
    m_reader = std::jthread([this, fd, wakeFd](const std::stop_token &stop) { readUntilStopped(stop, fd, wakeFd); });
}

void UdpEndpoint::close()
{
    if (m_reader.joinable()) {
        // The stop is requested before the wake write, so once poll returns the reader meets
        // stop_requested at its loop test and leaves; the write's result is ignored.
        m_reader.request_stop();
        const quint64 wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &wake, sizeof wake);
        m_reader.join();
    }
    // After the join no reader uses the descriptors, so the exclusive lock only waits for sends in
    // progress.
    const std::unique_lock locker(m_lock);
    // A second close, or a close before any open, ends here.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::close(m_wakeFd);
    m_fd = -1;
    m_wakeFd = -1;
    m_port = 0;
}

bool UdpEndpoint::isOpen() const
{
    const std::shared_lock locker(m_lock);
    return m_fd >= 0;
}

quint16 UdpEndpoint::port() const
{
    const std::shared_lock locker(m_lock);
    return m_port;
}

void UdpEndpoint::sendTo(QByteArrayView datagram, const QHostAddress &host, quint16 port)
{
    bool ok = false;
    // Fails for IPv6 or null addresses, which this AF_INET socket cannot reach.
    const quint32 ipv4 = host.toIPv4Address(&ok);
    if (!ok)
        throw LecternError(u"无效的IPv4地址：%1"_s.arg(host.toString()));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(ipv4);

    // Held across sendto so close cannot close m_fd mid-send; several threads may send at once.
    const std::shared_lock locker(m_lock);
    if (m_fd < 0)
        throw LecternError(u"UDP端口未打开"_s);
    const ssize_t sent = ::sendto(m_fd, datagram.data(), size_t(datagram.size()), 0,
                                  reinterpret_cast<const sockaddr *>(&target), sizeof target);
    if (sent != datagram.size())
        throw LecternError(u"UDP发送到%1:%2失败：%3"_s.arg(host.toString()).arg(port).arg(systemError()));
}

void UdpEndpoint::readUntilStopped(const std::stop_token &stop, int fd, int wakeFd)
{
    // Allocated once and reused: each receiver call sees only that datagram's bytes, which the
    // next recvfrom overwrites.
    QByteArray buffer(UdpFrame::kMaxDatagramBytes + 1, Qt::Uninitialized);
    // A datagram makes fd readable and close's write makes wakeFd readable; the eventfd is never
    // read, so after the wake it stays readable until the loop ends.
    pollfd waits[] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stop.stop_requested()) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const ssize_t received = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0,
                                            reinterpret_cast<sockaddr *>(&peer), &length);
        // Reading first and polling only on EAGAIN drains every queued datagram of a burst without
        // a poll between them.
        if (received >= 0)
            m_receiver(QByteArrayView(buffer).first(received), QHostAddress(ntohl(peer.sin_addr.s_addr)),
                       ntohs(peer.sin_port));
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            ::poll(waits, std::size(waits), -1);
        // Any other error belongs to that one call (an ICMP answer to an earlier send): read on.
    }
}
