#pragma once

#include "app/portal_access.h"

#include <QObject>
#include <QSize>

class HostedPage;
class QWebEngineView;
class QWidget;

// The browser behind the main one that signs in and out of the portal in the background.
// Its page shows no message boxes; one that says "登录失败" ends the wait.
class PageHiddenBrowser final : public QObject, public PortalBrowser
{
    Q_OBJECT

public:
    static constexpr QSize kSize {400, 200};
    static inline const QString kFailedSignInText = QStringLiteral("登录失败");

    // The view is a child of parent, placed behind its other children.
    PageHiddenBrowser(HostedPage *page, QWidget *parent);

    void navigateAndWait(const QUrl &url, const std::function<bool()> &done, int timeoutMs) override;

private:
    QWebEngineView *m_view;
    HostedPage *m_page;
    bool m_signInFailed = false;
};
