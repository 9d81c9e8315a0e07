/*
 * Loads portal pages in a hidden view and blocks the caller in a nested event loop. The wait ends
 * when a condition holds, the sign-in fails, or time runs out.
 */
#include "app/ui/page_hidden_browser.h"

#include "app/ui/page_hosted_page.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

PageHiddenBrowser::PageHiddenBrowser(HostedPage *page, QWidget *parent)
    : QObject(parent), m_view(new QWebEngineView(parent)), m_page(page)
{
    m_page->setQuiet(true);
    m_page->setParent(m_view);
    m_view->setPage(m_page);
    m_view->setGeometry(QRect(QPoint(), kSize));
    m_view->lower();
    connect(m_page, &HostedPage::alertShown, this, [this](const QString &text) {
        if (text.contains(kFailedSignInText))
            m_signInFailed = true;
    });
}

void PageHiddenBrowser::navigateAndWait(const QUrl &url, const std::function<bool()> &done, int timeoutMs)
{
    // Reset for each wait, so a failure alert from an earlier navigation cannot end this one.
    m_signInFailed = false;
    bool loaded = false;
    const QMetaObject::Connection loadWatch =
        connect(m_page, &QWebEnginePage::loadFinished, this, [&loaded] { loaded = true; });
    m_page->load(url);

    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    constexpr int kPollMs = 20;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // With no done function, a finished load ends the wait. Polling every 20 ms also catches a
        // failure or the deadline.
        const bool finished = done ? done() : loaded;
        if (finished || m_signInFailed || deadline.hasExpired())
            loop.quit();
    });
    poll.start(kPollMs);
    loop.exec();
    // Needed because the lambda holds the local loaded by reference.
    disconnect(loadWatch);
}
