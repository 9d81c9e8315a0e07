// Which proxy the browser's settings give for a protocol and an address, and the address
// the database session logs on with.
#include "dbclient/http_name_server_fetcher.h"
#include "dbclient/proxy_selection.h"
#include "list_server.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAllProtocols = u"http=10.0.0.1:8080 https=10.0.0.1:8443 socks=10.0.0.2:1080"_s;
const QString kOneForAll = u"10.0.0.1:8080"_s;

} // namespace

TEST(ProxySelection, BrowserProxyForAProtocolAndAnAddress)
{
    struct Case
    {
        QString proxies;
        QString bypass;
        QString protocol;
        QString address;
        QString expected;
    };
    const Case cases[] = {
        {kAllProtocols, {}, u"http"_s, {}, u"10.0.0.1:8080"_s},
        {kAllProtocols, {}, {}, {}, u"10.0.0.1:8080"_s},
        {kAllProtocols, {}, u"https"_s, {}, u"10.0.0.1:8443"_s},
        {kAllProtocols, {}, u"socks"_s, {}, u"10.0.0.2:1080"_s},
        // A list of protocol entries has no proxy for a protocol it does not name.
        {kAllProtocols, {}, u"ftp"_s, {}, {}},
        {kOneForAll, {}, u"socks"_s, {}, kOneForAll},
        {{}, u"db.school"_s, u"http"_s, u"db.school:8661"_s, {}},
        {kOneForAll, u"localhost;DB.School;*.lan"_s, u"http"_s, u"db.school:8661"_s, {}},
        {kOneForAll, u"localhost;DB.School;*.lan"_s, u"http"_s, u"https://db.school/entry"_s, {}},
        {kOneForAll, u"localhost;DB.School;*.lan"_s, u"http"_s, u"isapi@db.school/entry"_s, {}},
        {kOneForAll, u"localhost;DB.School"_s, u"http"_s, u"other.school:8661"_s, kOneForAll},
        // Wildcards are not interpreted.
        {kOneForAll, u"*.lan"_s, u"http"_s, u"db.lan"_s, kOneForAll},
    };
    HttpNameServerFetcher fetcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringList({c.proxies, c.bypass, c.protocol, c.address}).join(u" | "_s).toStdString());
        const ProxySelection selection({c.proxies, c.bypass}, fetcher);
        EXPECT_EQ(selection.ProxyForAddress(c.address, c.protocol), c.expected);
    }
}

TEST(ProxySelection, MiddlewareAddressTriesSocksThenTheLookupThenTheWebEntry)
{
    ListServer named("  SockProxy=10.0.0.3:1080\r\n");
    ListServer other("Proxy=10.0.0.4:1080");
    const QString noLookup;
    const QString unreachable = u"http://127.0.0.1:1/lookup"_s;
    struct Case
    {
        QString proxies;
        QString lookupUrl;
        QString webAddress;
        QString address;
        QString expected;
        bool usesProxy;
    };
    const Case cases[] = {
        {kAllProtocols, noLookup, {}, u"db.school:8661"_s, u"db.school:8661?proxy=10.0.0.2:1080"_s, true},
        {kOneForAll, noLookup, {}, u"db.school:8661"_s, u"db.school:8661"_s, false},
        {kOneForAll, named.url(u"/lookup"_s), {}, u"db.school:8661"_s, u"db.school:8661?proxy=10.0.0.3:1080"_s, true},
        {kOneForAll, other.url(u"/lookup"_s), {}, u"db.school:8661"_s, u"db.school:8661"_s, false},
        {kOneForAll, unreachable, {}, u"db.school:8661"_s, u"db.school:8661"_s, false},
        {kOneForAll, noLookup, u"http://web.school/entry"_s, u"db.school:8661"_s,
         u"http://web.school/entry?proxy=10.0.0.1:8080"_s, true},
        {kOneForAll, noLookup, u"  "_s, u"db.school:8661"_s, u"db.school:8661"_s, false},
        {kOneForAll, noLookup, u"http://web.school/entry?proxy=10.0.0.9:80"_s, u"db.school:8661"_s,
         u"http://web.school/entry?proxy=10.0.0.9:80"_s, true},
        {kOneForAll, noLookup, u"http://web.school/entry?proxy="_s, u"db.school:8661"_s,
         u"http://web.school/entry?proxy="_s, false},
        {{}, noLookup, u"http://web.school/entry"_s, u"db.school:8661"_s, u"db.school:8661"_s, false},
        // An address that names its proxy already is never changed.
        {kAllProtocols, noLookup, u"http://web.school/entry"_s, u"db.school:8661?proxy=10.0.0.5:1080"_s,
         u"db.school:8661?proxy=10.0.0.5:1080"_s, true},
        {kAllProtocols, noLookup, {}, u"db.school:8661?proxy="_s, u"db.school:8661?proxy="_s, false},
    };
    HttpNameServerFetcher fetcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringList({c.proxies, c.lookupUrl, c.webAddress}).join(u" | "_s).toStdString());
        ProxySelection selection({c.proxies, {}}, fetcher);
        selection.SetProxyLookupUrl(c.lookupUrl);
        const ProxySelection::MiddlewareChoice choice = selection.MiddlewareAddress(c.address, c.webAddress);
        EXPECT_EQ(choice.address, c.expected);
        EXPECT_EQ(choice.usesProxy, c.usesProxy);
    }
    EXPECT_EQ(named.requestLines, QList<QByteArray> {"GET /lookup?p=10.0.0.1:8080 HTTP/1.1"});
}

TEST(ProxySelection, TheEnvironmentsProxyVariablesMakeTheBrowsersList)
{
    struct Case
    {
        QStringList variables;
        QString proxies;
        QString bypass;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{u"http_proxy=http://10.0.0.1:8080/"_s, u"HTTPS_PROXY=10.0.0.1:8443"_s, u"no_proxy=localhost,.school"_s},
         u"http=10.0.0.1:8080 https=10.0.0.1:8443"_s,
         u"localhost,.school"_s},
        {{u"http_proxy=http://10.0.0.1:8080"_s, u"all_proxy=socks5://10.0.0.2:1080"_s},
         u"http=10.0.0.1:8080 socks=10.0.0.2:1080"_s,
         {}},
        {{u"ALL_PROXY=http://10.0.0.1:8080"_s}, u"10.0.0.1:8080"_s, {}},
        {{u"http_proxy=http://teacher:secret@10.0.0.1:8080"_s}, u"http=10.0.0.1:8080"_s, {}},
        {{u"http_proxy=http://[bad"_s}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variables.join(u' ').toStdString());
        QProcessEnvironment environment;
        for (const QString &variable : c.variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        const BrowserProxyConfiguration configuration = BrowserProxyConfiguration::fromEnvironment(environment);
        EXPECT_EQ(configuration.proxies, c.proxies);
        EXPECT_EQ(configuration.bypass, c.bypass);
    }
}
