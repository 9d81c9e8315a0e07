/*
 * Drives TerminalTcpServer directly with plain QTcpSocket peers on loopback, observing it only
 * through its opened, closed and lineReceived signals and its Write method. The tests check the
 * connection limit given to the constructor and the echo of each received line on its own
 * connection. They also check that a server stopped and listened again hands out a fresh
 * connection value. Finally, they check that the idle time-out given as the second constructor
 * argument closes both a silent peer and one that stops reading.
 */
#include "terminal_service_fixture.h"

#include "devices/terminal/terminal_tcp_server.h"

#include <QSet>
#include <QTcpSocket>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(TerminalTcpServer, ClosesConnectionsBeyondItsLimitAndEchoesLinesPerConnection)
{
    // With a limit of 2, the third socket is accepted and then closed without any opened signal.
    TerminalTcpServer server(2);
    int open = 0;
    QSet<TerminalConnection> connections;
    QObject::connect(&server, &TerminalTcpServer::opened, [&](TerminalConnection connection) {
        EXPECT_FALSE(connection.IsNone());
        connections.insert(connection);
        ++open;
    });
    QObject::connect(&server, &TerminalTcpServer::closed, [&](TerminalConnection) { --open; });
    QObject::connect(&server, &TerminalTcpServer::lineReceived,
                     [&](TerminalConnection connection, const QString &, const QByteArray &line) {
                         server.Write(connection, "re:" + line + '\n');
                     });
    // The TCP port sits one above the value from freeServicePorts, the same offset that TcpPort
    // shows in the device tests.
    const quint16 port = freeServicePorts() + 1;
    server.Listen(port);

    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int n = 0; n < 3; ++n) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // The expected open count runs 1, 2, 2, because the third socket is never opened. Waiting
        // for the socket to leave ConnectingState also makes sure the server has dealt with it
        // before the next one connects.
        ASSERT_TRUE(waitUntil([&] { return open == std::min(n + 1, 2) && sockets.back()->state() != QAbstractSocket::ConnectingState; }));
    }
    // The server closes the connection that exceeds the limit.
    EXPECT_TRUE(waitUntil([&] { return sockets[2]->state() == QAbstractSocket::UnconnectedState; }));

    for (int n = 0; n < 2; ++n)
        sockets[size_t(n)]->write("line " + QByteArray::number(n) + "\r\n");
    for (int n = 0; n < 2; ++n) {
        QTcpSocket &socket = *sockets[size_t(n)];
        ASSERT_TRUE(waitUntil([&] { return socket.canReadLine(); }));
        EXPECT_EQ(socket.readLine(), "re:line " + QByteArray::number(n) + '\n');
    }
    // The set removes duplicates, so a size of 2 shows that the two connections had distinct
    // values.
    EXPECT_EQ(connections.size(), 2);
    sockets[0]->disconnectFromHost();
    // Only the closed signal lowers the count, so this shows that a client-side disconnect is
    // reported.
    EXPECT_TRUE(waitUntil([&] { return open == 1; }));
}

TEST(TerminalTcpServer, ListeningAgainGivesNoConnectionTheNumberOfAnEarlierOne)
{
    TerminalTcpServer server;
    QList<TerminalConnection> opened;
    QObject::connect(&server, &TerminalTcpServer::opened,
                     [&](TerminalConnection connection) { opened << connection; });
    const quint16 port = freeServicePorts() + 1;
    for (int round = 0; round < 2; ++round) {
        server.Listen(port);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(waitUntil([&] { return opened.size() == round + 1; }));
        server.Stop();
    }
    // Both rounds use the same port with Listen and Stop in between, yet the two opened values
    // must differ.
    EXPECT_NE(opened[0], opened[1]);
}

// Peers that hold a place without taking part lose it: one silent for the idle time-out,
// and one that lets the replies pile up unread.
TEST(TerminalTcpServer, ClosesIdlePeersAndPeersThatDoNotRead)
{
    // There are two passes: a 300 ms time-out with a peer that sends nothing, then the default
    // time-out with the server writing to a peer that reads nothing.
    for (const int idleMs : {300, TerminalTcpServer::kIdleTimeoutMs}) {
        const bool unreadReplies = idleMs != 300;
        SCOPED_TRACE(unreadReplies ? "a peer that does not read" : "an idle peer");
        TerminalTcpServer server(TerminalTcpServer::kMaxConnections, idleMs);
        TerminalConnection opened;
        bool closed = false;
        QObject::connect(&server, &TerminalTcpServer::opened, [&](TerminalConnection connection) { opened = connection; });
        QObject::connect(&server, &TerminalTcpServer::closed, [&](TerminalConnection) { closed = true; });
        const quint16 port = freeServicePorts() + 1;
        server.Listen(port);

        QTcpSocket peer;
        // With a one-byte read buffer the peer stops draining the socket, so the server's writes
        // back up.
        peer.setReadBufferSize(1); // reads nothing more once a byte waits
        peer.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(waitUntil([&] { return !opened.IsNone(); }));
        const QByteArray line(64 * 1024, 'x');
        // Up to 1024 writes of 64 KiB each, stopping as soon as the server reports the close.
        for (int n = 0; unreadReplies && n < 1024 && !closed; ++n) {
            server.Write(opened, line);
            // A predicate that is never true with a 1 ms limit just runs the event loop briefly,
            // so the writes can go out.
            waitUntil([] { return false; }, 1);
        }
        EXPECT_TRUE(waitUntil([&] { return closed; }));
        // The one that does not read does not notice either.
        if (!unreadReplies) {
            // Only the idle peer is checked for its disconnect, because the peer that stopped
            // reading does not process it.
            EXPECT_TRUE(waitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
        }
    }
}

} // namespace
