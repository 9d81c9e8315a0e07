#include "dbclient/proxy_selection.h"

#include "core/lectern_error.h"
#include "dbclient/name_server_fetcher.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDefaultProtocol = u"http"_s;
const QString kSchemeSeparator = u"://"_s;

QUrl urlOf(const QString &address)
{
    return QUrl(address.contains(kSchemeSeparator) ? address : u"http://"_s + address, QUrl::TolerantMode);
}

QString variable(const QProcessEnvironment &environment, const QString &name)
{
    const QString lower = environment.value(name).trimmed();
    return lower.isEmpty() ? environment.value(name.toUpper()).trimmed() : lower;
}

// "scheme://user:password@host:port/" as the variables hold it, reduced to "host:port".
QString hostAndPort(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

// The one proxy of the list when it names no protocol; otherwise the entry of the protocol.
std::optional<QString> entryOf(const QString &proxies, const QString &protocol)
{
    if (!proxies.contains(u'='))
        return proxies;
    const QString key = (protocol.isEmpty() ? kDefaultProtocol : protocol) + u'=';
    const qsizetype at = proxies.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    const qsizetype end = proxies.indexOf(u' ', start);
    return proxies.mid(start, end < 0 ? -1 : end - start);
}

bool carriesProxy(const QString &address)
{
    const qsizetype at = address.indexOf(ProxySelection::kProxyKey);
    return at >= 0 && address.size() > at + ProxySelection::kProxyKey.size();
}

} // namespace

BrowserProxyConfiguration BrowserProxyConfiguration::fromEnvironment(const QProcessEnvironment &environment)
{
    QStringList entries;
    for (const QString &protocol : {u"http"_s, u"https"_s, u"ftp"_s}) {
        const QString proxy = hostAndPort(urlOf(variable(environment, protocol + u"_proxy"_s)));
        if (!proxy.isEmpty())
            entries << protocol + u'=' + proxy;
    }
    const QUrl all = urlOf(variable(environment, u"all_proxy"_s));
    const QString allProxy = hostAndPort(all);
    const bool socks = all.scheme().startsWith(u"socks"_s, Qt::CaseInsensitive);
    if (!allProxy.isEmpty() && socks)
        entries << u"socks="_s + allProxy;
    BrowserProxyConfiguration configuration;
    configuration.proxies = entries.isEmpty() && !socks ? allProxy : entries.join(u' ');
    configuration.bypass = variable(environment, u"no_proxy"_s);
    return configuration;
}

ProxySelection::ProxySelection(BrowserProxyConfiguration browser, NameServerFetcher &fetcher)
    : m_browser(std::move(browser)), m_fetcher(fetcher)
{
}

QString ProxySelection::BrowserProxy(const QString &protocol) const
{
    if (m_browser.proxies.isEmpty())
        return {};
    // A list of protocol entries without this protocol has no proxy for it: the whole
    // list is no "host:port".
    return entryOf(m_browser.proxies, protocol).value_or(QString());
}

QString ProxySelection::ProxyForAddress(const QString &address, const QString &protocol) const
{
    const QString proxy = BrowserProxy(protocol);
    if (proxy.isEmpty() || m_browser.bypass.isEmpty() || address.isEmpty())
        return proxy;
    const QString host = urlOf(address).host();
    if (!host.isEmpty() && m_browser.bypass.contains(host, Qt::CaseInsensitive))
        return {};
    return proxy;
}

QString ProxySelection::LookupSocksProxy(const QString &httpProxy) const
{
    const QString lookupUrl = proxyLookupUrl();
    if (lookupUrl.isEmpty())
        return {};
    QString answer;
    try {
        answer = QString::fromUtf8(m_fetcher.fetch(QUrl(lookupUrl + u"?p="_s + httpProxy))).trimmed();
    } catch (const LecternError &) {
        return {};
    }
    return answer.startsWith(kLookupAnswerPrefix) ? answer.sliced(kLookupAnswerPrefix.size()) : QString();
}

ProxySelection::MiddlewareChoice ProxySelection::MiddlewareAddress(const QString &address,
                                                                   const QString &middlewareWebAddress) const
{
    if (address.contains(u"proxy="_s))
        return {address, carriesProxy(address)};
    const QString http = ProxyForAddress(address, u"http"_s);
    const QString socks = ProxyForAddress(address, u"socks"_s);
    if (!socks.isEmpty() && socks != http)
        return {address + kProxyKey + socks, true};
    if (!http.isEmpty()) {
        const QString named = LookupSocksProxy(http);
        if (!named.isEmpty())
            return {address + kProxyKey + named, true};
    }
    if (middlewareWebAddress.trimmed().isEmpty())
        return {address, false};
    if (middlewareWebAddress.contains(kProxyKey))
        return {middlewareWebAddress, carriesProxy(middlewareWebAddress)};
    if (!http.isEmpty())
        return {middlewareWebAddress + kProxyKey + http, true};
    return {address, false};
}

void ProxySelection::SetProxyLookupUrl(const QString &url)
{
    QMutexLocker lock(&m_mutex);
    m_proxyLookupUrl = url;
}

QString ProxySelection::proxyLookupUrl() const
{
    QMutexLocker lock(&m_mutex);
    return m_proxyLookupUrl;
}
