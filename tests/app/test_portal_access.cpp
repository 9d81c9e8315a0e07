// Whether the school's web portal answers: its ping page on a loopback server of the test's own.
#include "app/portal_access.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers every request with the given status line, or with bytes that are no HTTP.
class PingServer
{
public:
    // Listens on loopback on a port the system picks. Each chunk a connection delivers is recorded
    // as one request and answered with the fixed reply, and then the connection is closed. The
    // socket deletes itself once it has disconnected.
    explicit PingServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests.append(socket->readAll());
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Gives no scheme, so the tests also exercise the portal's handling of bare host:port
    // addresses.
    QString address() const { return u"127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QByteArray m_answer;
    QTcpServer m_server;
    QList<QByteArray> m_requests;
};

QByteArray statusAnswer(int status)
{
    // The reason phrase "X" is arbitrary; the empty body and Connection: close let the client
    // finish as soon as the headers arrive.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

TEST(PortalAccessTest, StatusesBelow400OrAbove450CountAsReachable)
{
    // 404 and 450 are unreachable while 302 and 500 count as reachable, so the band from 400 up to
    // and including 450 is the one rejected.
    const std::pair<int, bool> cases[] = {{200, true}, {302, true}, {404, false}, {450, false}, {500, true}};
    for (const auto &[status, reachable] : cases) {
        PingServer server(statusAnswer(status));
        EXPECT_EQ(PortalAccess::WebServerReachable(server.address()), reachable) << status;
        // An answered ping is sent exactly once, with no retry.
        ASSERT_EQ(server.requests().size(), 1) << status;
        EXPECT_TRUE(server.requests().first().startsWith("GET /q8c_ping.jsp HTTP/1.1\r\n"));
        EXPECT_TRUE(server.requests().first().contains("User-Agent: Mozilla/4.0\r\n"));
    }
}

TEST(PortalAccessTest, NoAnswerOrNoHttpIsUnreachable)
{
    PingServer garbage("not http at all\r\n\r\n");
    EXPECT_FALSE(PortalAccess::WebServerReachable(garbage.address()));
    // A reply that is no HTTP may be retried, but never more than kAttempts times.
    EXPECT_LE(garbage.requests().size(), PortalAccess::kAttempts);

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // The port is taken and then freed, so the connection below is refused; this address carries a
    // scheme and a trailing slash.
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_FALSE(PortalAccess::WebServerReachable(u"http://127.0.0.1:%1/"_s.arg(port)));
}

TEST(PortalAccessTest, AddressesGetTheSchemeAndThePortalPaths)
{
    // A missing scheme becomes http and a trailing slash is dropped before the path is joined,
    // while https and a base path are kept.
    EXPECT_EQ(PortalAccess::portalUrl(u"portal.school/"_s, PortalAccess::kPingPath),
              QUrl(u"http://portal.school/q8c_ping.jsp"_s));
    EXPECT_EQ(PortalAccess::portalUrl(u"https://portal.school/base"_s, PortalAccess::kBackgroundSignInPath),
              QUrl(u"https://portal.school/base/login.nx?isRelogin=1&doQ8CBGLogin=1&signonForwardUrl=about:blank"_s));
    // The tk parameter is the given time in year-month-day hours:minutes:seconds form.
    EXPECT_EQ(PortalAccess::signOutUrl(u"portal.school"_s, QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9))),
              QUrl(u"http://portal.school/logout.nx?q8cexiting=1&tk=2026-12-14 08:05:09"_s));
}
