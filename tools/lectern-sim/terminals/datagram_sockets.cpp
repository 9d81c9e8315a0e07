/*
 * Keeps one epoll descriptor with many UDP sockets registered in it. Each socket is tagged in
 * epoll with its index in m_fds, so a ready event leads straight back to the number that Open
 * returned. A QSocketNotifier on the epoll descriptor calls readReady, which reads up to
 * kMaxReadyPerTurn ready sockets into one shared buffer and hands each datagram to the receiver
 * callback.
 */
#include "datagram_sockets.h"

#include "core/lectern_error.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// At least as large as any IPv4 UDP payload, so recv into the buffer does not cut a datagram
// short.
constexpr int kMaxDatagramBytes = 65536;

// toIPv4Address gives host byte order, and the socket API needs network order, hence htonl and
// htons. Port 0 lets the kernel pick a free port.
sockaddr_in ipv4Address(const QHostAddress &host, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host.toIPv4Address());
    return address;
}

// Must be called right after the failing call, before anything else can overwrite errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

DatagramSockets::DatagramSockets(Receiver receiver)
    : m_receiver(std::move(receiver)), m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_buffer(kMaxDatagramBytes, Qt::Uninitialized)
{
    if (m_epoll < 0)
        throw LecternError(u"epoll: "_s + systemError());
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readReady(); });
}

DatagramSockets::~DatagramSockets()
{
    // The notifier goes first so that it stops watching the epoll descriptor before that
    // descriptor is closed.
    m_notifier.reset();
    for (const int fd : m_fds)
        ::close(fd);
    ::close(m_epoll);
}

int DatagramSockets::Open(const QHostAddress &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw LecternError(u"terminal socket: "_s + systemError());
    const sockaddr_in local = ipv4Address(address, 0);
    // The number is the index the descriptor will take in m_fds. A failed Open throws before
    // push_back, so successful opens are numbered 0, 1, 2, … without gaps.
    const int socket = int(m_fds.size());
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = quint32(socket);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        // errno is copied before close, which may itself change errno.
        const QString error = systemError();
        ::close(fd);
        throw LecternError(u"terminal socket "_s + address.toString() + u": "_s + error);
    }
    m_fds.push_back(fd);
    return socket;
}

bool DatagramSockets::SendTo(int socket, QByteArrayView datagram, const QHostAddress &host, quint16 port)
{
    const sockaddr_in target = ipv4Address(host, port);
    // True only when every byte was handed over. On this non-blocking socket a full send buffer
    // makes sendto fail at once, so the result is false.
    return ::sendto(m_fds.at(size_t(socket)), datagram.data(), size_t(datagram.size()), 0,
                    reinterpret_cast<const sockaddr *>(&target), sizeof target)
           == datagram.size();
}

// One datagram from each ready socket: the epoll set is level-triggered, so a socket with
// more to read is ready again in the next turn.
void DatagramSockets::readReady()
{
    epoll_event ready[kMaxReadyPerTurn];
    // A timeout of 0 never blocks: the notifier has already reported that the epoll descriptor is
    // readable.
    const int count = ::epoll_wait(m_epoll, ready, kMaxReadyPerTurn, 0);
    for (int n = 0; n < count; ++n) {
        const int socket = int(ready[n].data.u32);
        const ssize_t received = ::recv(m_fds[size_t(socket)], m_buffer.data(), size_t(m_buffer.size()), 0);
        // A failed recv, such as EAGAIN, is skipped. A zero-length datagram is still delivered, as
        // an empty view.
        if (received >= 0)
            m_receiver(socket, QByteArrayView(m_buffer).first(received));
    }
}
