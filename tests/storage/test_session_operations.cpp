#include "storage/session_operations.h"
#include "support/database_test.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using SessionOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(SessionOperationsDatabaseTest, DatabaseNowIsTheDatabaseClock)
{
    const std::optional<OleDate> now = SessionOperations(m_session).DatabaseNow();
    ASSERT_TRUE(now);
    EXPECT_LT(std::abs(now->days - OleDate::fromDateTime(QDateTime::currentDateTime()).days), 1.0 / 24);
}
