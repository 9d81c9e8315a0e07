// Signing in online against a real lectern-server: the registration in the list of online
// users, the heartbeat and its broadcast message, sign-out, class mode and reconnection.
#include "sign_in_fixture.h"
#include "storage/direct_database.h"
#include "support/suite_server.h"
#include "support/wait.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs each test against s_server from SuiteServer, with SignInFixture's sign-in objects and a
// separate DirectDatabase connection for reading and changing rows directly.
class SignInDatabaseTest : public SuiteServer<SignInFixture>
{
protected:
    // Every test needs the server, so a failed start stops the test here with the server's error
    // text instead of failing later on a connection.
    void SetUp() override { ASSERT_TRUE(s_server->started()) << s_server->error().toStdString(); }

    // Builds the login typed on the start page for an online sign-in: the user name, "@@", then
    // the server address. A bare name, as in the class-mode test, signs in offline.
    QString pageUser(const QString &name) const { return name + u"@@"_s + s_server->address(); }

    // Reads one column of the online-users row as text, so the tests compare strings such as "0"
    // and "-1" whatever the column's type.
    QString onlineRow(const QString &column, qint64 rowId)
    {
        // The column name is spliced into the SQL, so callers pass non-ASCII columns already
        // quoted ("\"最后活跃时间\""). Only the row id goes in as parameter $1.
        const QByteArray sql = (u"select "_s + column + u"::text from \"q8c_在线用户列表\" where id = $1"_s).toUtf8();
        return m_database.value(sql.constData(), {QString::number(rowId)});
    }

    // Writes the SystemBroadcastMessage control row, which the heartbeat test expects to arrive as
    // broadcastMessageArrived. An empty text clears it again.
    void setBroadcastMessage(const QString &text)
    {
        m_database.value("update \"系统控制项\" set \"控制参数\" = $1 where \"名称\" = 'SystemBroadcastMessage'",
                         {text});
    }

    // A connection separate from m_session, so the tests see only what the controller has
    // committed.
    DirectDatabase m_database;
};

} // namespace

TEST_F(SignInDatabaseTest, OnlineSignInRegistersTheClientAndTheHeartbeatKeepsItUntilSignOut)
{
    ASSERT_TRUE(m_signIn.SignInFromPage(pageUser(u"teacher"_s), u"lectern"_s))
        << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(m_signIn.signedInOnline());
    EXPECT_EQ(m_teacher.userId, 1001);
    EXPECT_EQ(m_teacher.realName, u"李明华"_s);
    EXPECT_EQ(m_session.logonDatabase(), s_server->address());
    EXPECT_TRUE(logged(u"teacher 连接服务成功 - "_s));
    // The registration's row id is positive while signed in online and becomes -1 after sign-out.
    const qint64 rowId = m_signIn.onlineUserRowId();
    ASSERT_GT(rowId, 0);
    EXPECT_EQ(onlineRow(u"datalevel"_s, rowId), u"0"_s) << "committed, visible to the heartbeat's own session";

    // Taken before the heartbeat starts, so the wait below can tell a heartbeat update apart from
    // the value written at sign-in.
    const QString activeAtSignIn = onlineRow(u"\"最后活跃时间\""_s, rowId);
    setBroadcastMessage(u"今晚十点系统维护"_s);
    int announced = 0;
    // Handles the signal as the application would; ShowBroadcastMessage puts the text into
    // m_dialogs.shown, which the waits check.
    QObject::connect(&m_signIn, &SignInController::broadcastMessageArrived, [&] {
        ++announced;
        m_signIn.ShowBroadcastMessage();
    });
    // Short timing, so several heartbeats run within the waits below.
    m_signIn.setHeartbeatTiming({std::chrono::milliseconds(100), std::chrono::milliseconds(20)});
    m_signIn.AfterSignIn();
    EXPECT_TRUE(m_signIn.heartbeatRunning());
    EXPECT_TRUE(waitUntil([&] { return m_dialogs.shown.contains(u"今晚十点系统维护"_s); }));
    EXPECT_TRUE(waitUntil([&] { return onlineRow(u"\"最后活跃时间\""_s, rowId) != activeAtSignIn; }));
    // The condition never holds, so this simply waits 300 ms while further heartbeats find the
    // same message in the table. The count below then shows it was not shown again.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_dialogs.shown.count(u"今晚十点系统维护"_s), 1) << "a message is shown once";
    // Clears the message so that later tests against the same server do not receive it.
    setBroadcastMessage({});

    // Sign-out stops the heartbeat, forgets the row id and leaves the row with datalevel -1;
    // onlineRow still finds the row.
    m_signIn.SignOut();
    EXPECT_FALSE(m_signIn.heartbeatRunning());
    EXPECT_EQ(m_signIn.onlineUserRowId(), -1);
    EXPECT_EQ(onlineRow(u"datalevel"_s, rowId), u"-1"_s);
    EXPECT_FALSE(m_state.SignedIn);
    EXPECT_FALSE(m_session.connected());
}

TEST_F(SignInDatabaseTest, ShiftSkipsTheHeartbeatAndAWrongPasswordIsRefused)
{
    // With Shift held at sign-in, the controller records kSkipMarker, and AfterSignIn then starts
    // no heartbeat.
    m_keys.shift = true;
    ASSERT_TRUE(m_signIn.SignInFromPage(pageUser(u"teacher"_s), u"lectern"_s));
    EXPECT_EQ(m_signIn.skipMarker(), SignInController::kSkipMarker);
    m_signIn.AfterSignIn();
    EXPECT_FALSE(m_signIn.heartbeatRunning());
    m_signIn.SignOut();

    m_keys.shift = false;
    // A wrong password is refused: teacher data stays zeroed, the failure is logged and no session
    // remains connected.
    EXPECT_FALSE(m_signIn.SignInFromPage(pageUser(u"teacher"_s), u"wrong"_s));
    EXPECT_FALSE(m_state.SignedIn);
    EXPECT_EQ(m_teacher.userId, 0);
    EXPECT_TRUE(logged(u"teacher 连接服务失败 - "_s));
    EXPECT_FALSE(m_session.connected());
}

// In class mode the online sign-in refreshes the teacher's record from the server; what is
// saved then on the stick opens offline with the login the teacher types.
TEST_F(SignInDatabaseTest, ClassModeRecordSavedOnlineOpensOffline)
{
    m_state.ClassMode = true;
    ASSERT_TRUE(m_signIn.SignInFromPage(pageUser(u"teacher"_s), u"lectern"_s))
        << m_dialogs.shown.join(u'|').toStdString();
    ASSERT_NE(m_signIn.teacherRecord(), nullptr);
    // In class mode the record from the server carries the class suffix "@[CX001]" in its user
    // name.
    EXPECT_EQ(m_signIn.teacherRecord()->UserName, u"teacher@[CX001]"_s);
    m_signIn.teacherRecord()->SaveToFile(stick());
    m_signIn.SignOut();

    m_state.ClassMode = false;
    // The bare name with no "@@address" signs in offline from the record saved on the stick. It
    // gives the same userId, 1001, as online.
    ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher"_s, u"lectern"_s)) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(m_state.OfflinePreferred);
    EXPECT_EQ(m_teacher.userId, 1001);
    m_signIn.SignOut();
}

TEST_F(SignInDatabaseTest, AnErrorAfterTheSessionWasLostLogsOnAgain)
{
    ASSERT_TRUE(m_signIn.SignInFromPage(pageUser(u"teacher"_s), u"lectern"_s));
    // Drops the connection behind the controller's back; the "Session disconnected" error then
    // makes the handler log on again, show kReconnected with its title and log it.
    m_session.LogOff();
    m_errors.HandleAppError(u"Session disconnected"_s);
    EXPECT_TRUE(m_session.connected());
    EXPECT_EQ(m_dialogs.shown.last(), AppErrorHandler::kReconnected);
    EXPECT_EQ(m_dialogs.shownTitles.last(), AppErrorHandler::kReconnectedTitle);
    EXPECT_TRUE(logged(AppErrorHandler::kReconnected));
    m_signIn.SignOut();
}
