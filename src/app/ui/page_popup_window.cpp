#include "app/ui/page_popup_window.h"

#include "app/page_bridge_navigation.h"
#include "app/ui/page_hosted_page.h"

#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

PagePopupWindow::PagePopupWindow(HostedPage *page, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow), m_page(page), m_view(new QWebEngineView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kNamePrefix + u'_' + QString::number(quintptr(winId())));
    setProperty(kTagProperty, kTag);
    setWindowTitle(mainWindow->windowTitle());
    setGeometry(mainWindow->geometry());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    page->setParent(m_view);
    m_view->setPage(page);

    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        if (!m_page->title().isEmpty())
            setWindowTitle(m_page->title());
    });
    connect(page, &HostedPage::mainFrameNavigation, this, &PagePopupWindow::takeRequestedSize);
}

bool PagePopupWindow::isPopupWindow(const QWidget *widget)
{
    return widget->objectName().startsWith(kNamePrefix) && widget->property(kTagProperty).toInt() == kTag;
}

void PagePopupWindow::takeRequestedSize(const QUrl &url)
{
    const std::optional<QSize> size = PageNavigation::requestedWindowSize(url.toString());
    if (!size)
        return;
    QRect bounds(QPoint(), *size);
    bounds.moveCenter(m_mainWindow->geometry().center());
    setGeometry(bounds);
}
