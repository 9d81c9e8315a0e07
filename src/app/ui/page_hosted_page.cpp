#include "app/ui/page_hosted_page.h"

#include "app/page_bridge_navigation.h"
#include "app/page_bridge_router.h"

HostedPage::HostedPage(QWebEngineProfile *profile, const PageCallRouter &router, QObject *parent)
    : QWebEnginePage(profile, parent), m_router(router)
{
}

bool HostedPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                                  QString *result)
{
    const std::optional<QString> answer = m_router.answer(callingPage(securityOrigin), message, defaultValue);
    if (!answer)
        return !m_quiet && QWebEnginePage::javaScriptPrompt(securityOrigin, message, defaultValue, result);
    *result = *answer;
    return true;
}

void HostedPage::javaScriptAlert(const QUrl &securityOrigin, const QString &message)
{
    emit alertShown(message);
    if (!m_quiet)
        QWebEnginePage::javaScriptAlert(securityOrigin, message);
}

void HostedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                          const QString &sourceId)
{
    if (level == ErrorMessageLevel)
        emit scriptError(lineNumber, message, QUrl(sourceId), !m_quiet);
}

bool HostedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (m_navigationGuard && !m_navigationGuard->allowNavigation(url))
        return false;
    emit mainFrameNavigation(url);
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage *HostedPage::createWindow(WebWindowType)
{
    return m_newWindowSource ? m_newWindowSource() : nullptr;
}

// The security origin names scheme, host and port only; the page's own address, which the
// origin rule needs for program pages, is taken when the call comes from that origin (a
// frame of another origin keeps its bare origin and so stays a stranger).
QUrl HostedPage::callingPage(const QUrl &securityOrigin) const
{
    const QUrl page = url();
    const bool sameOrigin = securityOrigin.scheme() == page.scheme() && securityOrigin.host() == page.host() &&
                            securityOrigin.port() == page.port();
    return sameOrigin ? page : securityOrigin;
}
