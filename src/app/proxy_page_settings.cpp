/*
 * Forwards the pages' proxy questions to the proxy selection, swapping protocol and address into
 * the order its call takes.
 */
#include "app/proxy_page_settings.h"

#include "dbclient/proxy_selection.h"

QString ProxyPageSettings::proxyFor(const QString &protocol, const QString &address)
{
    return m_selection.ProxyForAddress(address, protocol);
}

void ProxyPageSettings::setProxyLookupUrl(const QString &url)
{
    m_selection.SetProxyLookupUrl(url);
}
