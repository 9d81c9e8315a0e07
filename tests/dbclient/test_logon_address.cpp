#include "core/gbk.h"
#include "dbclient/http_name_server_fetcher.h"
#include "dbclient/logon_address.h"
#include "list_server.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Transport = LogonAddress::Transport;

LogonAddress address(Transport transport, const QString &host, quint16 port, int range = 0,
                     const QString &path = LogonAddress::kDefaultHttpPath, std::optional<LogonProxy> proxy = {})
{
    LogonAddress expected;
    expected.transport = transport;
    expected.host = host;
    expected.port = port;
    expected.portRange = range;
    expected.httpPath = path;
    expected.proxy = proxy;
    return expected;
}

class UnusedFetcher final : public NameServerFetcher
{
public:
    QByteArray fetch(const QUrl &) override
    {
        ADD_FAILURE() << "an address without a name server was fetched";
        return {};
    }
};

} // namespace

TEST(LogonAddress, ParsesTheAddressGrammar)
{
    struct Case
    {
        QString text;
        LogonAddress expected;
    };
    LogonAddress tls = address(Transport::Tcp, u"db.school"_s, 8662);
    tls.tls = true;
    const Case cases[] = {
        {u"http://web.school/scripts/other.dll"_s, address(Transport::Http, u"web.school"_s, 80, 0, u"/scripts/other.dll"_s)},
        {u"db.school:9000+3"_s, address(Transport::Tcp, u"db.school"_s, 9000, 3)},
        {u"https://secure.school"_s, address(Transport::Https, u"secure.school"_s, 443)},
        {u"HTTPS://secure.school:8443/x"_s, address(Transport::Https, u"secure.school"_s, 8443, 0, u"/x"_s)},
        {u"isapi@web.school:8080"_s, address(Transport::Http, u"web.school"_s, 8080)},
        {u"db.school"_s, address(Transport::Tcp, u"db.school"_s, 8661)},
        {u"  db.school:8700::the old server  "_s, address(Transport::Tcp, u"db.school"_s, 8700)},
        {u":8700"_s, address(Transport::Tcp, u"127.0.0.1"_s, 8700)},
        {u""_s, address(Transport::Tcp, u"127.0.0.1"_s, 8661)},
        {u"http:///scripts/a.dll"_s, address(Transport::Http, u"127.0.0.1"_s, 80, 0, u"/scripts/a.dll"_s)},
        {u"db.school:8661?proxy=alice:se:cret@socks.school:1080"_s,
         address(Transport::Tcp, u"db.school"_s, 8661, 0, LogonAddress::kDefaultHttpPath,
                 LogonProxy{u"socks.school"_s, 1080, u"alice"_s, u"se:cret"_s})},
        {u"http://web.school/p?a=1&PROXY=cache.school"_s,
         address(Transport::Http, u"web.school"_s, 80, 0, u"/p?a=1"_s, LogonProxy{u"cache.school"_s, 8000, {}, {}})},
        {u"http://web.school?proxy=bob@cache.school:3128::comment"_s,
         address(Transport::Http, u"web.school"_s, 80, 0, LogonAddress::kDefaultHttpPath,
                 LogonProxy{u"cache.school"_s, 3128, u"bob"_s, {}})},
        {u"tls://db.school:8662"_s, tls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LogonAddress parsed = LogonAddress::parse(c.text);
        EXPECT_EQ(parsed.transport, c.expected.transport);
        EXPECT_EQ(parsed.tls, c.expected.tls);
        EXPECT_EQ(parsed.host, c.expected.host);
        EXPECT_EQ(parsed.port, c.expected.port);
        EXPECT_EQ(parsed.portRange, c.expected.portRange);
        EXPECT_EQ(parsed.httpPath, c.expected.httpPath);
        EXPECT_EQ(parsed.proxy, c.expected.proxy);
    }
}

TEST(LogonAddress, TcpTriesTheRandomPortFirstThenTheOthersInOrder)
{
    struct Case
    {
        QString text;
        int random;
        QList<quint16> order;
    };
    const Case cases[] = {
        {u"db:9000+3"_s, 2, {9002, 9000, 9001, 9003}},
        {u"db:9000+3"_s, 0, {9000, 9001, 9002, 9003}},
        {u"db:9000+3"_s, 3, {9003, 9000, 9001, 9002}},
        {u"db:9000"_s, -1, {9000}},
        {u"http://web:8080+3"_s, -1, {8080}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<int> asked;
        const auto random = [&](int maxInclusive) {
            asked.append(maxInclusive);
            return c.random;
        };
        EXPECT_EQ(LogonAddress::parse(c.text).portOrder(random), c.order);
        EXPECT_EQ(asked, c.random < 0 ? QList<int>{} : QList<int>{3});
    }
}

TEST(LogonAddress, NameServerListWithoutSectionIsTheAddress)
{
    ListServer server("  db.school:9000+1 \r\n");
    HttpNameServerFetcher fetcher;
    EXPECT_EQ(LogonAddress::resolveNameServer(u" [NameServer]"_s + server.url(u"/list.txt"_s), fetcher),
              u"db.school:9000+1"_s);
    EXPECT_EQ(server.requestLines, QList<QByteArray>{"GET /list.txt HTTP/1.1"});
}

TEST(LogonAddress, NameServerSectionNamesTheLineAfterIt)
{
    ListServer server(Gbk::encode(u"[other]\r\nADDR=wrong:1\r\n[主站]\r\nname=main\r\n[Main]\r\n  addr= db.main:8661 \r\n"_s));
    HttpNameServerFetcher fetcher;
    EXPECT_EQ(LogonAddress::resolveNameServer(u"[nameserver][section=main]"_s + server.url(u"/l"_s), fetcher),
              u"db.main:8661"_s);
    EXPECT_EQ(errorText([&] {
                  LogonAddress::resolveNameServer(u"[nameserver][section=主站]"_s + server.url(u"/l"_s), fetcher);
              }),
              u"对不起，未服务列表“%1”中找到指定的服务器地址: [主站]"_s.arg(server.url(u"/l"_s)));
    EXPECT_EQ(errorText([&] {
                  LogonAddress::resolveNameServer(u"[nameserver][section=backup]"_s + server.url(u"/l"_s), fetcher);
              }),
              u"对不起，未服务列表“%1”中找到指定的服务器地址: [backup]"_s.arg(server.url(u"/l"_s)));
}

TEST(LogonAddress, OtherAddressesAreNotResolved)
{
    UnusedFetcher fetcher;
    EXPECT_EQ(LogonAddress::resolveNameServer(u"http://web/x"_s, fetcher), u"http://web/x"_s);
}
