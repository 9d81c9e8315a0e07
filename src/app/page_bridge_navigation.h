#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

// Asked before the main page goes to another address (the sign-in hooks); false keeps the
// page where it is.
class PageNavigationGuard
{
public:
    virtual ~PageNavigationGuard() = default;
    virtual bool allowNavigation(const QUrl &url) = 0;
};

// What the main window does around the navigations of its pages: the texts of a failed
// top-level page and the size a pop-up page or a page dialog asks for.
namespace PageNavigation {

struct PageError
{
    QString text;
    int command = 0; // the main-window command that shows it (MainWindowEvent::CommandCode)
};

// The error for a top-level page that could not be opened; nothing when a signed-in web
// session keeps the teacher where they are.
std::optional<PageError> navigationError(const QString &address, bool hasWebSession);

// "…q8cwinsize…&Q8CWinSize=w,h&…": the size a pop-up page window takes (both positive).
std::optional<QSize> requestedWindowSize(const QString &address);

// "dialogWidth:w[px];dialogHeight:h[px]" of a page dialog's features (both positive).
std::optional<QSize> dialogSize(const QString &features);

} // namespace PageNavigation
