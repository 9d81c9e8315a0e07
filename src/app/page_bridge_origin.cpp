/*
 * Classifies a page URL as a program page, a web-server page or a stranger. The constructor
 * normalises the configured html folder and web server once. originOf then tries the local-folder
 * test before the web-server test, and everything that passes neither is a stranger. An empty
 * folder or a blank server setting turns off the matching test.
 */
#include "app/page_bridge_origin.h"

#include "app/portal_access.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QString folderWithSlash(const QString &folder)
{
    // The trailing slash keeps the later prefix test from accepting a sibling folder. For example,
    // "/app/html2/x.html" must not count as inside "/app/html".
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

} // namespace

PageOriginRule::PageOriginRule(const QString &htmlFolder, const QString &webServer)
    : m_htmlFolder(htmlFolder.isEmpty() ? QString() : folderWithSlash(htmlFolder)),
      m_webServer(webServer.trimmed().isEmpty() ? QUrl() : PortalAccess::portalUrl(webServer, QString()))
{
}

PageOrigin PageOriginRule::originOf(const QUrl &page) const
{
    if (insideHtmlFolder(page))
        return PageOrigin::ProgramPage;
    if (onWebServer(page))
        return PageOrigin::WebServer;
    return PageOrigin::Stranger;
}

bool PageOriginRule::insideHtmlFolder(const QUrl &page) const
{
    // Only a valid local file URL with no host is considered. An empty folder setting means no
    // page is a program page.
    if (m_htmlFolder.isEmpty() || !page.isValid() || !page.isLocalFile() || !page.host().isEmpty())
        return false;
    // The path as decoded: "%2e%2e" is a ".." as well.
    const QString path = page.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/'))
        return false;
    // cleanPath resolves ".." before the prefix comparison, so "/app/html/../other/x.html" becomes
    // "/app/other/x.html" and is refused. The comparison is case-sensitive.
    return QDir::cleanPath(path).startsWith(m_htmlFolder);
}

bool PageOriginRule::onWebServer(const QUrl &page) const
{
    if (!m_webServer.isValid() || m_webServer.host().isEmpty() || !page.isValid())
        return false;
    const QString scheme = page.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return false;
    const int defaultPort = scheme == u"https"_s ? 443 : 80;
    return scheme == m_webServer.scheme().toLower() &&
           page.host().compare(m_webServer.host(), Qt::CaseInsensitive) == 0 &&
           page.port(defaultPort) == m_webServer.port(defaultPort);
}
