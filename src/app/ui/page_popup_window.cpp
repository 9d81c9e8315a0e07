/*
 * Shows a page that a hosted page opened in its own top-level window over the main window. The
 * constructor takes the main window's caption and bounds and puts the page into a view. It wires
 * the page so that a close request closes the window, a finished load takes the page's title, and
 * a main-frame navigation can resize the window. keepReturnValue replaces the close handler stored
 * in m_closeByPage, so that the page's return value is read before the window closes.
 */
#include "app/ui/page_popup_window.h"

#include "app/page_bridge_navigation.h"
#include "app/ui/page_hosted_page.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

PagePopupWindow::PagePopupWindow(HostedPage *page, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow), m_page(page), m_view(new QWebEngineView(this))
{
    // Closing deletes the window, and with it the view and the page that is parented to the view
    // below.
    setAttribute(Qt::WA_DeleteOnClose);
    // The native window id makes each popup's name distinct; for example, id 4711 gives
    // "FormWB_4711".
    setObjectName(kNamePrefix + u'_' + QString::number(quintptr(winId())));
    setProperty(kTagProperty, kTag);
    setWindowTitle(mainWindow->windowTitle());
    setGeometry(mainWindow->geometry());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The page now lives as long as the view does.
    page->setParent(m_view);
    m_view->setPage(page);

    // The handle is kept so that keepReturnValue can undo exactly this connection.
    m_closeByPage = connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        // An empty title keeps the caption copied from the main window.
        if (!m_page->title().isEmpty())
            setWindowTitle(m_page->title());
    });
    connect(page, &HostedPage::mainFrameNavigation, this, &PagePopupWindow::takeRequestedSize);
}

bool PagePopupWindow::isPopupWindow(const QWidget *widget)
{
    // Both checks must pass: a widget named with the prefix but lacking the property reads the tag
    // as 0 and is not counted.
    return widget->objectName().startsWith(kNamePrefix) && widget->property(kTagProperty).toInt() == kTag;
}

void PagePopupWindow::takeRequestedSize(const QUrl &url)
{
    // An address that asks for no size leaves the window as it is.
    if (const std::optional<QSize> size = PageNavigation::requestedWindowSize(url.toString()))
        resizeCentred(*size);
}

void PagePopupWindow::resizeCentred(QSize size)
{
    QRect bounds(QPoint(), size);
    bounds.moveCenter(m_mainWindow->geometry().center());
    setGeometry(bounds);
}

void PagePopupWindow::keepReturnValue()
{
    // Without this, both handlers would run and the window would close before the script answered.
    disconnect(m_closeByPage);
    m_closeByPage = connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] {
        const QString returnValue = uR"((function () {
    var value = window.returnValue;
    return value === undefined || value === null ? null : String(value);
})())"_s;
        // The script answers later, and the window may be gone by then. A null or undefined
        // returnValue emits nothing, but the window still closes.
        m_page->runJavaScript(returnValue, [window = QPointer<PagePopupWindow>(this)](const QVariant &value) {
            if (!window)
                return;
            if (value.typeId() == QMetaType::QString)
                emit window->returnValueTaken(value.toString());
            window->close();
        });
    });
}
