// What happens before every logon of the program's database session: the proxy chosen
// from the browser's settings, and the server address box that Alt and Ctrl bring up.
#include "app/before_logon.h"
#include "dbclient/http_name_server_fetcher.h"
#include "dbclient/proxy_selection.h"
#include "sign_in_fixture.h"
#include "support/test_helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The address the session logs on with when no proxy applies.
const QString kAddress = u"db.school:8661"_s;

class BeforeLogonTest : public SignInFixture
{
protected:
    // The browser has one HTTP proxy for every protocol: only the web entry can use it.
    HttpNameServerFetcher m_fetcher;
    ProxySelection m_proxies {{u"10.0.0.1:8080"_s, u"localhost"_s}, m_fetcher};
    // Declared after m_proxies, which it takes, since members are built in declaration order.
    BeforeLogon m_beforeLogon {m_proxies, m_context, m_keys, m_dialogs};

    // Each test starts from the plain address.
    void SetUp() override { m_session.setLogonDatabase(kAddress); }
};

} // namespace

TEST_F(BeforeLogonTest, TheProxyChosenReplacesTheAddressAndIsLogged)
{
    m_beforeLogon(m_session);
    EXPECT_EQ(m_session.logonDatabase(), kAddress) << "no SOCKS proxy, no lookup, no web entry";
    EXPECT_FALSE(logged(u"准备使用代理服务器登录"_s));

    m_context.isapiServer = u"http://web.school/entry"_s;
    m_beforeLogon(m_session);
    EXPECT_EQ(m_session.logonDatabase(), u"http://web.school/entry?proxy=10.0.0.1:8080"_s);
    EXPECT_TRUE(logged(u"准备使用代理服务器登录，地址：http://web.school/entry?proxy=10.0.0.1:8080"_s));
    EXPECT_TRUE(m_dialogs.asked.isEmpty()) << "no box without Alt and Ctrl";

    m_session.setLogonDatabase(kAddress);
    m_context.isapiServer = u"http://web.school/entry?proxy=teacher:secret@10.0.0.9:80"_s;
    m_beforeLogon(m_session);
    EXPECT_EQ(m_session.logonDatabase(), m_context.isapiServer);
    EXPECT_TRUE(logged(u"地址：http://web.school/entry?proxy=teacher:*****@10.0.0.9:80"_s));
    EXPECT_FALSE(logged(u"secret"_s));
}

// proxiedAddress gives the same address without a session and logs it the same way.
TEST_F(BeforeLogonTest, ABackgroundSessionsAddressGoesThroughTheSameProxy)
{
    EXPECT_EQ(m_beforeLogon.proxiedAddress(kAddress), kAddress);
    m_context.isapiServer = u"http://web.school/entry"_s;
    EXPECT_EQ(m_beforeLogon.proxiedAddress(kAddress), u"http://web.school/entry?proxy=10.0.0.1:8080"_s);
    EXPECT_TRUE(logged(u"准备使用代理服务器登录，地址：http://web.school/entry?proxy=10.0.0.1:8080"_s));
}

// With Alt and Ctrl held, the box asks for the address and offers the current one. Answers are
// trimmed. "abc" is taken, while "ab" and " a " fail with kInvalidInput; an empty answer or "0"
// keeps the current address.
TEST_F(BeforeLogonTest, TheAddressBoxAnswers)
{
    struct Case
    {
        QString answer;
        QString address; // empty: "输入无效"
    };
    const Case cases[] = {
        {u"  db2.school:8661 "_s, u"db2.school:8661"_s},
        {u"abc"_s, u"abc"_s},
        {QString(), kAddress},
        {u"0"_s, kAddress},
        {u" 0 "_s, kAddress},
        {u"ab"_s, {}},
        {u" a "_s, {}},
    };
    m_keys.alt = true;
    m_keys.control = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        m_session.setLogonDatabase(kAddress);
        m_dialogs.textAnswers = {c.answer};
        m_dialogs.asked.clear();
        if (c.address.isEmpty()) {
            EXPECT_EQ(errorText([&] { m_beforeLogon(m_session); }), BeforeLogon::kInvalidInput);
        } else {
            m_beforeLogon(m_session);
            EXPECT_EQ(m_session.logonDatabase(), c.address);
        }
        // ScriptedDialogs records the box as title|question|default.
        EXPECT_EQ(m_dialogs.asked, QStringList {u"连接APPSERVER|请输入服务器地址：|"_s + kAddress});
    }
}

// Ctrl alone asks nothing, and the logon runs and fails against port 1. With Alt added, the
// cancelled box throws LogonCancelled, and handing its text to the error handler shows nothing.
TEST_F(BeforeLogonTest, CancellingTheBoxAbandonsTheLogonSilently)
{
    // Nothing listens on this port: a logon that runs fails at once.
    m_session.setLogonDatabase(u"127.0.0.1:1"_s);
    m_session.setBeforeLogon(m_beforeLogon);
    m_keys.control = true;
    // nullopt stands for a cancelled box.
    m_dialogs.textAnswers = {std::nullopt};
    EXPECT_FALSE(errorText([&] { m_session.LogOn(); }).isEmpty()) << "Ctrl alone asks nothing: the logon runs";
    EXPECT_TRUE(m_dialogs.asked.isEmpty());

    m_keys.alt = true;
    try {
        m_session.LogOn();
        ADD_FAILURE() << "the logon went on";
    } catch (const LogonCancelled &cancelled) {
        m_errors.HandleAppError(cancelled.text());
    }
    EXPECT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_FALSE(m_session.connected());
    EXPECT_TRUE(m_dialogs.shown.isEmpty()) << "a cancelled logon is no error to show";
}
