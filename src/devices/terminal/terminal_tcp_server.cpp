/*
 * Runs the terminal TCP listener on a thread of its own. TerminalTcpServer creates a
 * TerminalTcpWorker, moves it to a QThread and runs its listen and shutdown there through blocking
 * queued calls, while Write and WriteGroups hand it work as queued calls that return at once. The
 * worker accepts sockets within the per-address and total caps, splits input into lines and posts
 * opened, lineReceived and closed through the owner's BoundedInbox, so those signals are emitted
 * on the owner's thread. Connection numbers come from an atomic counter that the owner holds and
 * the worker shares.
 */
#include "devices/terminal/terminal_tcp_server.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "devices/message/terminal_message.h"
#include "devices/udp/sender_rate_limit.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Raises the soft limit of open files to the hard one; answers the soft limit then.
rlim_t raiseFileLimit()
{
    rlimit limit{};
    // When the limit cannot be read, a soft limit of 1024 is assumed.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If setrlimit fails, the unraised soft limit is kept and returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur;
}

int connectionCap(int maxConnections)
{
    const rlim_t files = raiseFileLimit();
    // Example: maxConnections 2500 with a file limit of 1024 gives min(2500, 512) = 512. A
    // maxConnections of 0 or below becomes 1, and a file limit of 0 or 1 still allows 1.
    return int(std::min<rlim_t>(rlim_t(std::max(1, maxConnections)), std::max<rlim_t>(files / 2, 1)));
}

} // namespace

// The part of the server that lives on the network thread.
class TerminalTcpWorker : public QObject
{
public:
    // The inbox and the id counter are references to the owner's members, so the worker must be
    // gone before the owner; Stop, which the owner's destructor calls, deletes it.
    TerminalTcpWorker(TerminalTcpServer *owner, BoundedInbox &inbox, int maxConnections, int idleTimeoutMs,
                      std::atomic<quint64> &lastConnectionId)
        : m_owner(owner), m_inbox(inbox), m_maxConnections(maxConnections), m_idleTimeoutMs(idleTimeoutMs),
          m_lastConnectionId(lastConnectionId),
          m_lineLimit(TerminalTcpServer::kMaxLinesPerAddress, u"TCP地址"_s)
    {
        // Every time kept here (lastHeardMs, refusal logging) is measured on this clock.
        m_clock.start();
    }

    // Runs on the network thread. Answers an empty string on success and the error text on
    // failure. The server and the timer take this as parent, so they live on the worker's thread.
    QString listen(quint16 port)
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_idleCheck = new QTimer(this);
        QObject::connect(m_idleCheck, &QTimer::timeout, this, [this] { closeIdle(); });
        // Checking every quarter of the time-out closes a connection at most about a quarter late.
        // Example: 180000 ms gives a 45000 ms tick; the tick is never below 1 ms.
        m_idleCheck->start(std::max(1, m_idleTimeoutMs / 4));
        if (m_server->listen(QHostAddress::Any, port))
            return {};
        const QString error = m_server->errorString();
        shutdown();
        // A failed listen tears down the server and the timer. Empty error text is replaced so
        // that the caller's isEmpty test still sees a failure.
        return error.isEmpty() ? u"TCP listen failed"_s : error;
    }

    void shutdown()
    {
        for (auto &[connection, peer] : m_connections) {
            // Cutting the socket's signals first keeps its disconnected handler from running close
            // and erasing from m_connections during this loop. No closed events are posted for
            // these connections.
            peer.socket->disconnect(this);
            delete peer.socket;
        }
        m_connections.clear();
        m_perAddress.clear();
        delete m_server;
        m_server = nullptr;
        delete m_idleCheck;
        m_idleCheck = nullptr;
    }

    void write(TerminalConnection connection, const QByteArray &line)
    {
        // Connections that have already closed are not found and are ignored.
        const auto found = m_connections.find(connection);
        if (found == m_connections.end())
            return;
        QTcpSocket *socket = found->second.socket;
        // If queued output plus this line would exceed kMaxPendingOutputBytes, the peer is cut off
        // and the line is not written.
        if (socket->bytesToWrite() + line.size() > TerminalTcpServer::kMaxPendingOutputBytes) {
            WriteLog(u"TCP对端不接收数据，断开连接："_s + found->second.address);
            socket->abort();
            return;
        }
        socket->write(line);
    }

    void writeGroup(int group, const std::vector<TerminalConnection> &connections, const QByteArray &line)
    {
        // The group number only labels the log. The group that is written at once (0) is not
        // logged.
        if (group > 0)
            WriteLog(u"TCP传输,分时"_s + QString::number(group));
        for (const TerminalConnection connection : connections) {
            QElapsedTimer timer;
            timer.start();
            write(connection, line);
            if (timer.elapsed() > TerminalTcpServer::kSlowWriteMs)
                WriteLog(u"TCP传输,Write: "_s + QString::number(timer.elapsed()) + u"ms"_s);
        }
    }

private:
    // The socket stays in m_connections until close erases it and hands it to deleteLater.
    // lastHeardMs is set on accept and on each readyRead.
    struct Peer
    {
        QTcpSocket *socket = nullptr;
        QString address;
        qint64 lastHeardMs = 0;
    };

    void accept()
    {
        // Drains every pending connection. The per-address cap is checked first; then, when all
        // places are taken, the quietest connection is evicted if it is silent enough.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            const QString address = socket->peerAddress().toString();
            if (m_perAddress.value(address) >= TerminalTcpServer::kMaxConnectionsPerAddress) {
                refuse(socket, u"TCP连接数已满（同一地址），拒绝连接："_s + address);
                continue;
            }
            if (m_connections.size() >= size_t(m_maxConnections) && !closeQuietest()) {
                refuse(socket, u"TCP连接数已满，拒绝连接："_s + address);
                continue;
            }
            // The counter is pre-incremented, so the first id is 1, and ids keep rising across
            // Listen calls.
            const TerminalConnection connection(++m_lastConnectionId);
            m_connections.emplace(connection, Peer{socket, address, m_clock.elapsed()});
            ++m_perAddress[address];
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, connection, socket] { readLines(connection, socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this,
                             [this, connection, socket] { close(connection, socket); });
            // opened is posted before any line of this connection, so the owner never sees a line
            // of an unknown connection.
            post([connection](TerminalTcpServer &owner) { emit owner.opened(connection); });
            // Bytes that arrived before readyRead was connected are read now, because readyRead
            // may not fire again for them.
            if (socket->bytesAvailable() > 0)
                readLines(connection, socket);
        }
    }

    // A refused socket never enters the maps, so close is not involved.
    void refuse(QTcpSocket *socket, const QString &line)
    {
        logRefusal(line);
        socket->abort();
        socket->deleteLater();
    }

    // A refusal is logged once a second at most: a flood must not flood the log.
    void logRefusal(const QString &line)
    {
        // A value of -1 means nothing has been logged yet, so the first refusal is always logged.
        // Example: refusals at 0, 400 and 1000 ms are logged at 0 and 1000.
        if (m_lastRefusalLogMs < 0 || m_clock.elapsed() - m_lastRefusalLogMs >= 1000) {
            m_lastRefusalLogMs = m_clock.elapsed();
            WriteLog(line);
        }
    }

    // Closes the connection silent longest; false when none has been silent long enough.
    bool closeQuietest()
    {
        const auto quietest = std::min_element(m_connections.begin(), m_connections.end(),
                                               [](const auto &a, const auto &b) {
                                                   return a.second.lastHeardMs < b.second.lastHeardMs;
                                               });
        // Example: with kSilenceToMakeRoomMs at 10000, a connection last heard at 5000 is only
        // 9000 ms silent when the clock reads 14000, so the newcomer is refused.
        if (quietest == m_connections.end()
            || m_clock.elapsed() - quietest->second.lastHeardMs < TerminalTcpServer::kSilenceToMakeRoomMs)
            return false;
        WriteLog(u"TCP连接数已满，断开最久未通信的连接："_s + quietest->second.address);
        // Copied out because close erases the element that quietest points to.
        const auto [connection, peer] = *quietest;
        // Signals are cut and close is called directly, so the slot is free before the newcomer is
        // inserted, and closed is posted only once.
        peer.socket->disconnect(this);
        peer.socket->abort();
        close(connection, peer.socket);
        return true;
    }

    void closeIdle()
    {
        const qint64 now = m_clock.elapsed();
        // Sockets are collected first and aborted afterwards. Close is reached through
        // disconnected, so no erase happens while the map is being walked.
        std::vector<QTcpSocket *> idle;
        for (const auto &[connection, peer] : m_connections)
            if (now - peer.lastHeardMs >= m_idleTimeoutMs)
                idle.push_back(peer.socket);
        for (QTcpSocket *socket : idle)
            socket->abort(); // reported through disconnected
    }

    void readLines(TerminalConnection connection, QTcpSocket *socket)
    {
        const auto found = m_connections.find(connection);
        if (found == m_connections.end())
            return;
        Peer &peer = found->second;
        // Any readyRead counts as being heard, even one without a complete line.
        peer.lastHeardMs = m_clock.elapsed();
        while (socket->canReadLine()) {
            // Reads at most the text limit plus two bytes, leaving room for "\r\n". A chunk
            // without '\n' means the line is longer than allowed.
            QByteArray line = socket->readLine(TQ8CMsg::kMaxTextBytes + 2);
            if (!line.endsWith('\n')) {
                tooLong(socket, peer.address);
                return;
            }
            // Strips the whole trailing run of CR and LF.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            // Empty lines, and lines over the per-address rate, are dropped without a log.
            if (line.isEmpty() || !m_lineLimit.Allow(peer.address, peer.lastHeardMs))
                continue;
            // While the owner's inbox holds kMaxQueuedLines, further lines are dropped, and the
            // log entry is throttled like a refusal.
            if (m_inbox.size() >= TerminalTcpServer::kMaxQueuedLines) {
                logRefusal(u"TCP请求积压，丢弃："_s + peer.address);
                continue;
            }
            post([connection, address = peer.address, line](TerminalTcpServer &owner) {
                emit owner.lineReceived(connection, address, line);
            });
        }
        // After all complete lines are drained, more than kMaxTextBytes still buffered means the
        // pending line cannot fit, so the peer is cut off now instead of once the line ends.
        if (socket->bytesAvailable() > TQ8CMsg::kMaxTextBytes)
            tooLong(socket, peer.address);
    }

    // A peer that sends more than one message can hold without ending the line is cut off.
    void tooLong(QTcpSocket *socket, const QString &peer)
    {
        WriteLog(u"TCP请求过长，断开连接："_s + peer);
        socket->abort();
    }

    void close(TerminalConnection connection, QTcpSocket *socket)
    {
        const auto found = m_connections.find(connection);
        if (found == m_connections.end())
            return;
        // The entry is removed at zero, so m_perAddress holds only addresses with open
        // connections.
        if (--m_perAddress[found->second.address] <= 0)
            m_perAddress.remove(found->second.address);
        m_connections.erase(found);
        // deleteLater, because this can run inside the socket's own disconnected signal.
        socket->deleteLater();
        post([connection](TerminalTcpServer &owner) { emit owner.closed(connection); });
    }

    // Runs the call on the owner's thread, in order with the other events and a bounded
    // number of them per turn of the owner's event loop.
    template <typename Call>
    void post(Call call)
    {
        // Only the owner pointer is captured, so the posted call never touches the worker, which
        // may be deleted before the owner's thread runs it.
        TerminalTcpServer *owner = m_owner;
        m_inbox.post([owner, call] { call(*owner); });
    }

    TerminalTcpServer *const m_owner;
    BoundedInbox &m_inbox; // the owner's
    const int m_maxConnections;
    const int m_idleTimeoutMs;
    std::atomic<quint64> &m_lastConnectionId; // the owner's
    QTcpServer *m_server = nullptr;
    QTimer *m_idleCheck = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastRefusalLogMs = -1;
    SenderRateLimit m_lineLimit;
    std::unordered_map<TerminalConnection, Peer> m_connections;
    QHash<QString, int> m_perAddress; // open connections by peer address
};

// The cap is computed once here. As a side effect it raises the process's soft file limit.
TerminalTcpServer::TerminalTcpServer(int maxConnections, int idleTimeoutMs, QObject *parent)
    : QObject(parent), m_maxConnections(connectionCap(maxConnections)), m_idleTimeoutMs(idleTimeoutMs)
{
}

TerminalTcpServer::~TerminalTcpServer()
{
    Stop();
}

void TerminalTcpServer::Listen(quint16 port)
{
    // A running listener is stopped first, so Listen also serves to change the port.
    Stop();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(u"terminal tcp"_s);
    // Created without a parent so that it can be moved to the thread.
    m_worker = new TerminalTcpWorker(this, m_inbox, m_maxConnections, m_idleTimeoutMs, m_lastConnectionId);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    QString error;
    // Blocks until listen has run on the network thread, so error is filled before it is read.
    QMetaObject::invokeMethod(
        m_worker, [this, port, &error] { error = m_worker->listen(port); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) {
        Stop();
        // Stopped before throwing, so no thread or worker is left behind.
        throw LecternError(error);
    }
    m_port = port;
    m_active = true;
}

void TerminalTcpServer::Stop()
{
    if (!m_thread)
        return;
    // The sockets and the timer belong to the network thread, so they are torn down there before
    // the thread quits.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Deleted only after wait, once its thread has finished.
    delete m_worker;
    m_worker = nullptr;
    m_thread.reset();
    m_active = false;
}

void TerminalTcpServer::Write(TerminalConnection connection, const QByteArray &line)
{
    if (!m_worker)
        return;
    TerminalTcpWorker *worker = m_worker;
    // Returns at once; the line is copied into the queued call.
    QMetaObject::invokeMethod(
        worker, [worker, connection, line] { worker->write(connection, line); }, Qt::QueuedConnection);
}

void TerminalTcpServer::WriteGroups(std::vector<std::vector<TerminalConnection>> groups, const QByteArray &line,
                                    int groupDelayMs)
{
    if (!m_worker)
        return;
    TerminalTcpWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, groups = std::move(groups), line, groupDelayMs] {
            // The pause accumulates over every further group that has connections. Example: groups
            // {A}, {}, {B}, {C} with a delay of 200 write A at once, B at 200 ms and C at 400 ms;
            // an empty group adds no pause.
            int pause = 0;
            for (size_t group = 0; group < groups.size(); ++group) {
                if (groups[group].empty())
                    continue;
                if (group == 0) {
                    worker->writeGroup(0, groups[0], line);
                    continue;
                }
                pause += groupDelayMs;
                // The worker is the timer's context, so pending group writes are dropped if the
                // worker is deleted first.
                QTimer::singleShot(pause, worker, [worker, group, connections = groups[group], line] {
                    worker->writeGroup(int(group), connections, line);
                });
            }
        },
        Qt::QueuedConnection);
}
