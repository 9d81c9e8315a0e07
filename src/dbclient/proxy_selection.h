#pragma once

#include <QMutex>
#include <QString>

class NameServerFetcher;
class QProcessEnvironment;

// The proxies this computer's users set for their browsers, in the form browsers keep
// them: a list of "protocol=host:port" entries separated by blanks, or one "host:port"
// for every protocol, and the hosts reached without a proxy.
struct BrowserProxyConfiguration
{
    QString proxies;
    QString bypass;

    // From the standard proxy variables (http_proxy, https_proxy, ftp_proxy, all_proxy and
    // no_proxy, lower case before upper case). A SOCKS all_proxy becomes the "socks" entry;
    // any other all_proxy is the one proxy for every protocol when nothing else is set.
    // Only host and port are kept: the list is logged and handed to pages.
    static BrowserProxyConfiguration fromEnvironment(const QProcessEnvironment &environment);
};

// Chooses the proxy through which the database session reaches the middleware, from the
// browser's proxies: a SOCKS proxy when the browser has one, a SOCKS proxy that a lookup
// service names for the browser's HTTP proxy, or the middleware's web entry through the
// HTTP proxy. Proxies are "host:port" texts; an address carries one as "?proxy=" + proxy.
// Every failure answers no proxy. Any thread may use it.
class ProxySelection
{
public:
    struct MiddlewareChoice
    {
        QString address;
        bool usesProxy = false;
    };

    static inline const QString kProxyKey = QStringLiteral("?proxy=");
    static inline const QString kLookupAnswerPrefix = QStringLiteral("SockProxy=");

    // The fetcher reads the lookup service's answer; it must outlive the selection.
    ProxySelection(BrowserProxyConfiguration browser, NameServerFetcher &fetcher);

    // The browser's proxy for a protocol ("http", "socks", …; empty is "http").
    QString BrowserProxy(const QString &protocol) const;
    // The same unless the address's host is on the bypass list (as a part of it, any case).
    QString ProxyForAddress(const QString &address, const QString &protocol) const;
    // The SOCKS proxy the lookup service names for an HTTP proxy; empty without a service.
    QString LookupSocksProxy(const QString &httpProxy) const;
    // The middleware address to log on with; the middleware's web entry (which may carry
    // its proxy already) is the last resort, empty when there is none.
    MiddlewareChoice MiddlewareAddress(const QString &address, const QString &middlewareWebAddress) const;

    void SetProxyLookupUrl(const QString &url);

private:
    QString proxyLookupUrl() const;

    const BrowserProxyConfiguration m_browser;
    NameServerFetcher &m_fetcher;
    mutable QMutex m_mutex;
    QString m_proxyLookupUrl;
};
