/*
 * Checks the server's limits on memory, connections without a logon, logon time, sessions per
 * account, logon rate and allocation failure. Each test runs against a server of its own, started
 * from the shared options with one change. Request payloads are built by hand with PayloadWriter,
 * so that small frames can describe huge allocations. The server's peak resident memory is read
 * from /proc to show that such frames are refused before the memory is taken, and bystander
 * sessions show that a refusal affects only the offending session.
 */
#include "server/server_test.h"
#include "wire/wire_frame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// What one request may make a session allocate: the unpacked frame and its stored bytes
// (64 MiB each), the decoded values (32 MiB) and the bind texts (128 MiB).
constexpr qint64 kRequestBudgetBytes = 288LL * 1024 * 1024;

// Request payloads written byte by byte, so that the test never holds what they describe.
class PayloadWriter
{
public:
    void u8(quint8 value) { m_bytes.append(char(value)); }
    void i32(qint32 value) { append(value); }
    void i64(qint64 value) { append(value); }
    // A text field is a 32-bit byte count followed by the UTF-8 bytes; for example, "ab" becomes
    // 02 00 00 00 61 62.
    void text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        i32(qint32(utf8.size()));
        m_bytes += utf8;
    }
    // Writes an Execute request: the kind byte, the statement key, a zero int32 and the number of
    // binds. The caller writes each bind after it.
    void execute(const QString &key, int binds)
    {
        u8(quint8(WireRequest::Kind::Execute));
        text(key);
        i32(0);
        i32(binds);
    }
    // Writes the header of an input array bind; the caller then writes its count elements.
    void arrayBind(const QString &name, WireType type, int count)
    {
        text(name);
        u8(quint8(type));
        u8(quint8(WireBind::Direction::In));
        u8(1);
        i32(count);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    // Writes the value's bytes little-endian whatever the host byte order; for example, i32(5)
    // appends 05 00 00 00.
    template <typename T>
    void append(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        m_bytes.append(raw, sizeof(T));
    }

    QByteArray m_bytes;
};

// Bytes written after each element's type: one for a null value, and one for a large-object
// handle, which is followed by a 64-bit handle and a 64-bit size.
constexpr quint8 kNullValue = 0x01;
constexpr quint8 kLobHandleValue = 0x02;

// Null strings up to the frame limit: 32 million array elements, a few gigabytes decoded,
// packed into a frame of well under 300 KB.
QByteArray nullElementsFrame()
{
    // Writes 320 binds, each with WireCodec::kMaxArrayElements elements of two bytes. The
    // repetition compresses well, which is what lets the Zipped format keep the frame small.
    constexpr int kBinds = 320;
    PayloadWriter payload;
    payload.execute(u"test.echo_arrays"_s, kBinds);
    for (int bind = 0; bind < kBinds; ++bind) {
        payload.arrayBind(u"sa"_s + QString::number(bind), WireType::String, WireCodec::kMaxArrayElements);
        for (int i = 0; i < WireCodec::kMaxArrayElements; ++i) {
            payload.u8(quint8(WireType::String));
            payload.u8(kNullValue);
        }
    }
    return WireFrame::encode(payload.bytes(), WireFrame::Format::Zipped);
}

// One large object named by every element of an array: a 300 KB frame whose bind text
// would take the object's size times 16,000.
QByteArray repeatedLobFrame(qint64 handle, qint64 size)
{
    // Each element is 18 bytes (type, marker, handle, size), so 16,000 elements come to 288,000
    // bytes before framing. With a 1 MiB object the bind text would be about 16,000 MiB.
    constexpr int kElements = 16'000;
    PayloadWriter payload;
    payload.execute(u"test.echo_arrays"_s, 6);
    // The five other arrays of test.echo_arrays are sent empty, so every bind the statement names
    // is present.
    for (const auto &[name, type] : {std::pair {u"ia"_s, WireType::Integer}, std::pair {u"fa"_s, WireType::Float},
                                     std::pair {u"sa"_s, WireType::String}, std::pair {u"da"_s, WireType::Date},
                                     std::pair {u"ca"_s, WireType::Clob}})
        payload.arrayBind(name, type, 0);
    payload.arrayBind(u"ba"_s, WireType::Blob, kElements);
    for (int i = 0; i < kElements; ++i) {
        payload.u8(quint8(WireType::Blob));
        payload.u8(kLobHandleValue);
        payload.i64(handle);
        payload.i64(size);
    }
    return WireFrame::encode(payload.bytes(), WireFrame::Format::Binary);
}

// The most memory the process has held resident so far.
qint64 peakResidentBytes(qint64 pid)
{
    // Reads VmHWM from /proc/<pid>/status, which exists on Linux; it is the peak resident set in
    // kB. For example, "VmHWM:   81234 kB" gives 81234 × 1024 bytes. Returns -1 when the file or
    // the line is missing.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

class Limits : public ServerTest
{
protected:
    // Copies the shared server's options, lets the test change them, and starts a separate server,
    // so no limit reaches the shared one. It uses EXPECT because it returns a value; the caller
    // then asserts.
    std::unique_ptr<MiddlewareProcess> startServer(const std::function<void(MiddlewareProcess::Options &)> &adjust)
    {
        MiddlewareProcess::Options options = m_env.options();
        adjust(options);
        auto server = std::make_unique<MiddlewareProcess>(options);
        EXPECT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        return server;
    }

    // Prints this server's log on failure, since the fixture's TearDown prints only the shared
    // server's log.
    void printLogOnFailure(MiddlewareProcess &server)
    {
        if (HasFailure())
            std::cerr << "---- its own lectern-server's log ----\n" << server.log().toStdString() << "----\n";
    }
};

TEST_F(Limits, FramesThatWouldExpandBeyondTheBudgetAreRefusedUnread)
{
    std::unique_ptr<MiddlewareProcess> server = startServer([](MiddlewareProcess::Options &) {});
    ASSERT_TRUE(server->error().isEmpty());
    const quint16 tcp = server->port(u"tcp"_s);
    const QByteArray nulls = nullElementsFrame();
    // The frame must stay under 300 KB for the test to show that a small frame is refused.
    ASSERT_LT(nulls.size(), 300 * 1024);
    FrameTestClient bystander(tcp);
    ASSERT_TRUE(describe(bystander.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    // How much the server's peak resident memory grows while one step runs.
    const auto growthOf = [&](const char *what, const std::function<void()> &step) {
        const qint64 before = peakResidentBytes(server->processId());
        step();
        const qint64 growth = peakResidentBytes(server->processId()) - before;
        std::cout << what << ": peak resident memory grew by " << growth / (1024 * 1024) << " MiB\n";
        EXPECT_LT(growth, kRequestBudgetBytes) << what;
    };

    // Before a logon the same frame is refused as too large, and the connection closed.
    growthOf("before the logon", [&] {
        FrameTestClient client(tcp);
        EXPECT_EQ(describe(client.sendBytes(nulls)), u"error: Malformed request: Frame is too large"_s);
        EXPECT_TRUE(client.waitForClose());
    });
    FrameTestClient client(tcp);
    ASSERT_TRUE(describe(client.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    // A 1 MiB large object is created and written, so that its handle and size can be named by
    // every element of the next frame.
    const std::optional<WireResponse> lob = client.lobCreate(WireType::Blob);
    ASSERT_TRUE(lob && lob->kind == WireResponse::Kind::Lob);
    const QByteArray mebibyte(1024 * 1024, 'x');
    ASSERT_EQ(describe(client.lobWrite(lob->handle, mebibyte)), u"ok"_s);
    const QByteArray repeatedLob = repeatedLobFrame(lob->handle, mebibyte.size());
    EXPECT_LT(repeatedLob.size(), 300 * 1024);

    growthOf("a large object named 16,000 times", [&] {
        // Expanding the object 16,000 times would exceed the budget, so the server answers with an
        // out-of-memory error but keeps the session.
        EXPECT_TRUE(describe(client.sendBytes(repeatedLob)).startsWith(u"error: ORA-04030: out of process memory"_s));
        EXPECT_TRUE(isResult(client.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})))
            << "the session goes on";
    });
    // After the logon, the null frame passes the size check but is refused on its memory estimate,
    // and that ends the connection.
    growthOf("32 million null elements after the logon", [&] {
        EXPECT_EQ(describe(client.sendBytes(nulls)),
                  u"error: Malformed request: the request takes more memory than allowed"_s);
        EXPECT_TRUE(client.waitForClose());
    });
    // The bystander, logged on at the start, still works after all three steps.
    EXPECT_TRUE(isResult(bystander.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})));
    printLogOnFailure(*server);
}

TEST_F(Limits, ConnectionsThatNeverLogOnDoNotKeepATeacherOut)
{
    // Opens 600 connections that never log on, with a 3 s logon deadline; the teacher's logon must
    // still succeed among them.
    constexpr int kIdleConnections = 600;
    std::unique_ptr<MiddlewareProcess> server =
        startServer([](MiddlewareProcess::Options &options) { options.logonTimeoutSeconds = 3; });
    ASSERT_TRUE(server->error().isEmpty());
    const quint16 tcp = server->port(u"tcp"_s);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < kIdleConnections; ++i) {
        QString error;
        // A null socket means the connection could not be made, and error then holds the reason.
        idle.push_back(connectTo(tcp, nullptr, &error));
        ASSERT_TRUE(idle.back()) << error.toStdString();
    }
    FrameTestClient teacher(tcp);
    EXPECT_TRUE(describe(teacher.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    EXPECT_TRUE(isResult(teacher.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})));
    // The first and the last idle connection must both be closed once their 3 s have passed.
    EXPECT_TRUE(waitUntilClosed(idle.front().get())) << "a connection without a logon is closed at its deadline";
    EXPECT_TRUE(waitUntilClosed(idle.back().get()));
    printLogOnFailure(*server);
}

TEST_F(Limits, TheLogonDeadlineHoldsWhateverTheClientSends)
{
    std::unique_ptr<MiddlewareProcess> server =
        startServer([](MiddlewareProcess::Options &options) { options.logonTimeoutSeconds = 2; });
    ASSERT_TRUE(server->error().isEmpty());
    FrameTestClient client(server->port(u"tcp"_s));
    QElapsedTimer elapsed;
    elapsed.start();
    // Asks for the logon key every 200 ms while the answer keeps its 32-character length. The loop
    // ends when the server closes the connection or after 10 s.
    while (elapsed.elapsed() < 10'000 && describe(client.command(u"[SESSION_CLIETLOGIN_KEY]"_s)).size() == 32)
        QThread::msleep(200);
    EXPECT_TRUE(client.waitForClose());
    // With a 2 s deadline, the close must come well before 10 s even though the client keeps
    // sending.
    EXPECT_LT(elapsed.elapsed(), 10'000);
    printLogOnFailure(*server);
}

TEST_F(Limits, SessionsPerAccountAndLogonsPerAddressAreLimited)
{
    std::unique_ptr<MiddlewareProcess> server = startServer([](MiddlewareProcess::Options &options) {
        // Allows one session per account and three logon attempts per minute from one address.
        options.sessionsPerAccount = 1;
        options.logonsPerMinute = 3;
    });
    ASSERT_TRUE(server->error().isEmpty());
    const quint16 tcp = server->port(u"tcp"_s);
    FrameTestClient first(tcp);
    EXPECT_TRUE(describe(first.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    FrameTestClient second(tcp);
    EXPECT_EQ(describe(second.logOn(TestServer::kUser, TestServer::kPassword)),
              u"error: ORA-00018: maximum number of sessions exceeded"_s);
    FrameTestClient third(tcp);
    // A wrong password gets its own error before the rate limit is reached.
    EXPECT_EQ(describe(third.logOn(TestServer::kUser, u"guess"_s)),
              u"error: ORA-01017: invalid username/password; logon denied"_s);
    FrameTestClient fourth(tcp);
    // The three attempts before it, the accepted, the refused and the failed one alike, use up the
    // three per minute. So even a correct password is now refused, and the connection is closed.
    EXPECT_EQ(describe(fourth.logOn(TestServer::kUser, TestServer::kPassword)),
              u"error: ORA-28000: too many logons from this address, try again in a minute"_s);
    EXPECT_TRUE(fourth.waitForClose());
    // The first session is unaffected by the refusals.
    EXPECT_TRUE(isResult(first.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})));
    printLogOnFailure(*server);
}

TEST_F(Limits, AnAllocationFailureEndsOnlyItsSession)
{
    std::unique_ptr<MiddlewareProcess> server =
        startServer([](MiddlewareProcess::Options &options) { options.allocationFailureStatement = u"test.series"_s; });
    ASSERT_TRUE(server->error().isEmpty());
    const quint16 tcp = server->port(u"tcp"_s);
    FrameTestClient bystander(tcp);
    FrameTestClient victim(tcp);
    ASSERT_TRUE(describe(bystander.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    ASSERT_TRUE(describe(victim.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));

    // The victim's session ends with a fatal-error answer, then its connection closes and the log
    // records the cause.
    EXPECT_EQ(describe(victim.execute(u"test.series"_s, {scalar(u"count"_s, WireValue::integer(2))})),
              u"error: ORA-00603: ORACLE server session terminated by fatal error"_s);
    EXPECT_TRUE(victim.waitForClose());
    EXPECT_TRUE(server->log().contains(u"session failed: out of memory"_s));
    // The bystander runs test.item, a different statement from the failing one. Id 0 need not
    // exist; only a result is expected.
    EXPECT_TRUE(isResult(bystander.execute(u"test.item"_s, {scalar(u"id"_s, WireValue::integer(0))})));
    FrameTestClient later(tcp);
    // A new logon works afterwards, so the failure did not stop the server from taking sessions.
    EXPECT_TRUE(describe(later.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s));
    printLogOnFailure(*server);
}
