/*
 * Checks how the server handles requests it cannot serve and sessions beyond its limits. The first
 * test sends six kinds of bad input, each on a new TCP connection. It expects the exact error, the
 * connection closed, and an unrelated logged-on session still working. The second test starts its
 * own server with small session, pending-logon and idle limits, and pushes connections past each
 * limit over TCP and HTTP.
 */
#include "server/server_test.h"
#include "support/wire_frame_header.h"

#include <QDeadlineTimer>
#include <QThread>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a request with only its text set, encoded as a binary frame; the tests use it to send
// bracketed session commands.
QByteArray commandFrame(const QString &text)
{
    WireRequest request;
    request.text = text;
    return WireFrame::encode(WireCodec::encode(request), WireFrame::Format::Binary);
}

} // namespace

class Failures : public ServerTest
{
};

TEST_F(Failures, AnUnreadableRequestClosesOnlyItsConnection)
{
    std::unique_ptr<FrameTestClient> bystander = loggedOn();
    // Changing the last byte of an otherwise valid frame is expected to fail its transfer
    // verification.
    QByteArray damaged = commandFrame(u"[SESSION_CLIETLOGIN_KEY]"_s);
    damaged[damaged.size() - 1] = 'X';
    struct Case
    {
        const char *what;
        bool logOnFirst;
        QByteArray bytes;
        QString answer;
    };
    // The garbage and the unknown command are sent without a logon and the rest after one. The
    // oversized header claims 100u << 20 = 104,857,600 bytes in two of its fields.
    const Case cases[] = {
        {"garbage", false, "GET / HTTP/1.1\r\n\r\n", u"error: Malformed request: Not a Lectern wire frame"_s},
        {"damaged frame", true, damaged, u"error: Malformed request: Transfer verification failed"_s},
        {"oversized frame", true, frameHeader(0, 100u << 20, 100u << 20, 0), u"error: Malformed request: Frame is too large"_s},
        {"unknown request kind", true, WireFrame::encode("\x63", WireFrame::Format::Binary),
         u"error: Malformed request: unknown request"_s},
        {"unreadable command", true, commandFrame(u"[SESSION_COMMIT"_s),
         u"error: Malformed request: unclosed bracket in a session command"_s},
        {"unknown command", false, commandFrame(u"[SESSION_SHUTDOWN]"_s),
         u"error: Malformed request: unknown session command SESSION_SHUTDOWN"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameTestClient client(port(u"tcp"_s));
        if (c.logOnFirst) {
            // An ASSERT here ends the whole test, not just this case, when the logon fails.
            ASSERT_TRUE(describe(client.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
        }
        EXPECT_EQ(describe(client.sendBytes(c.bytes)), c.answer);
        EXPECT_TRUE(client.waitForClose());
        // The bystander runs a statement after each case, showing that the failure closed only the
        // offending connection.
        EXPECT_TRUE(isResult(bystander->execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})));
    }
}

TEST_F(Failures, SessionsAreLimitedAndEndWhenIdle)
{
    MiddlewareProcess::Options options = m_env.options();
    // With two sessions and one pending logon allowed, the third logon and the fourth connection
    // each hit a different limit. The 3 s idle time keeps the wait below short.
    options.maxSessions = 2;
    options.maxPendingLogons = 1;
    options.idleTimeoutSeconds = 3;
    MiddlewareProcess small(options);
    ASSERT_TRUE(small.error().isEmpty()) << small.error().toStdString();
    const quint16 tcp = small.port(u"tcp"_s);

    FrameTestClient first(tcp);
    FrameTestClient second(tcp);
    EXPECT_TRUE(describe(first.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_TRUE(describe(second.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    FrameTestClient third(tcp);
    EXPECT_EQ(describe(third.logOn(TestServer::kUser, TestServer::kPassword)),
              u"error: ORA-00018: maximum number of sessions exceeded"_s)
        << "only max_sessions may be logged on at once";
    FrameTestClient fourth(tcp);
    EXPECT_EQ(describe(fourth.command(u"[SESSION_CLIETLOGIN_KEY]"_s)),
              u"error: ORA-00018: maximum number of sessions exceeded"_s)
        << "beyond the sessions waiting for their logon, connections are refused";
    EXPECT_TRUE(fourth.waitForClose());
    // The session limit applies over the HTTP transport too.
    HttpTestClient overHttp(small.port(u"http"_s));
    EXPECT_EQ(describe(overHttp.command(u"[SESSION_CLIETLOGIN_KEY]"_s)),
              u"error: ORA-00018: maximum number of sessions exceeded"_s);

    // The second session asks something now and then for longer than the idle time.
    constexpr int kPaceMs = 500;
    // 3 s × 1500 gives 4.5 s, 1.5 times the idle limit, with a command every 500 ms, about nine in
    // all. The first session, silent throughout, must be closed by then.
    const QDeadlineTimer busy(options.idleTimeoutSeconds * 1500);
    while (!busy.hasExpired()) {
        ASSERT_EQ(describe(second.command(u"[SESSION_KEEPTRACE][GUID=busy]"_s)), u"OK"_s)
            << "a session that asks keeps going";
        QThread::msleep(kPaceMs);
    }
    EXPECT_TRUE(first.waitForClose()) << "an idle session ends";
    // The second session is also expected to close once it stops asking.
    EXPECT_TRUE(second.waitForClose());
    FrameTestClient later(tcp);
    // A new logon succeeds once both sessions have ended, showing that their slots were freed.
    EXPECT_TRUE(describe(later.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    if (HasFailure())
        std::cerr << small.log().toStdString();
}
