// The rules of the page bridge without a browser: the call format, where a page comes from,
// the texts of pages that fail to open, the pop-up size and the portal page scripts.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/main_controller.h"
#include "app/main_window_event.h"
#include "app/page_bridge.h"
#include "app/page_bridge_navigation.h"
#include "app/page_bridge_origin.h"
#include "app/page_bridge_portal.h"
#include "app/sign_in_context.h"
#include "core/local_settings.h"
#include "core/program_paths.h"
#include "support/scripted_dialogs.h"
#include "support/test_log.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A prompt counts as a call only when its message equals this marker.
const QString kMarker = PageBridge::kPromptMarker;

} // namespace

// parseCall accepts the marker message with a text that is a JSON array of exactly three strings.
// The strings come back decoded, so the escaped \"x\" becomes "x" with its quotes.
TEST(PageBridgeTest, ACallIsTheMarkerWithExactlyThreeStrings)
{
    const auto call = PageBridge::parseCall(kMarker, uR"(["Q8_GET","名字","\"x\""])"_s);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->command, u"Q8_GET"_s);
    EXPECT_EQ(call->param1, u"名字"_s);
    EXPECT_EQ(call->param2, u"\"x\""_s);

    // The filler alone is kMaxCallChars characters long, so the whole text goes over that limit.
    const QString oversized = uR"(["a","%1",""])"_s.arg(QString(PageBridge::kMaxCallChars, u'x'));
    // Every pair fails for one reason: a different message, two or four items, a number or null
    // among them, an object, an unclosed array, a bare string, empty text, or text over the size
    // limit.
    const std::pair<QString, QString> notCalls[] = {
        {u"Please enter"_s, uR"(["a","b","c"])"_s},
        {kMarker, uR"(["a","b"])"_s},
        {kMarker, uR"(["a","b","c","d"])"_s},
        {kMarker, uR"(["a",1,"c"])"_s},
        {kMarker, uR"(["a",null,"c"])"_s},
        {kMarker, uR"({"0":"a","1":"b","2":"c"})"_s},
        {kMarker, uR"(["a","b","c")"_s},
        {kMarker, u"\"abc\""_s},
        {kMarker, QString()},
        {kMarker, oversized},
    };
    for (const auto &[message, text] : notCalls) {
        SCOPED_TRACE(text.left(60).toStdString());
        EXPECT_FALSE(PageBridge::parseCall(message, text));
    }
}

// The marker sits in the script as the first item of a one-item array literal, ["marker"][0], so
// the page reads it as a plain string value.
TEST(PageBridgeTest, TheInjectedScriptCarriesTheMarkerAsAStringLiteral)
{
    const QString script = PageBridge::injectedScript();
    EXPECT_TRUE(script.contains(u"[\""_s + kMarker + u"\"][0]"_s));
    EXPECT_TRUE(script.contains(u"ExecCmd"_s));
}

// The rule is built from the program's html folder and a web server written as host:port/path. A
// file address is a program page only when it is on the local host and, after its dot segments are
// resolved, still inside that folder. An encoded %2e%2e or a sibling folder such as htmlx is a
// stranger. A web server match needs http, the same host in any case and the same port, with the
// path ignored. A missing port, https, a longer host or the host placed in the query are
// strangers.
TEST(PageOriginRuleTest, ProgramPagesWebServerAndStrangers)
{
    const PageOriginRule rule(u"/opt/lectern/html/"_s, u"portal.school.cn:8080/q8class"_s);
    const std::pair<const char *, PageOrigin> cases[] = {
        {"file:///opt/lectern/html/start.html", PageOrigin::ProgramPage},
        {"file:///opt/lectern/html/html1.1/login.html?x=1#top", PageOrigin::ProgramPage},
        {"file:///opt/lectern/html/sub/../start.html", PageOrigin::ProgramPage},
        {"file:///opt/lectern/html/../secret.html", PageOrigin::Stranger},
        {"file:///opt/lectern/html/%2e%2e/secret.html", PageOrigin::Stranger},
        {"file:///opt/lectern/htmlx/start.html", PageOrigin::Stranger},
        {"file:///opt/lectern/html", PageOrigin::Stranger},
        {"file://otherhost/opt/lectern/html/start.html", PageOrigin::Stranger},
        {"file:///tmp/start.html", PageOrigin::Stranger},
        {"http://portal.school.cn:8080/q8class/index.jsp", PageOrigin::WebServer},
        {"http://PORTAL.school.cn:8080/other/page.jsp", PageOrigin::WebServer},
        {"http://portal.school.cn/q8class/index.jsp", PageOrigin::Stranger},
        {"https://portal.school.cn:8080/q8class/index.jsp", PageOrigin::Stranger},
        {"http://portal.school.cn.evil.cn:8080/q8class/", PageOrigin::Stranger},
        {"http://evil.cn:8080/?portal.school.cn:8080", PageOrigin::Stranger},
        {"about:blank", PageOrigin::Stranger},
        {"data:text/html,<p>x</p>", PageOrigin::Stranger},
    };
    for (const auto &[address, origin] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(rule.originOf(QUrl(QString::fromUtf8(address))), origin);
    }
}

// A port written out that equals the scheme's default still matches: 443 for https, and 80 for a
// bare host, which is read as http. An empty web server matches no http page, and an empty folder
// matches no file page.
TEST(PageOriginRuleTest, DefaultPortsAndAMissingWebServer)
{
    EXPECT_EQ(PageOriginRule(u"/h"_s, u"https://portal.cn/"_s).originOf(QUrl(u"https://portal.cn:443/a"_s)),
              PageOrigin::WebServer);
    EXPECT_EQ(PageOriginRule(u"/h"_s, u"portal.cn"_s).originOf(QUrl(u"http://portal.cn:80/a"_s)),
              PageOrigin::WebServer);
    EXPECT_EQ(PageOriginRule(u"/h"_s, QString()).originOf(QUrl(u"http://portal.cn/a"_s)), PageOrigin::Stranger);
    EXPECT_EQ(PageOriginRule(QString(), QString()).originOf(QUrl(u"file:///start.html"_s)), PageOrigin::Stranger);
}

// The start and sign-in pages always get a show-only error that ends with the reinstall hint. Any
// other page gets a question about returning to the sign-in page when there is no web session, and
// no error at all when there is one.
TEST(PageNavigationTest, FailedPagesAreWordedByWhatFailed)
{
    const QString start = u"file:///opt/lectern/html/start.html"_s;
    const QString login = u"file:///opt/lectern/html/html1.1/login.html"_s;
    const QString portal = u"http://portal.cn/index.jsp"_s;
    const QString hint = u"\r\n可能缺失了必要的文件，请重新安装程序以解决此问题。"_s;
    struct Case
    {
        QString address;
        bool hasWebSession;
        // Left empty when no error is expected; the command field is then unused.
        std::optional<QString> text;
        int command;
    };
    const Case cases[] = {
        {start, true, u"打开启动页面失败：\r\n"_s + start + hint, MainWindowEvent::ShowPageError},
        {login, false, u"打开登录页面失败：\r\n"_s + login + hint, MainWindowEvent::ShowPageError},
        {portal, false,
         u"打开以下页面失败：\r\n"_s + portal + u"\r\n单击“确定”返回登录页面，单击“取消”停留在当前页面。"_s,
         MainWindowEvent::AskPageError},
        {portal, true, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const auto error = PageNavigation::navigationError(c.address, c.hasWebSession);
        ASSERT_EQ(error.has_value(), c.text.has_value());
        if (error) {
            EXPECT_EQ(error->text, *c.text);
            EXPECT_EQ(error->command, c.command);
        }
    }
}

// The field must have its exact case, Q8CWinSize=w,h, and must stand at the start of the address
// or after '&'. Right after '?' it is not read. Both numbers must be positive integers; a
// lowercase name, a different name, a single number or letters give no size.
TEST(PageNavigationTest, PopUpSizeFromTheAddress)
{
    const std::pair<const char *, std::optional<QSize>> cases[] = {
        {"http://p/a.jsp?q8cwinsize=1&Q8CWinSize=800,600&x=1", QSize(800, 600)},
        {"Q8CWinSize=640,480&popup.html", QSize(640, 480)},
        {"http://p/a.jsp?Q8CWinSize=640,480&", std::nullopt},
        {"http://p/a.jsp?x=1&Q8CWinSize=320,200", QSize(320, 200)},
        {"http://p/a.jsp?x=1&Q8CWinSize=0,200&", std::nullopt},
        {"http://p/a.jsp?x=1&Q8CWinSize=-5,200&", std::nullopt},
        {"http://p/a.jsp?x=1&Q8CWinSize=800&", std::nullopt},
        {"http://p/a.jsp?x=1&Q8CWinSize=a,b&", std::nullopt},
        {"http://p/a.jsp?x=1&q8cwinsize=800,600&", std::nullopt},
        {"http://p/a.jsp?x=1&Q8CSize=800,600&", std::nullopt},
    };
    for (const auto &[address, size] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(PageNavigation::requestedWindowSize(QString::fromUtf8(address)), size);
    }
}

// dialogSize needs both dialogWidth and dialogHeight among semicolon-separated name:value
// features, with names in any case and spaces ignored. Values are plain numbers or px. A missing
// side, zero, a negative number, em units or an over-large value give no size.
TEST(PageNavigationTest, DialogSizeFromItsFeatures)
{
    const std::pair<const char *, std::optional<QSize>> cases[] = {
        {"dialogWidth:500px;dialogHeight:300px", QSize(500, 300)},
        {" dialogHeight : 240 ; status:no; DIALOGWIDTH:320PX ", QSize(320, 240)},
        {"dialogWidth:500px", std::nullopt},
        {"dialogWidth:0px;dialogHeight:300px", std::nullopt},
        {"dialogWidth:-5;dialogHeight:300", std::nullopt},
        {"dialogWidth:50em;dialogHeight:300px", std::nullopt},
        {"dialogWidth:9999999;dialogHeight:300", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[features, size] : cases) {
        SCOPED_TRACE(features);
        EXPECT_EQ(PageNavigation::dialogSize(QString::fromUtf8(features)), size);
    }
}

TEST(PortalPagesTest, ServerRelativeAddressesGetThePortalFolder)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/a.jsp", "http://p/q8class", "/q8class/a.jsp"},
        {"/a.jsp", "http://p/q8class/", "/q8class/a.jsp"},
        {"/a.jsp", "http://p/q8cku", "/q8cku/a.jsp"},
        {"/a.jsp", "http://p/q8class/q8cku", "/q8class/a.jsp"},
        {"/a.jsp", "http://p/", "/a.jsp"},
        {"a.jsp", "http://p/q8class", "a.jsp"},
        {"http://x/a.jsp", "http://p/q8class", "http://x/a.jsp"},
    };
    for (const auto &[url, server, expected] : cases) {
        SCOPED_TRACE(url + std::string(" ") + server);
        EXPECT_EQ(PortalPages::portalAddress(QString::fromUtf8(url), QString::fromUtf8(server)),
                  QString::fromUtf8(expected));
    }
}

// openScript puts the address into a one-item array literal with its quote and backslash escaped.
// The quote in the address therefore cannot end the string, and the whole call stays a single
// window.open.
TEST(PortalPagesTest, TheUrlAndFeaturesStayStringLiterals)
{
    const QString url = u"/a.jsp?x=\");alert(1);//</script>"_s;
    EXPECT_EQ(PortalPages::openScript(url), u"window.open([\"/a.jsp?x=\\\");alert(1);//</script>\"][0]);"_s);
}

// A real controller built on temporary paths and settings. reportPageError posts its work, so
// sendPostedEvents has to run it. A show-only error displays its text; an asked error asks, and
// only the confirmed answer requests the sign-in page, so two questions give one request.
TEST(PageErrorMessagesTest, StoredTextIsShownOrOffersTheSignInPage)
{
    QTemporaryDir dir;
    const ProgramPaths paths(dir.path() + u"/lectern"_s, dir.path());
    const CommandLine commandLine;
    TestLog log;
    LocalSettings settings;
    settings.setFilePath(dir.path() + u"/lectern.ini"_s);
    AppState state;
    SignInContext signIn;
    ScriptedDialogs dialogs;
    MainController controller(paths, commandLine, settings, state, log.clock(), signIn, dialogs);
    int signInPages = 0;
    QObject::connect(&controller, &MainController::signInPageRequested, [&] { ++signInPages; });

    controller.reportPageError(u"打开启动页面失败"_s, MainWindowEvent::ShowPageError);
    QCoreApplication::sendPostedEvents(&controller);
    EXPECT_EQ(dialogs.shown, QStringList {u"打开启动页面失败"_s});

    for (const bool ok : {false, true}) {
        dialogs.confirmAnswer = ok;
        controller.reportPageError(u"打开以下页面失败"_s, MainWindowEvent::AskPageError);
        // A second round of posted events is flushed, so work posted during the first round also
        // runs before the checks.
        QCoreApplication::sendPostedEvents(&controller);
        QCoreApplication::sendPostedEvents(&controller);
    }
    EXPECT_EQ(dialogs.asked, (QStringList {u"打开以下页面失败"_s, u"打开以下页面失败"_s}));
    EXPECT_EQ(signInPages, 1);
}
