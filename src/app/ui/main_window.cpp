/*
 * Builds the main window around a web view and wires it to the controller. The constructor creates
 * an in-memory profile carrying the injected bridge script, then the main page, the hidden browser
 * and the wait window, then starts a one-shot timer that hands over to the controller. Pages from
 * newHostedPage share the profile and the call router, send script errors to the controller and
 * open windows through pageForNewWindow. OpenPortalUrl leaves one-shot state that the next window
 * request consumes. A close goes ahead only when the controller agrees.
 */
#include "app/ui/main_window.h"

#include "app/debug_switch.h"
#include "app/main_controller.h"
#include "app/main_window_event.h"
#include "app/page_bridge.h"
#include "app/page_call.h"
#include "app/page_bridge_navigation.h"
#include "app/page_bridge_portal.h"
#include "app/page_bridge_router.h"
#include "app/sign_in_context.h"
#include "app/app_state.h"
#include "app/ui/page_hidden_browser.h"
#include "app/ui/page_hosted_page.h"
#include "app/ui/page_popup_window.h"
#include "app/ui/page_printer.h"
#include "app/ui/page_wait_window.h"
#include "core/diagnostic_log.h"
#include "core/program_paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

TfrmQ8CMain::TfrmQ8CMain(MainController &controller, const ProgramPaths &paths, const AppState &state,
                         const SignInContext &signIn, QWidget *parent)
    : QMainWindow(parent),
      m_controller(controller),
      m_paths(paths),
      m_state(state),
      m_signIn(signIn),
      m_router(std::make_unique<PageCallRouter>(paths.htmlFolder(), signIn))
{
    // The controller is set up first, so the caption and geometry below come from it.
    m_controller.FormCreate();
    setWindowTitle(m_controller.caption());
    // Without a primary screen the window keeps its default geometry.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(m_controller.initialGeometry(screen->availableGeometry()));

    // Needs m_router from the initialiser list, because every hosted page keeps a reference to it.
    createBrowsers();
    m_waitWindow = new PageWaitWindow(this);

    auto *switchToDebug = new QAction(DebugSwitch::kActionCaption, this);
    switchToDebug->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    // ApplicationShortcut makes Ctrl+Alt+D work while any window of the program is active, popup
    // page windows included.
    switchToDebug->setShortcutContext(Qt::ApplicationShortcut);
    connect(switchToDebug, &QAction::triggered, &m_controller, &MainController::switchToDebug);
    addAction(switchToDebug);

    connect(&m_controller, &MainController::startPageRequested, this, &TfrmQ8CMain::showStartPage);
    connect(&m_controller, &MainController::signInPageRequested, this, [this] { ShowPage(kSignInPage); });
    connect(&m_controller, &MainController::hideRequested, this, &QWidget::hide);
    connect(&m_controller, &MainController::quitRequested, this, &QWidget::close);

    // Fires once, kStartTimerMs after the event loop is running, so TimerAppStart never runs
    // inside the constructor.
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(MainController::kStartTimerMs);
    connect(m_startTimer, &QTimer::timeout, &m_controller, &MainController::TimerAppStart);
    m_startTimer->start();
}

// Every page goes before the profile they share.
TfrmQ8CMain::~TfrmQ8CMain()
{
    // findChildren without FindDirectChildrenOnly also reaches the hidden browser's view, which is
    // a child of this window.
    qDeleteAll(findChildren<PagePopupWindow *>(Qt::FindDirectChildrenOnly));
    delete m_printer;
    qDeleteAll(findChildren<QWebEngineView *>());
}

void TfrmQ8CMain::createBrowsers()
{
    // In memory only: the portal's cookies live as long as the program.
    m_profile = new QWebEngineProfile(this);
    // Lets page script open windows, which reach createWindow and so pageForNewWindow.
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    QWebEngineScript bridge;
    bridge.setName(u"lectern-page-bridge"_s);
    // Injected at document creation, in the main world and in every frame, so the bridge exists
    // before any page script runs and shares the page's globals.
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(true);
    bridge.setSourceCode(PageBridge::injectedScript());
    m_profile->scripts()->insert(bridge);

    m_mainView = new QWebEngineView(this);
    m_mainPage = newHostedPage(m_mainView);
    m_mainView->setPage(m_mainPage);
    setCentralWidget(m_mainView);
    // loadingChanged also reports started and succeeded loads; reportFailedLoad filters them out.
    connect(m_mainPage, &QWebEnginePage::loadingChanged, this, &TfrmQ8CMain::reportFailedLoad);

    // Made without a parent, because PageHiddenBrowser makes its view the page's parent.
    m_hiddenBrowser = new PageHiddenBrowser(newHostedPage(nullptr), this);
}

HostedPage *TfrmQ8CMain::newHostedPage(QObject *parent)
{
    auto *page = new HostedPage(m_profile, *m_router, parent);
    // Any hosted page that asks for a new window gets it from pageForNewWindow.
    page->setNewWindowSource([this] { return pageForNewWindow(); });
    connect(page, &HostedPage::scriptError, &m_controller, &MainController::reportScriptError);
    return page;
}

QWebEnginePage *TfrmQ8CMain::pageForNewWindow()
{
    // The target from OpenPortalUrl serves only the next window request and is then cleared. If
    // the target was destroyed meanwhile, the QPointer reads null and a new popup is made instead.
    if (m_popupTarget) {
        QWebEnginePage *target = m_popupTarget;
        m_popupTarget.clear();
        return target;
    }
    auto *window = new PagePopupWindow(newHostedPage(nullptr), this);
    // Like the target, the dialog features apply to one popup only.
    if (m_dialogFeatures) {
        takeDialogResult(*window, *m_dialogFeatures);
        m_dialogFeatures.reset();
    }
    // Shown once the page's own event is over, so that its modality starts outside it.
    QTimer::singleShot(0, window, [window] {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    });
    return window->page();
}

void TfrmQ8CMain::bringToFront()
{
    // A minimized window must be restored before raise and activate have any effect.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmQ8CMain::setPageCommandHandler(PageCommandHandler *handler)
{
    // Kept here as well, so that takeDialogResult can pass a dialog's return value on.
    m_router->setHandler(handler);
    m_commandHandler = handler;
}

void TfrmQ8CMain::setNavigationGuard(PageNavigationGuard *guard)
{
    m_mainPage->setNavigationGuard(guard);
}

void TfrmQ8CMain::ShowPage(const QString &name)
{
    // The blank page loads as a URL; any other name is treated as a file path.
    if (name == kBlankPage) {
        m_mainPage->load(QUrl(kBlankPage));
        return;
    }
    QString path = m_paths.htmlFolder() + name;
    // kSignInPage is written with a backslash, so it becomes html1.1/login.html under the html
    // folder.
    path.replace(u'\\', u'/');
    m_mainPage->load(QUrl::fromLocalFile(path));
}

void TfrmQ8CMain::showStartPage()
{
    const QString path = m_paths.htmlFolder() + kStartPage;
    // When the start page is missing, nothing is loaded and the navigation error goes to the
    // controller instead.
    if (QFileInfo(path).isFile()) {
        ShowPage(kStartPage);
        return;
    }
    const auto error = PageNavigation::navigationError(QUrl::fromLocalFile(path).toString(), false);
    m_controller.reportPageError(error->text, error->command);
}

void TfrmQ8CMain::reportFailedLoad(const QWebEngineLoadingInfo &loading)
{
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    WriteLog(u"页面打开失败（%1）："_s.arg(loading.errorCode()) + loading.url().toString());
    // The second argument is true once a session id exists. When navigationError gives nothing,
    // nothing is reported.
    const auto error = PageNavigation::navigationError(loading.url().toString(), !m_signIn.sessionId.isEmpty());
    if (error)
        m_controller.reportPageError(error->text, error->command);
}

void TfrmQ8CMain::OpenPortalUrl(const QString &url, const QString &features, QWebEnginePage *target)
{
    const QString address = PortalPages::portalAddress(url, m_signIn.webServer);
    // Offline, the target simply navigates and no popup state is left behind.
    if (m_state.OfflinePreferred) {
        target->load(QUrl(address));
        return;
    }
    // A page asked for as a dialog gets a window of its own, any other the target.
    if (features.isEmpty())
        m_popupTarget = target;
    else
        m_dialogFeatures = features;
    // The open script runs in the main page. The window it opens comes back through
    // pageForNewWindow, which consumes the target or the features set just above.
    m_mainPage->runJavaScript(PortalPages::openScript(address));
}

// The dialog's return value is what the page that asked for it reads next with
// kGetResultCommand.
void TfrmQ8CMain::takeDialogResult(PagePopupWindow &window, const QString &features)
{
    // Without a size in the features, the window keeps its own size.
    if (const std::optional<QSize> size = PageNavigation::dialogSize(features))
        window.resizeCentred(*size);
    window.keepReturnValue();
    // The returned value reaches the handler as kSetResultCommand with a web-server origin. With
    // no handler set, it is dropped.
    connect(&window, &PagePopupWindow::returnValueTaken, this, [this](const QString &value) {
        if (m_commandHandler)
            m_commandHandler->execute({PortalPages::kSetResultCommand, value, QString(), PageOrigin::WebServer});
    });
}

void TfrmQ8CMain::closeHostedWindows()
{
    // Looks at every top-level window of the application; isPopupWindow picks out the page
    // windows.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (PagePopupWindow::isPopupWindow(widget))
            widget->close();
    }
}

PortalBrowser &TfrmQ8CMain::portalBrowser()
{
    return *m_hiddenBrowser;
}

QWebEnginePage *TfrmQ8CMain::mainPage() const
{
    return m_mainPage;
}

QString TfrmQ8CMain::caption() const
{
    return windowTitle();
}

void TfrmQ8CMain::refreshCaption()
{
    setWindowTitle(m_controller.caption());
}

void TfrmQ8CMain::postSignInPage()
{
    m_controller.postSignInPage();
}

void TfrmQ8CMain::endProgram()
{
    // Sent to the controller as a command instead of closing the window here.
    m_controller.postCommand(MainWindowEvent::EndProgram);
}

void TfrmQ8CMain::showWaiting(const QString &text)
{
    m_waitWindow->showText(text);
}

void TfrmQ8CMain::hideWaiting()
{
    m_waitWindow->hide();
}

void TfrmQ8CMain::setWaitingText(const QString &text)
{
    m_waitWindow->setText(text);
}

void TfrmQ8CMain::printPages(const QStringList &nameUrlLines, int count)
{
    WriteLog(u"打印 %1 个页面（页面报告 %2 个）"_s.arg(nameUrlLines.size()).arg(count));
    // Made on the first print and reused afterwards. Its page comes from newHostedPage, so it
    // shares the cookies and the bridge.
    if (!m_printer)
        m_printer = new PagePrinter(newHostedPage(nullptr), this);
    m_printer->print(nameUrlLines);
}

void TfrmQ8CMain::openExternalUrl(const QString &url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // Only valid http and https addresses reach the desktop. Others, such as file: addresses, are
    // logged and dropped.
    if (!address.isValid() || (scheme != u"http"_s && scheme != u"https"_s)) {
        WriteLog(u"未打开非网页地址："_s + url);
        return;
    }
    QDesktopServices::openUrl(address);
}

void TfrmQ8CMain::closeEvent(QCloseEvent *event)
{
    // A close can be refused here, including the one that quitRequested triggers.
    if (!m_controller.FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Shutdown runs only for an accepted close.
    m_controller.shutdown();
    event->accept();
}
