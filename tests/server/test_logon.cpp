/*
 * Tests the server's logon exchange over its tcp port. Each test opens FrameTestClient connections
 * to the fixture's server, logs on with the TestServer account or a variant of it, and compares
 * the text that describe makes of each answer. A logon that succeeds answers "<digits>;VER:5.20"
 * and lets statements run. A refused logon leaves the session answering "Session disconnected",
 * and three refusals on one connection close it. Keys that differ from the server's are reported
 * with one fixed message, and passwords must never reach the server log.
 */
#include "server/server_test.h"

#include <QRegularExpression>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

using Verification = TestSession::Verification;

namespace {

// This is the refusal expected whenever the verification hash the client sends differs from the
// one the server computes from its own keys. It serves both the wrong-verification case and every
// case with changed server keys, and it carries the "error: " prefix that describe adds.
const QString kOtherKeys = u"error: ORA-28040: No matching authentication protocol: [Cipher] ClientCode, "
                           "ClientVerifyText, SessionMultiplier, SessionAddend or SessionUserNameKey differs from "
                           "lectern-server's"_s;

} // namespace

// This fixture only gives the tests a suite name; port() and m_env come from ServerTest.
class Logon : public ServerTest
{
};

TEST_F(Logon, TheRightPasswordAnswersAUniqueSessionAndTheServerVersion)
{
    FrameTestClient first(port(u"tcp"_s));
    FrameTestClient second(port(u"tcp"_s));
    // Two separate connections log on with the same account so that their session ids can be
    // compared.
    const QString firstAnswer = describe(first.logOn(TestServer::kUser, TestServer::kPassword));
    const QString secondAnswer = describe(second.logOn(TestServer::kUser, TestServer::kPassword));

    // The leading digits are the session id that logOn keeps as the audsid.
    const QRegularExpression form(u"^[0-9]+;VER:5\\.20$"_s);
    EXPECT_TRUE(form.match(firstAnswer).hasMatch()) << firstAnswer.toStdString();
    EXPECT_TRUE(form.match(secondAnswer).hasMatch()) << secondAnswer.toStdString();
    // Two sessions of one account must still get different ids.
    EXPECT_NE(first.audsid(), second.audsid());
    // A statement only runs after a logon; compare the answers in
    // RequestsBeforeTheLogonAnswerSessionDisconnected.
    EXPECT_TRUE(isResult(first.execute(u"test.item"_s, {scalar(u"id"_s, WireValue::integer(0))})));
    // The password must not show up anywhere in what the server logged.
    EXPECT_FALSE(m_env.server().log().contains(TestServer::kPassword));
}

TEST_F(Logon, ANameWithMarksOutsideTheCommonIdeographsLogsOn)
{
    // U+3007 and U+00B7 are GBK characters of Chinese names, outside the block of the
    // common ideographs.
    FrameTestClient client(port(u"tcp"_s));
    // logOn sends the name and password GBK-encoded and scrambled, so this logon only succeeds if
    // both marks survive encoding on the client and decoding on the server.
    EXPECT_TRUE(describe(client.logOn(u"欧阳〇·明"_s, u"口令-8"_s)).contains(u";VER:"_s));
    EXPECT_TRUE(isResult(client.execute(u"test.item"_s, {scalar(u"id"_s, WireValue::integer(0))})));
}

TEST_F(Logon, RefusedLogonsLeaveTheSessionLoggedOff)
{
    struct Case
    {
        const char *what;
        QString user;
        QString password;
        Verification verification;
        QString answer;
    };
    // A wrong password and an unknown user get the same message, so a refusal does not reveal
    // which names exist. Only the verification cases get messages of their own.
    const Case cases[] = {
        {"wrong password", TestServer::kUser, u"密码!x"_s, Verification::Right,
         u"error: ORA-01017: invalid username/password; logon denied"_s},
        {"unknown user", u"李老师"_s, TestServer::kPassword, Verification::Right,
         u"error: ORA-01017: invalid username/password; logon denied"_s},
        {"wrong client verification", TestServer::kUser, TestServer::kPassword, Verification::Wrong, kOtherKeys},
        {"no key asked", TestServer::kUser, TestServer::kPassword, Verification::WithoutKey,
         u"error: ORA-28040: No matching authentication protocol"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection for each case keeps the refusals apart, so the three-refusal limit
        // tested below is never reached.
        FrameTestClient client(port(u"tcp"_s));
        // With Verification::WithoutKey, logOn skips the key request and sends no CLIENTTYPEVERIFY
        // field.
        EXPECT_EQ(describe(client.logOn(c.user, c.password, c.verification)), c.answer);
        // After a refusal, the session answers a statement just as it does before any logon.
        EXPECT_EQ(describe(client.execute(u"test.item"_s, {scalar(u"id"_s, WireValue::integer(1))})),
                  u"error: Session disconnected"_s);
    }
    EXPECT_FALSE(m_env.server().log().contains(u"密码!x"_s));
}

TEST_F(Logon, CipherKeysThatDifferFromTheServersAreNamed)
{
    // The client's keys are the defaults; the server has one of them changed. Chinese names
    // unscrambled with other session keys may well read as other Chinese names: the check
    // value of the logon tells the keys apart, not the name.
    struct Case
    {
        const char *what;
        QString serverCipher;
        QString user;
    };
    const Case cases[] = {
        {"session multiplier, latin name", u"SessionMultiplier=1234"_s, u"teacher"_s},
        {"session multiplier, Chinese name", u"SessionMultiplier=1234"_s, TestServer::kUser},
        {"session addend, Chinese name", u"SessionAddend=4321"_s, TestServer::kUser},
        {"user-name key, Chinese name", u"SessionUserNameKey=20818"_s, u"欧阳〇·明"_s},
        {"client code", u"ClientCode=ANOTHER-SITE"_s, TestServer::kUser},
        {"verify text", u"ClientVerifyText=another text"_s, TestServer::kUser},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's options are copied and only the cipher section is replaced. A separate
        // server process then starts with one changed key, while the client keeps the default
        // keys.
        MiddlewareProcess::Options options = m_env.options();
        options.cipherSection = c.serverCipher;
        MiddlewareProcess other(options);
        // ASSERT returns from the whole test, so a server that fails to start ends all remaining
        // cases.
        ASSERT_TRUE(other.error().isEmpty()) << other.error().toStdString();
        FrameTestClient client(other.port(u"tcp"_s));
        EXPECT_EQ(describe(client.logOn(c.user, TestServer::kPassword)), kOtherKeys);
        // On failure, the log of this separate process is printed to help read what went wrong.
        if (HasFailure())
            std::cerr << other.log().toStdString();
    }
}

TEST_F(Logon, ThreeRefusedLogonsEndTheConnection)
{
    FrameTestClient client(port(u"tcp"_s));
    // All three wrong passwords are sent on the same connection; the third refusal must end it.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_TRUE(describe(client.logOn(TestServer::kUser, u"guess"_s)).startsWith(u"error: ORA-01017"_s));
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(Logon, RequestsBeforeTheLogonAnswerSessionDisconnected)
{
    FrameTestClient client(port(u"tcp"_s));
    // Before a logon, every kind of request is answered "Session disconnected", yet the connection
    // stays usable for a logon.
    EXPECT_EQ(describe(client.command(u"[SESSION_COMMIT][AUDSID=1]"_s)), u"error: Session disconnected"_s);
    EXPECT_EQ(describe(client.command(u"[SESSION_KEEPTRACE][GUID=abc]"_s)), u"error: Session disconnected"_s);
    EXPECT_EQ(describe(client.execute(u"test.item"_s)), u"error: Session disconnected"_s);
    EXPECT_EQ(describe(client.fetch(1, 10)), u"error: Session disconnected"_s);
    EXPECT_EQ(describe(client.lobCreate(WireType::Blob)), u"error: Session disconnected"_s);
    EXPECT_TRUE(describe(client.logOn(TestServer::kUser, TestServer::kPassword)).contains(u";VER:"_s))
        << "the session can still log on";
}

TEST_F(Logon, SessionCommandsCheckTheSessionAndLogOffEndsIt)
{
    std::unique_ptr<FrameTestClient> client = loggedOn();
    // A session command with an AUDSID that is not the session's own, or with none at all, is
    // answered "State lost.".
    EXPECT_EQ(describe(client->command(u"[SESSION_COMMIT][AUDSID=999999]"_s)), u"error: State lost."_s);
    EXPECT_EQ(describe(client->command(u"[SESSION_IS_INTRANS]"_s)), u"error: State lost."_s);
    // SESSION_KEEPTRACE is accepted without an AUDSID.
    EXPECT_EQ(describe(client->command(u"[SESSION_KEEPTRACE][GUID={0F1E-22}]"_s)), u"OK"_s);
    // A second logon on a session that is already logged on is refused before its fields are
    // checked.
    EXPECT_EQ(describe(client->command(u"[SESSION_LOGON][USERNAME=00][PASSWORD=00]"_s)),
              u"error: ORA-20999: the session is already logged on"_s);
    // sessionCommand appends the session's own AUDSID. The answer "0" means no transaction is
    // open, while "1" after a save means one is.
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"0"_s);
    // Logging off is answered "OK" as text, and the server then closes the connection.
    EXPECT_EQ(describe(client->sessionCommand(u"[SESSION_LOGOFF]"_s)), u"OK"_s);
    EXPECT_TRUE(client->waitForClose());
}
