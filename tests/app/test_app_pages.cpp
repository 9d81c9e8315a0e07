// The main window's browsers with real pages: program pages, a portal on loopback and a
// stranger call the program through window.external.ExecCmd.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/main_controller.h"
#include "app/page_call.h"
#include "app/portal_access.h"
#include "app/sign_in_context.h"
#include "app/ui/main_window.h"
#include "app/ui/page_hosted_page.h"
#include "app/ui/page_popup_window.h"
#include "core/local_settings.h"
#include "core/program_paths.h"
#include "support/scripted_dialogs.h"
#include "support/test_log.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every wait in these tests allows up to a minute, since each one waits on a real browser load.
constexpr int kPageWaitMs = 60'000;

// The page shows what its call answered in its title, read on the line after the call.
const QString kCallingPage = uR"(<html><head><script>
var answer = window.external.ExecCmd("ECHO", "参数", 5);
document.title = "answer:" + answer + ":" + typeof answer;
</script></head><body></body></html>)"_s;

// Records the calls and answers each with what it saw.
class RecordingHandler final : public PageCommandHandler
{
public:
    // The call is appended before anything else, so a THROW call is still counted. The answer
    // joins command, both parameters and origin with '|': ECHO, 参数 and 5 from a program page give
    // "ECHO|参数|5|program".
    QString execute(const PageCall &call) override
    {
        calls.append(call);
        // THROW lets a test see what the page gets when the handler raises an exception.
        if (call.command == u"THROW"_s)
            throw std::runtime_error("broken");
        // Any origin other than a program page or the web server is reported as "stranger";
        // StrangersGetAnEmptyAnswerAndNothingRuns expects no such call to arrive.
        const QString origin = call.origin == PageOrigin::ProgramPage ? u"program"_s
                               : call.origin == PageOrigin::WebServer ? u"web"_s
                                                                      : u"stranger"_s;
        return call.command + u'|' + call.param1 + u'|' + call.param2 + u'|' + origin;
    }

    // Every call the window passed on, in order, including THROW calls.
    QList<PageCall> calls;
};

// Answers every request with one html page.
class PageServer
{
public:
    explicit PageServer(const QString &html) : m_body(html.toUtf8())
    {
        // No port is given, so the system picks a free one; address() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Drains all pending connections, since one newConnection signal may stand for
            // several.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The request is read and ignored, so every path gets the same page.
                // Content-Length counts the UTF-8 bytes, and "Connection: close" keeps the browser
                // from reusing the socket.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                // The socket is the context of both lambdas, so they go away with it when
                // deleteLater runs after the disconnect.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // host:port without a scheme; tests use it bare as the web server address or inside a URL.
    QString address() const { return u"127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    // The server ignores the path; "/page.jsp" only gives the URL a page name.
    QUrl page() const { return QUrl(u"http://"_s + address() + u"/page.jsp"_s); }

private:
    // Kept as UTF-8 bytes so the Content-Length header counts bytes, not characters.
    QByteArray m_body;
    QTcpServer m_server;
};

class MainWindowPagesTest : public testing::Test
{
protected:
    // The program "lectern" and the second folder both live in the temporary folder. The html
    // folder is created at once so pages can be written before the window opens.
    MainWindowPagesTest() : m_paths(m_dir.path() + u"/lectern"_s, m_dir.path())
    {
        // Settings go to a file in the temporary folder, so no test reads or writes the user's own
        // settings.
        m_settings.setFilePath(m_dir.path() + u"/lectern.ini"_s);
        QDir().mkpath(m_paths.htmlFolder());
    }

    void writeFile(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT in a void helper returns only from this helper on failure; the test itself goes
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // name is relative to the html folder and may include a subfolder, as in "sub/call.html".
    void writePage(const QString &name, const QString &html) { writeFile(m_paths.htmlFolder() + name, html); }

    // The window after its start page (a blank start.html) has loaded.
    TfrmQ8CMain &startedWindow()
    {
        // The title "start" is what the wait below looks for.
        writePage(u"start.html"_s, u"<html><head><title>start</title></head></html>"_s);
        openWindow();
        // EXPECT rather than ASSERT, because this helper returns a reference.
        EXPECT_TRUE(waitUntil([this] { return m_window->mainPage()->title() == u"start"_s; }, kPageWaitMs));
        return *m_window;
    }

    // The controller is built first, since the window takes it by reference. The handler is set
    // right after construction so the page calls reach RecordingHandler.
    void openWindow()
    {
        m_controller = std::make_unique<MainController>(m_paths, m_commandLine, m_settings, m_state, m_log.clock(),
                                                        m_signIn, m_dialogs);
        m_window = std::make_unique<TfrmQ8CMain>(*m_controller, m_paths, m_state, m_signIn);
        m_window->setPageCommandHandler(&m_handler);
    }

    // The returned title is not checked here; callers compare it. If the wait times out, the title
    // is whatever the page shows by then.
    QString titleAfterLoading(const QUrl &url)
    {
        QWebEnginePage *page = m_window->mainPage();
        page->load(url);
        // Until the new page has set its own title (at first it shows its address).
        waitUntil([&] { return page->url() == url && page->title().startsWith(u"answer:"_s); }, kPageWaitMs);
        return page->title();
    }

    // Declared first so it is destroyed last, outliving every member that uses files inside it;
    // m_window goes before m_controller for the same reason.
    QTemporaryDir m_dir;
    ProgramPaths m_paths;
    CommandLine m_commandLine;
    TestLog m_log;
    LocalSettings m_settings;
    AppState m_state;
    SignInContext m_signIn;
    ScriptedDialogs m_dialogs;
    RecordingHandler m_handler;
    std::unique_ptr<MainController> m_controller;
    std::unique_ptr<TfrmQ8CMain> m_window;
};

} // namespace

// ShowPage takes a backslash path relative to the html folder. The page reads its answer on the
// next line, and ":string" in the title shows the answer arrives as a string, with the number 5
// passed as text.
TEST_F(MainWindowPagesTest, ProgramPageReceivesTheAnswerOnTheNextLine)
{
    writePage(u"sub/call.html"_s, kCallingPage);
    TfrmQ8CMain &window = startedWindow();

    window.ShowPage(u"sub\\call.html"_s);
    EXPECT_TRUE(waitUntil([&] { return window.mainPage()->title().startsWith(u"answer:"_s); }, kPageWaitMs));
    EXPECT_EQ(window.mainPage()->title(), u"answer:ECHO|参数|5|program:string"_s);
    ASSERT_EQ(m_handler.calls.size(), 1);
}

// Three origins call the program: a local file outside the html folder, a loopback server not
// named as the web server, and the portal named by webServer. Only the portal's call reaches the
// handler, tagged "web".
TEST_F(MainWindowPagesTest, StrangersGetAnEmptyAnswerAndNothingRuns)
{
    writeFile(m_dir.path() + u"/outside.html"_s, kCallingPage);
    PageServer portal(kCallingPage);
    PageServer stranger(kCallingPage);
    // Set before the window opens, so the portal's address is known when pages start calling.
    m_signIn.webServer = portal.address();
    startedWindow();

    EXPECT_EQ(titleAfterLoading(QUrl::fromLocalFile(m_dir.path() + u"/outside.html"_s)), u"answer::string"_s);
    EXPECT_EQ(titleAfterLoading(stranger.page()), u"answer::string"_s);
    EXPECT_TRUE(m_handler.calls.isEmpty());

    // Checked last, so the handler list above stayed empty for the two strangers.
    EXPECT_EQ(titleAfterLoading(portal.page()), u"answer:ECHO|参数|5|web:string"_s);
}

// The handler throws, yet the page still gets an empty string, and the call is recorded exactly
// once.
TEST_F(MainWindowPagesTest, AnErrorEscapingTheHandlerAnswersEmpty)
{
    QString page = kCallingPage;
    // QString::replace changes page in place and returns it, so the written page calls THROW.
    writePage(u"throw.html"_s, page.replace(u"\"ECHO\""_s, u"\"THROW\""_s));
    TfrmQ8CMain &window = startedWindow();

    window.ShowPage(u"throw.html"_s);
    EXPECT_TRUE(waitUntil([&] { return window.mainPage()->title().startsWith(u"answer:"_s); }, kPageWaitMs));
    EXPECT_EQ(window.mainPage()->title(), u"answer::string"_s);
    EXPECT_EQ(m_handler.calls.size(), 1);
}

// No start.html is written, so the window shows a dialog naming the start page's file URL, and the
// main page stays on an empty URL.
TEST_F(MainWindowPagesTest, MissingStartPageShowsTheReinstallHint)
{
    openWindow();
    // ASSERT, since the checks below read the dialog's text.
    ASSERT_TRUE(waitUntil([this] { return !m_dialogs.shown.isEmpty(); }, kPageWaitMs));
    const QString startPage = QUrl::fromLocalFile(m_paths.htmlFolder() + u"start.html"_s).toString();
    EXPECT_EQ(m_dialogs.shown, QStringList {u"打开启动页面失败：\r\n"_s + startPage +
                                            u"\r\n可能缺失了必要的文件，请重新安装程序以解决此问题。"_s});
    EXPECT_EQ(m_window->mainPage()->url(), QUrl());
}

TEST_F(MainWindowPagesTest, PopUpPageGetsItsOwnWindowWithTheSizeItAsksFor)
{
    // The opener asks for popup.html with the size parameter in two casings and a trailing '&';
    // the test expects a 500 by 300 window.
    writePage(
        u"opener.html"_s,
        u"<html><body><script>window.open('popup.html?q8cwinsize=1&Q8CWinSize=500,300&');</script></body></html>"_s);
    writePage(u"popup.html"_s, uR"(<html><head><title>弹出页面</title><script>
window.external.ExecCmd("POPUP", "", "");
</script></head><body></body></html>)"_s);
    TfrmQ8CMain &window = startedWindow();
    // Shown so the main window has a real geometry for the centring check.
    window.show();

    window.ShowPage(u"opener.html"_s);
    // Searches the top-level widgets afresh on each call, since the popup window appears only
    // after the page opens it.
    const auto popup = []() -> QWidget * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (PagePopupWindow::isPopupWindow(widget) && widget->isVisible())
                return widget;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return popup() && popup()->windowTitle() == u"弹出页面"_s; }, kPageWaitMs));
    QWidget *popupWindow = popup();
    EXPECT_TRUE(popupWindow->objectName().startsWith(u"FormWB_"_s));
    EXPECT_EQ(popupWindow->size(), QSize(500, 300));
    EXPECT_EQ(popupWindow->geometry().center(), window.geometry().center());
    ASSERT_FALSE(m_handler.calls.isEmpty());
    // popup.html lives in the html folder, so its call is tagged as coming from a program page.
    EXPECT_EQ(m_handler.calls.last().origin, PageOrigin::ProgramPage);

    // Closing the hosted windows must leave no visible popup.
    window.closeHostedWindows();
    EXPECT_TRUE(waitUntil([&] { return popup() == nullptr; }, kPageWaitMs));
}

// The portal browser's navigateAndWait loads a page and waits until the predicate holds, for at
// most kPageWaitMs.
TEST_F(MainWindowPagesTest, HiddenBrowserWaitsForThePortalQuietly)
{
    PageServer signedIn(uR"(<html><body><script>
window.external.ExecCmd("Q8_WEB_LOGGEDIN", "session-1", "");
</script></body></html>)"_s);
    // The refused page only raises an alert and never calls the program.
    PageServer refused(u"<html><body><script>alert('登录失败：密码错误');</script></body></html>"_s);
    m_signIn.webServer = signedIn.address();
    startedWindow();

    m_window->portalBrowser().navigateAndWait(
        signedIn.page(), [this] { return !m_handler.calls.isEmpty(); }, kPageWaitMs);
    ASSERT_EQ(m_handler.calls.size(), 1);
    EXPECT_EQ(m_handler.calls.first().command, u"Q8_WEB_LOGGEDIN"_s);
    EXPECT_EQ(m_handler.calls.first().origin, PageOrigin::WebServer);

    // The failed sign-in ends the wait; its message box is never shown to the teacher.
    m_window->portalBrowser().navigateAndWait(
        refused.page(), [] { return false; }, kPageWaitMs);
    // No modal box is left open after the failed sign-in.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// webServer is a full URL with the path "/q8class". A relative URL handed to OpenPortalUrl is
// appended to that path, and its query keeps the quotes: "/page.jsp?a=1&b='\"x" gives the path
// /q8class/page.jsp.
TEST_F(MainWindowPagesTest, PortalPageOpensIntoTheBrowserThatAskedForIt)
{
    PageServer portal(u"<html><head><title>portal</title></head></html>"_s);
    m_signIn.webServer = u"http://"_s + portal.address() + u"/q8class"_s;
    TfrmQ8CMain &window = startedWindow();
    const auto popupCount = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.begin(), windows.end(), &PagePopupWindow::isPopupWindow);
    };

    // Other windows open portal pages while the main page shows the portal.
    window.mainPage()->load(portal.page());
    ASSERT_TRUE(waitUntil([&] { return window.mainPage()->title() == u"portal"_s; }, kPageWaitMs));

    // newHostedPage(nullptr) gives a page this test owns and deletes.
    const std::unique_ptr<HostedPage> target(window.newHostedPage(nullptr));
    window.OpenPortalUrl(u"/page.jsp?a=1&b='\"x"_s, QString(), target.get());
    ASSERT_TRUE(waitUntil([&] { return target->title() == u"portal"_s; }, kPageWaitMs));
    EXPECT_EQ(target->url().path(), u"/q8class/page.jsp"_s);
    EXPECT_EQ(target->url().query(QUrl::FullyDecoded), u"a=1&b='\"x"_s);
    EXPECT_EQ(popupCount(), 0);

    // With OfflinePreferred set, a full portal URL still opens in the target page, not in a popup
    // window.
    m_state.OfflinePreferred = true;
    const std::unique_ptr<HostedPage> offlineTarget(window.newHostedPage(nullptr));
    window.OpenPortalUrl(portal.page().toString(), QString(), offlineTarget.get());
    ASSERT_TRUE(waitUntil([&] { return offlineTarget->title() == u"portal"_s; }, kPageWaitMs));
    EXPECT_EQ(popupCount(), 0);
}

// The dialog page sets returnValue to "选中:" + 3 and closes itself after 300 ms. The value must
// reach the handler as Q8_WBURL_SETRESULT with "选中:3", from a window sized by the dialog features.
TEST_F(MainWindowPagesTest, APortalPageAskedForAsADialogHandsOverItsReturnValue)
{
    PageServer portal(u"<html><head><title>portal</title></head></html>"_s);
    PageServer dialog(uR"(<html><head><title>对话框</title><script>
window.returnValue = "选中:" + 3;
setTimeout(function () { window.close(); }, 300);
</script></head><body></body></html>)"_s);
    m_signIn.webServer = u"http://"_s + portal.address() + u"/q8class"_s;
    TfrmQ8CMain &window = startedWindow();
    window.show();
    window.mainPage()->load(portal.page());
    ASSERT_TRUE(waitUntil([&] { return window.mainPage()->title() == u"portal"_s; }, kPageWaitMs));
    // Polls every 20 ms for a visible popup and keeps its size, because the dialog closes itself
    // 300 ms after loading.
    QSize dialogSize;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (PagePopupWindow::isPopupWindow(widget) && widget->isVisible())
                dialogSize = widget->size();
        }
    });
    watch.start(20);

    const std::unique_ptr<HostedPage> asking(window.newHostedPage(nullptr));
    window.OpenPortalUrl(dialog.page().toString(), u"dialogWidth:320px;dialogHeight:240px"_s, asking.get());

    // param1 of the first Q8_WBURL_SETRESULT call, or an empty string when there is none.
    const auto setResult = [this] {
        for (const PageCall &call : m_handler.calls)
            if (call.command == u"Q8_WBURL_SETRESULT"_s)
                return call.param1;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !setResult().isEmpty(); }, kPageWaitMs));
    EXPECT_EQ(setResult(), u"选中:3"_s);
    EXPECT_EQ(dialogSize, QSize(320, 240));
    EXPECT_TRUE(asking->url().isEmpty()) << "a dialog opens in a window of its own";
}

TEST_F(MainWindowPagesTest, AScriptErrorOfAPageIsLoggedAndShown)
{
    writePage(u"broken.html"_s, u"<html><head><title>broken</title></head><body><script>\nnoSuchFunction();\n"
                                u"</script></body></html>"_s);
    TfrmQ8CMain &window = startedWindow();
    // Cleared so that the first dialog shown is the script error.
    m_dialogs.shown.clear();

    window.ShowPage(u"broken.html"_s);

    ASSERT_TRUE(waitUntil([this] { return !m_dialogs.shown.isEmpty(); }, kPageWaitMs));
    const QString text = m_dialogs.shown.first();
    EXPECT_TRUE(text.startsWith(u"脚本错误:\r\n2行,0列 错误:\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"noSuchFunction"_s));
    EXPECT_TRUE(text.endsWith(u"broken.html"_s));
}
