#pragma once

#include "core/bounded_inbox.h"
#include "devices/terminal_connection.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QThread;
class TerminalTcpWorker;

// The line-oriented TCP side of the terminal service. Connections live on a network thread
// of their own with its event loop; every complete request line is reported on the owner's
// thread, and replies and broadcasts are written back on the network thread, so that neither
// side ever waits for the other. The owner knows a connection by its TerminalConnection,
// valid from opened until closed.
//
// Peers are hostile until proven otherwise: one address holds at most
// kMaxConnectionsPerAddress connections and sends at most kMaxLinesPerAddress lines a
// second (the excess is dropped), a connection silent for the idle time-out is closed, and
// so is one whose peer lets more than kMaxPendingOutputBytes of replies pile up unread.
// When every place is taken, the connection silent longest makes room for a newcomer, if
// it has been silent for kSilenceToMakeRoomMs. The owner's thread gets the lines a bounded
// number per turn of its event loop; while kMaxQueuedLines wait there, further lines are
// dropped.
class TerminalTcpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 2500;
    static constexpr int kMaxConnectionsPerAddress = 64;
    static constexpr int kMaxLinesPerAddress = 100;
    static constexpr qint64 kMaxPendingOutputBytes = 1024 * 1024;
    static constexpr int kIdleTimeoutMs = 3 * 60 * 1000;
    static constexpr qint64 kSilenceToMakeRoomMs = 10 * 1000;
    static constexpr int kSlowWriteMs = 500;
    static constexpr qsizetype kMaxQueuedLines = 2000;

    // At most maxConnections, and no more than half the files the process may open (the
    // soft limit is raised to the hard one first, where the system allows).
    explicit TerminalTcpServer(int maxConnections = kMaxConnections, int idleTimeoutMs = kIdleTimeoutMs,
                               QObject *parent = nullptr);
    ~TerminalTcpServer() override;

    // Listens on every address; throws LecternError with the socket's error text.
    void Listen(quint16 port);
    void Stop();
    bool IsActive() const { return m_active; }
    quint16 Port() const { return m_port; }
    int MaxConnections() const { return m_maxConnections; }

    // On the owner's thread; writing to a connection that has closed does nothing.
    void Write(TerminalConnection connection, const QByteArray &line);
    // Writes the line to each group of connections in turn; before the first write to every
    // further group that has connections it pauses groupDelayMs, without blocking anyone.
    void WriteGroups(std::vector<std::vector<TerminalConnection>> groups, const QByteArray &line, int groupDelayMs);

signals:
    void opened(TerminalConnection connection);
    // A request line from the peer's address, without its line end.
    void lineReceived(TerminalConnection connection, const QString &peer, const QByteArray &line);
    void closed(TerminalConnection connection);

private:
    BoundedInbox m_inbox;
    std::unique_ptr<QThread> m_thread;
    TerminalTcpWorker *m_worker = nullptr; // lives on m_thread
    // The last connection number handed out; connections of an earlier Listen keep theirs.
    std::atomic<quint64> m_lastConnectionId = 0;
    const int m_maxConnections;
    const int m_idleTimeoutMs;
    bool m_active = false;
    quint16 m_port = 0;
};
