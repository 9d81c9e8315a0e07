#pragma once

#include "app/page_windows.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class HostedPage;
class MainController;
class PageCallRouter;
class PageCommandHandler;
class PageHiddenBrowser;
class PagePopupWindow;
class PageNavigationGuard;
class PagePrinter;
class PageWaitWindow;
class PortalBrowser;
class ProgramPaths;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
struct AppState;
struct SignInContext;

// The program's main window: a frame around the browser that shows the program's pages
// and the school's portal. It also owns the hidden browser of the portal sign-in and the
// page windows that pages open.
class TfrmQ8CMain final : public QMainWindow, public PageWindows
{
    Q_OBJECT

public:
    static inline const QString kStartPage = QStringLiteral("start.html");
    static inline const QString kSignInPage = QStringLiteral("html1.1\\login.html");
    static inline const QString kBlankPage = QStringLiteral("about:blank");

    // Nothing is owned; everything must outlive the window.
    TfrmQ8CMain(MainController &controller, const ProgramPaths &paths, const AppState &state,
                const SignInContext &signIn, QWidget *parent = nullptr);
    ~TfrmQ8CMain() override;

    // Restores the window and brings it to the front (another copy was started).
    void bringToFront();

    // Where the pages' calls go; none answers every call with an empty text.
    void setPageCommandHandler(PageCommandHandler *handler);
    // Asked before the main page navigates (the sign-in hooks).
    void setNavigationGuard(PageNavigationGuard *guard);

    // "about:blank" as it is, any other name as a page of the program's html folder.
    void ShowPage(const QString &name);
    // Opens a portal page into target: offline by navigating it, online through the main
    // page (a modal dialog when features are given, else a new window).
    void OpenPortalUrl(const QString &url, const QString &features, QWebEnginePage *target);
    // Closes every page window that pages opened (at sign-out).
    void closeHostedWindows();

    // A page of the window's browsers for another window's browser: it shares the cookies
    // and answers the pages' calls.
    HostedPage *newHostedPage(QObject *parent);
    PortalBrowser &portalBrowser();
    QWebEnginePage *mainPage() const;

    QString caption() const override;
    void refreshCaption() override;
    void postSignInPage() override;
    void endProgram() override;
    void showWaiting(const QString &text) override;
    void hideWaiting() override;
    void setWaitingText(const QString &text) override;
    void printPages(const QStringList &nameUrlLines, int count) override;
    void openExternalUrl(const QString &url) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createBrowsers();
    QWebEnginePage *pageForNewWindow();
    void takeDialogResult(PagePopupWindow &window, const QString &features);
    void showStartPage();
    void reportFailedLoad(const QWebEngineLoadingInfo &loading);

    MainController &m_controller;
    const ProgramPaths &m_paths;
    const AppState &m_state;
    const SignInContext &m_signIn;
    std::unique_ptr<PageCallRouter> m_router;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_mainView = nullptr;
    HostedPage *m_mainPage = nullptr;
    PageHiddenBrowser *m_hiddenBrowser = nullptr;
    PageWaitWindow *m_waitWindow = nullptr;
    PagePrinter *m_printer = nullptr;
    QPointer<QWebEnginePage> m_popupTarget;
    std::optional<QString> m_dialogFeatures; // of the portal page opened next as a dialog
    PageCommandHandler *m_commandHandler = nullptr;
    QTimer *m_startTimer = nullptr;
};
