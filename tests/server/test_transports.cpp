/*
 * Tests the server's transports, reached through port(name): plain frames over TCP, HTTP, and the
 * TLS form of each. The HTTP tests check that a session follows the token received at logon rather
 * than a connection. They also check that each malformed or oversize request gets a specific
 * status and a closed connection, and that a peer which stalls or leaves is dropped together with
 * its session's open work. Other tests start a server that requires TLS, and check which stream
 * format an answer uses.
 */
#include "server/server_test.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

class Transports : public ServerTest
{
};

// Before logon there is no token and no session. The logon answer sets a 32-character token. A
// helper frame session commits an item, the HTTP session updates it, and a second HTTP connection
// with the same token sees that open transaction and commits it. After logoff the token no longer
// finds a session, and neither does one that was made up.
TEST_F(Transports, HttpSessionsFollowTheirTokenAcrossConnections)
{
    HttpTestClient first(port(u"http"_s));
    ASSERT_TRUE(first.connectError().isEmpty()) << first.connectError().toStdString();
    EXPECT_EQ(describe(first.execute(u"test.item"_s)), u"error: Session disconnected"_s)
        << "only the logon exchange starts a session";
    EXPECT_TRUE(first.token.isEmpty());
    ASSERT_TRUE(describe(first.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_EQ(first.token.size(), 32);

    std::unique_ptr<FrameTestClient> helper = loggedOn();
    const QString name = unique(u"over-http"_s);
    const std::optional<WireResponse> added = helper->execute(
        u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(name)), scalar(u"qty"_s, WireValue::integer(0))});
    ASSERT_TRUE(isResult(added));
    ASSERT_EQ(describe(helper->sessionCommand(u"[SESSION_COMMIT]"_s)), u"OK"_s);
    const WireBind id = scalar(u"id"_s, added->outputs.value(0).values.value(0));

    EXPECT_TRUE(isResult(first.execute(u"test.set_qty"_s, {id, scalar(u"qty"_s, WireValue::integer(4))})));
    HttpTestClient second(port(u"http"_s));
    second.token = first.token;
    // second never logged on, so its own audsid() is empty and the commands name first's AUDSID by
    // hand.
    EXPECT_EQ(describe(second.command(u"[SESSION_IS_INTRANS][AUDSID=%1]"_s.arg(first.audsid()))), u"1"_s)
        << "a new connection with the token continues the session and its transaction";
    EXPECT_EQ(describe(second.command(u"[SESSION_COMMIT][AUDSID=%1]"_s.arg(first.audsid()))), u"OK"_s);
    EXPECT_EQ(valueOf(u"select qty from items where name = '%1'"_s.arg(name)), u"4"_s);

    EXPECT_EQ(describe(first.sessionCommand(u"[SESSION_LOGOFF]"_s)), u"OK"_s);
    EXPECT_EQ(describe(first.sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"error: State lost."_s);
    HttpTestClient stranger(port(u"http"_s));
    stranger.token = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(describe(stranger.command(u"[SESSION_KEEPTRACE][GUID=x]"_s)), u"error: State lost."_s);
}

// Each malformed request gets its own HTTP status, and the connection is closed after it. frame is
// an encoded empty request; it gives the length for the 100-continue request, and twice over it
// forms a body that is refused although each frame alone is valid.
TEST_F(Transports, HttpRequestsOutsideTheProtocolAreRefused)
{
    const QByteArray frame = WireFrame::encode(WireCodec::encode(WireRequest{}), WireFrame::Format::Binary);
    const QByteArray length = QByteArray::number(frame.size());
    struct Case
    {
        const char *what;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        {"GET", "GET /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"another path", "POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 404},
        {"no length", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"chunked", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"over the frame limit", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"two lengths", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"negative length", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        {"headers over 32 KiB",
         "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nX-Padding: " + QByteArray(33 * 1024, 'p')
             + "\r\n\r\n",
         431},
        {"over 4 KiB for a session that has not logged on",
         "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nX-Lectern-Session: 0123456789abcdef0123456789abcdef\r\n"
         "Content-Length: 5000\r\n\r\n",
         413},
        {"not a frame", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"two frames", "POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: "
                           + QByteArray::number(2 * frame.size()) + "\r\n\r\n" + frame + frame,
         400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestClient client(port(u"http"_s));
        EXPECT_EQ(client.send(c.request).status, c.status);
        EXPECT_TRUE(client.waitForClose());
    }
    // A well-formed request carrying Expect: 100-continue, a query string and a valid length gets
    // the interim 100 before any body is sent.
    HttpTestClient kept(port(u"http"_s));
    EXPECT_EQ(kept.send("POST /scripts/jzisaproxy.dll?x=1 HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
                        + length + "\r\n\r\n")
                  .status,
              100);
}

// The request announces 50 body bytes but sends only 9; the test expects status 0 and then the
// closed connection.
TEST_F(Transports, AnHttpPeerThatNeverFinishesItsRequestIsDropped)
{
    HttpTestClient slow(port(u"http"_s));
    EXPECT_EQ(slow.send("POST /scripts/jzisaproxy.dll HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\nonly part").status,
              0);
    EXPECT_TRUE(slow.waitForClose());
}

// Logs on over HTTP with an uncommitted insert. It then sends a 1-second sleep on a raw socket
// carrying the session token and closes that socket before the answer comes. The session must end
// once its answer cannot be delivered, so a later connection with the token ends up with State
// lost and the insert is gone.
TEST_F(Transports, AnHttpPeerThatLeavesDuringItsRequestLosesTheSessionsOpenWork)
{
    HttpTestClient client(port(u"http"_s));
    ASSERT_TRUE(describe(client.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    const QString name = unique(u"left-open"_s);
    ASSERT_TRUE(isResult(client.execute(
        u"test.add_item"_s, {scalar(u"name"_s, WireValue::string(name)), scalar(u"qty"_s, WireValue::integer(0))})));

    const QByteArray sleep = WireFrame::encode(WireCodec::encode(WireRequest{.kind = WireRequest::Kind::Execute,
                                                                             .text = u"test.sleep"_s,
                                                                             .binds = {scalar(u"seconds"_s, WireValue::number(1))}}),
                                               WireFrame::Format::Binary);
    {
        // Destroyed at the end of this block, which closes the connection while the sleep is still
        // running.
        QTcpSocket leaving;
        leaving.connectToHost(QHostAddress::LocalHost, port(u"http"_s));
        ASSERT_TRUE(leaving.waitForConnected(TestSession::kTimeoutMs));
        leaving.write("POST " + HttpTestClient::kPath + " HTTP/1.1\r\nHost: x\r\nX-Lectern-Session: " + client.token
                      + "\r\nContent-Length: " + QByteArray::number(sleep.size()) + "\r\n\r\n" + sleep);
        ASSERT_TRUE(leaving.waitForBytesWritten(TestSession::kTimeoutMs));
        QThread::msleep(200); // the request reaches its session
    }
    HttpTestClient after(port(u"http"_s));
    after.token = client.token;
    const QDeadlineTimer deadline(TestSession::kTimeoutMs);
    QString answer;
    // Polls every 100 ms because the session ends only after the sleep finishes and its answer
    // finds the peer gone.
    while ((answer = describe(after.command(u"[SESSION_IS_INTRANS]"_s))) != u"error: State lost."_s && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_EQ(answer, u"error: State lost."_s) << "the session ends once its answer finds the peer gone";
    EXPECT_EQ(valueOf(u"select count(*) from items where name = '%1'"_s.arg(name)), u"0"_s);
}

// The frame and HTTP clients both work on their TLS ports with the test certificate as authority.
// A plain client on the TLS port gets no answer, only a closed connection.
TEST_F(Transports, TlsCarriesBothTransports)
{
    FrameTestClient tls(port(u"tls"_s), &m_env.certificate());
    ASSERT_TRUE(tls.connectError().isEmpty()) << tls.connectError().toStdString();
    EXPECT_TRUE(describe(tls.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_TRUE(isResult(tls.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(3))})));

    HttpTestClient https(port(u"https"_s), &m_env.certificate());
    ASSERT_TRUE(https.connectError().isEmpty()) << https.connectError().toStdString();
    EXPECT_TRUE(describe(https.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_TRUE(isResult(https.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(3))})));

    FrameTestClient plainOnTls(port(u"tls"_s));
    EXPECT_EQ(describe(plainOnTls.command(u"[SESSION_CLIETLOGIN_KEY]"_s)), u"closed"_s);
}

// A second server started with requireTls reports port 0 for both plain transports, while both TLS
// transports still accept logons.
TEST_F(Transports, RequiringTlsClosesThePlainPorts)
{
    MiddlewareProcess::Options options = m_env.options();
    options.requireTls = true;
    MiddlewareProcess tlsOnly(options);
    ASSERT_TRUE(tlsOnly.error().isEmpty()) << tlsOnly.error().toStdString();
    EXPECT_EQ(tlsOnly.port(u"tcp"_s), 0) << "no plain TCP port";
    EXPECT_EQ(tlsOnly.port(u"http"_s), 0) << "no plain HTTP port";
    FrameTestClient tls(tlsOnly.port(u"tls"_s), &m_env.certificate());
    EXPECT_TRUE(describe(tls.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    HttpTestClient https(tlsOnly.port(u"https"_s), &m_env.certificate());
    EXPECT_TRUE(describe(https.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
}

// For each request format, the small logon answer comes back Binary, while a 500-row result comes
// back in the format the client sent.
TEST_F(Transports, AnswersUseTheStreamFormatOfTheRequestUnlessSmall)
{
    for (const WireFrame::Format format : {WireFrame::Format::Binary, WireFrame::Format::Zipped}) {
        SCOPED_TRACE(int(format));
        FrameTestClient client(port(u"tcp"_s), nullptr, format);
        EXPECT_TRUE(describe(client.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
        EXPECT_EQ(client.lastAnswerFormat(), WireFrame::Format::Binary);
        const std::optional<WireResponse> rows =
            client.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(500))}, 500);
        ASSERT_TRUE(isResult(rows));
        EXPECT_EQ(rows->rows.size(), 500);
        EXPECT_EQ(client.lastAnswerFormat(), format);
    }
}
