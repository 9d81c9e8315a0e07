#pragma once

#include <QString>
#include <QStringList>

// What the page commands ask of the main window that hosts the pages.
class PageWindows
{
public:
    virtual ~PageWindows() = default;

    virtual QString caption() const = 0;
    // Refreshes the window's title and caption after the class mode changed.
    virtual void refreshCaption() = 0;
    // Posts the main-window message that shows the sign-in page.
    virtual void postSignInPage() = 0;
    // Ends the program (the window closes through its normal ending sequence).
    virtual void endProgram() = 0;
    // The wait window: shown with a text, hidden, or its text changed.
    virtual void showWaiting(const QString &text) = 0;
    virtual void hideWaiting() = 0;
    virtual void setWaitingText(const QString &text) = 0;
    // The print window over the listed pages (name=URL lines); the page reports each
    // printed page with "Q8_PRINT_URL_READY".
    virtual void printPages(const QStringList &nameUrlLines, int count) = 0;
    // Opens an http(s) address in the desktop's browser.
    virtual void openExternalUrl(const QString &url) = 0;
};

// Shows the wait window for as long as it lives; nothing without a window.
class WaitWindowScope
{
public:
    WaitWindowScope(PageWindows *windows, const QString &text) : m_windows(windows)
    {
        if (m_windows)
            m_windows->showWaiting(text);
    }
    ~WaitWindowScope()
    {
        if (m_windows)
            m_windows->hideWaiting();
    }
    WaitWindowScope(const WaitWindowScope &) = delete;
    WaitWindowScope &operator=(const WaitWindowScope &) = delete;

private:
    PageWindows *m_windows;
};
