#pragma once

#include <QWidget>

class HostedPage;
class QWebEngineView;

// A page window a hosted page opened: it takes the main window's bounds and caption, the
// page's title once loaded, the size the page's address asks for, and closes when the page
// closes itself. It is found again by its name ("FormWB_" + window id) and tag.
class PagePopupWindow final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kNamePrefix = QStringLiteral("FormWB");
    static constexpr int kTag = 9999;
    static constexpr const char *kTagProperty = "tag";

    // The window lies over mainWindow, which stays its owner.
    PagePopupWindow(HostedPage *page, QWidget *mainWindow);

    HostedPage *page() const { return m_page; }
    // As a page dialog: when the page closes the window, its window.returnValue is read
    // first and handed over by returnValueTaken (not when the teacher closes the window).
    void keepReturnValue();
    // Centred over the main window.
    void resizeCentred(QSize size);

    static bool isPopupWindow(const QWidget *widget);

signals:
    void returnValueTaken(const QString &value);

private:
    void takeRequestedSize(const QUrl &url);

    QWidget *m_mainWindow;
    HostedPage *m_page;
    QWebEngineView *m_view;
    QMetaObject::Connection m_closeByPage;
};
