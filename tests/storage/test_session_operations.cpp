#include "dbclient/oracle_session.h"
#include "dbclient/session_token.h"
#include "storage/session_operations.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using SessionOperationsDatabaseTest = DatabaseTest;

double daysFromNow(OleDate date)
{
    return std::abs(date.days - OleDate::fromDateTime(QDateTime::currentDateTime()).days);
}

} // namespace

TEST_F(SessionOperationsDatabaseTest, SignInAnswersTheTeacherAndTheDatabaseTime)
{
    SessionOperations operations(m_session);
    const auto answer = operations.SignIn(u"teacher"_s, {{}, u"tester"_s, u"127.0.0.1"_s, 4242});
    EXPECT_EQ(answer.userId, 1001);
    EXPECT_EQ(answer.realName, u"李明华"_s);
    EXPECT_EQ(answer.orgId, 100);
    EXPECT_LT(daysFromNow(answer.databaseTime), 1.0 / 24);
}

TEST_F(SessionOperationsDatabaseTest, DatabaseNowIsTheDatabaseClock)
{
    const std::optional<OleDate> now = SessionOperations(m_session).DatabaseNow();
    ASSERT_TRUE(now);
    EXPECT_LT(daysFromNow(*now), 1.0 / 24);
}

TEST_F(SessionOperationsDatabaseTest, ClientLogWaitsForTheTokenOnlyBriefly)
{
    SessionOperations operations(m_session);
    std::latch held(1);
    std::latch checked(1);
    std::thread holder([&] {
        m_session.AcquireToken(SessionToken::kWaitForever);
        held.count_down();
        checked.wait();
        m_session.ReleaseToken();
    });
    held.wait();
    EXPECT_FALSE(operations.UploadClientLog({u"测试日志"_s}, {1001})) << "another thread holds the token";
    checked.count_down();
    holder.join();

    EXPECT_TRUE(operations.UploadClientLog({u"测试日志 1"_s, u"测试日志 2"_s}, {1001, 1001}));
}

TEST(SessionOperations, NothingWithoutAConnection)
{
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    SessionOperations operations(session);
    EXPECT_FALSE(operations.DatabaseNow());
    EXPECT_FALSE(operations.UploadClientLog({u"测试日志"_s}, {1001}));
}
