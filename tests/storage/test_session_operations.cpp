/*
 * Checks the session-level operations: sign-in answers and the database clock, client log uploads
 * that give up quickly on a held session token and commit nothing of another open save, and the
 * behaviour without any connection.
 */
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "dbclient/session_token.h"
#include "storage/session_operations.h"
#include "storage/statement_runner.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

using SessionOperationsDatabaseTest = DatabaseTest;

// Absolute difference in days between the given date and the local clock.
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
    // 1/24 of a day is one hour of tolerance between database and local clock.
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
    // held makes sure the thread has the token before the upload tries. checked keeps it held
    // until the check is done.
    std::latch held(1);
    std::latch checked(1);
    std::thread holder([&] {
        m_session.AcquireToken(SessionToken::kWaitForever);
        held.count_down();
        checked.wait();
        m_session.ReleaseToken();
    });
    held.wait();
    // The upload gives up and answers false instead of waiting for the token.
    EXPECT_FALSE(operations.UploadClientLog({u"测试日志"_s}, {1001})) << "another thread holds the token";
    checked.count_down();
    holder.join();

    // Two log lines with one user id each succeed once the token is free.
    EXPECT_TRUE(operations.UploadClientLog({u"测试日志 1"_s, u"测试日志 2"_s}, {1001, 1001}));
}

TEST_F(SessionOperationsDatabaseTest, TheClientLogCommitsNothingOfAnOpenSave)
{
    const StatementRunner statements(m_session);
    // The millisecond timestamp makes the memo unique, so the checks find only this test's
    // activity.
    const QString memo = u"{CLIENT-LOG-%1}"_s.arg(QDateTime::currentMSecsSinceEpoch());
    const QStringList activityBinds = {u"res_id"_s,  u"datalevel"_s, u"sheetid"_s,    u"classid"_s,
                                       u"caption"_s, u"typename"_s,  u"memo"_s,       u"currentquestion"_s,
                                       u"orgid"_s,   u"creator"_s,   u"createdate"_s, u"examstatus"_s};
    // Stores an activity in the session's open transaction without committing.
    const auto saved = statements.run(u"activities.save"_s, activityBinds,
                                      {0, 1, 1, 1, u"日志测试"_s, u"随堂测试"_s, memo, 1, 100, 1001, QVariant(), 0});
    const qint64 activityId = saved->GetVariable(u"res_id"_s).toInteger();
    ASSERT_GT(activityId, 0);

    // The upload runs in the same session while the save is open.
    ASSERT_TRUE(SessionOperations(m_session).UploadClientLog({u"保存中的日志"_s}, {1001}));
    // The save goes on in the same transaction after the upload.
    statements.run(u"activities.save"_s, activityBinds,
                   {activityId, 2, 1, 1, u"日志测试 2"_s, u"随堂测试"_s, memo, 2, 100, 1001, QVariant(), 0});

    const auto activitiesOfSheet = [](TOracleSession &session) {
        QStringList memos;
        const auto query = StatementRunner(session).run(u"sheets.activities"_s, {u"sheetid"_s}, {1});
        for (; !query->Eof(); query->Next())
            memos.append(fieldText(*query, u"memo"_s));
        return memos;
    };
    EXPECT_TRUE(activitiesOfSheet(m_session).contains(memo)) << "the save is still open in its session";
    TOracleSession other(m_dialogs);
    signIn(other);
    // Another session does not see the activity, so the upload committed none of it.
    EXPECT_FALSE(activitiesOfSheet(other).contains(memo)) << "nothing of the save was committed";
    // The rollback removes the activity from the session's own view as well.
    m_session.Rollback();
    EXPECT_FALSE(activitiesOfSheet(m_session).contains(memo));
}

// A session that never logged on: DatabaseNow answers empty and the upload answers false, neither
// of them throwing.
TEST(SessionOperations, NothingWithoutAConnection)
{
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    SessionOperations operations(session);
    EXPECT_FALSE(operations.DatabaseNow());
    EXPECT_FALSE(operations.UploadClientLog({u"测试日志"_s}, {1001}));
}
