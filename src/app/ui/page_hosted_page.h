#pragma once

#include <QWebEnginePage>

#include <functional>

class PageCallRouter;
class PageNavigationGuard;

// A page of one of the main window's browsers: it answers the bridge's prompts through
// the router and hands new windows and navigations to its owner through signals.
class HostedPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    // Chooses the page that receives a window the page opens; null lets the page open none.
    using NewWindowSource = std::function<QWebEnginePage *()>;

    HostedPage(QWebEngineProfile *profile, const PageCallRouter &router, QObject *parent = nullptr);

    void setNewWindowSource(NewWindowSource source) { m_newWindowSource = std::move(source); }
    // Asked before each navigation of the main frame; none lets every navigation go.
    void setNavigationGuard(PageNavigationGuard *guard) { m_navigationGuard = guard; }
    // A page without a teacher to see it: its message boxes are not shown.
    void setQuiet(bool quiet) { m_quiet = quiet; }

signals:
    // A message box of the page (shown, or left out when quiet).
    void alertShown(const QString &text);
    // Before the main frame goes to url.
    void mainFrameNavigation(const QUrl &url);
    // A script of the page failed; shown tells whether a teacher sees the page.
    void scriptError(int line, const QString &message, const QUrl &source, bool shown);

protected:
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceId) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QUrl callingPage(const QUrl &securityOrigin) const;

    const PageCallRouter &m_router;
    NewWindowSource m_newWindowSource;
    PageNavigationGuard *m_navigationGuard = nullptr;
    bool m_quiet = false;
};
