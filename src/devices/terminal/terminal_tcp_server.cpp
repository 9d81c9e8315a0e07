#include "devices/terminal/terminal_tcp_server.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "devices/message/terminal_message.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

// The part of the server that lives on the network thread.
class TerminalTcpWorker : public QObject
{
public:
    TerminalTcpWorker(TerminalTcpServer *owner, int maxConnections, std::atomic<quint64> &lastConnectionId)
        : m_owner(owner), m_maxConnections(maxConnections), m_lastConnectionId(lastConnectionId)
    {
    }

    QString listen(quint16 port)
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        if (m_server->listen(QHostAddress::Any, port))
            return {};
        const QString error = m_server->errorString();
        shutdown();
        return error.isEmpty() ? u"TCP listen failed"_s : error;
    }

    void shutdown()
    {
        for (auto &[connection, socket] : m_connections) {
            socket->disconnect(this);
            delete socket;
        }
        m_connections.clear();
        delete m_server;
        m_server = nullptr;
    }

    void write(TerminalConnection connection, const QByteArray &line)
    {
        const auto found = m_connections.find(connection);
        if (found != m_connections.end())
            found->second->write(line);
    }

    void writeGroup(int group, const std::vector<TerminalConnection> &connections, const QByteArray &line)
    {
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
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            if (m_connections.size() >= size_t(m_maxConnections)) {
                WriteLog(u"TCP连接数已满，拒绝连接："_s + socket->peerAddress().toString());
                socket->abort();
                socket->deleteLater();
                continue;
            }
            const TerminalConnection connection(++m_lastConnectionId);
            m_connections.emplace(connection, socket);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, connection, socket] { readLines(connection, socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this,
                             [this, connection, socket] { close(connection, socket); });
            post([connection](TerminalTcpServer &owner) { emit owner.opened(connection); });
            if (socket->bytesAvailable() > 0)
                readLines(connection, socket);
        }
    }

    void readLines(TerminalConnection connection, QTcpSocket *socket)
    {
        const QString peer = socket->peerAddress().toString();
        while (socket->canReadLine()) {
            QByteArray line = socket->readLine(TQ8CMsg::kMaxTextBytes + 2);
            if (!line.endsWith('\n')) {
                tooLong(socket, peer);
                return;
            }
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            WriteLog(u"TcpServerExec 1: "_s + peer);
            WriteLog(u"TcpServerExec 2: "_s + peer + u' ' + QString::fromUtf8(line));
            if (line.isEmpty())
                continue;
            post([connection, peer, line](TerminalTcpServer &owner) {
                emit owner.lineReceived(connection, peer, line);
            });
        }
        if (socket->bytesAvailable() > TQ8CMsg::kMaxTextBytes)
            tooLong(socket, peer);
    }

    // A peer that sends more than one message can hold without ending the line is cut off.
    void tooLong(QTcpSocket *socket, const QString &peer)
    {
        WriteLog(u"TCP请求过长，断开连接："_s + peer);
        socket->abort();
    }

    void close(TerminalConnection connection, QTcpSocket *socket)
    {
        if (m_connections.erase(connection) == 0)
            return;
        socket->deleteLater();
        post([connection](TerminalTcpServer &owner) { emit owner.closed(connection); });
    }

    // Runs the call on the owner's thread; dropped when the owner is gone by then.
    template <typename Call>
    void post(Call call)
    {
        TerminalTcpServer *owner = m_owner;
        QMetaObject::invokeMethod(owner, [owner, call] { call(*owner); }, Qt::QueuedConnection);
    }

    TerminalTcpServer *const m_owner;
    const int m_maxConnections;
    std::atomic<quint64> &m_lastConnectionId; // the owner's
    QTcpServer *m_server = nullptr;
    std::unordered_map<TerminalConnection, QTcpSocket *> m_connections;
};

TerminalTcpServer::TerminalTcpServer(int maxConnections, QObject *parent)
    : QObject(parent), m_maxConnections(maxConnections)
{
}

TerminalTcpServer::~TerminalTcpServer()
{
    Stop();
}

void TerminalTcpServer::Listen(quint16 port)
{
    Stop();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(u"terminal tcp"_s);
    m_worker = new TerminalTcpWorker(this, m_maxConnections, m_lastConnectionId);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    QString error;
    QMetaObject::invokeMethod(
        m_worker, [this, port, &error] { error = m_worker->listen(port); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) {
        Stop();
        throw LecternError(error);
    }
    m_port = port;
    m_active = true;
}

void TerminalTcpServer::Stop()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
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
            int pause = 0;
            for (size_t group = 0; group < groups.size(); ++group) {
                if (groups[group].empty())
                    continue;
                if (group == 0) {
                    worker->writeGroup(0, groups[0], line);
                    continue;
                }
                pause += groupDelayMs;
                QTimer::singleShot(pause, worker, [worker, group, connections = groups[group], line] {
                    worker->writeGroup(int(group), connections, line);
                });
            }
        },
        Qt::QueuedConnection);
}
