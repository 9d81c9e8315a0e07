/*
 * Runs ActivityOperations on the demo school inside the fixture's open transaction. Activities
 * added with addActivity are counted, the newest is found, and ending one changes the examstatus
 * that examStatus reads back from the sheet's activity list.
 */
#include "demo_school.h"

#include "storage/activity_operations.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using ActivityOperationsDatabaseTest = DatabaseTest;

// The stored status of a live activity of the sheet; -1 when there is none of that id.
int examStatus(TOracleSession &session, qint64 sheetId, qint64 activityId)
{
    TQ8OraDBIniFile ini(session);
    // The scan walks every activity row of the sheet until the id matches.
    for (ini.OpenSection(u"TQ8ExamActivity"_s, u"sheets.activities"_s, {u"sheetid"_s}, {sheetId}); !ini.Eof();
         ini.Next()) {
        if (ini.ReadInteger({}, u"id"_s, 0) == activityId)
            return ini.ReadInteger({}, u"examstatus"_s, -1);
    }
    return -1;
}

} // namespace

TEST_F(ActivityOperationsDatabaseTest, TheNewestLiveActivityOfSheetAndClass)
{
    const qint64 older = addActivity(m_session, kDemoSheet, kOtherClass, u"随堂互动"_s);
    const qint64 newest = addActivity(m_session, kDemoSheet, kOtherClass, u"随堂测试"_s);
    // Ids grow with each save, so the later activity has the larger id.
    ASSERT_GT(newest, older);
    ActivityOperations operations(m_session);

    const auto count = operations.ActivityCountAndLatest(kDemoSheet, kOtherClass);
    // GE rather than EQ leaves room for activities of this sheet and class that were stored
    // before.
    EXPECT_GE(count.count, 2);
    EXPECT_EQ(count.latestId, newest);

    qint64 id = 0;
    QString typeName;
    operations.LatestActivity(kDemoSheet, kOtherClass, id, typeName);
    EXPECT_EQ(id, newest);
    EXPECT_EQ(typeName, u"随堂测试"_s);

    // A nonzero id passed in is kept as it is, and the type name stays empty.
    id = older;
    typeName.clear();
    operations.LatestActivity(kDemoSheet, kOtherClass, id, typeName);
    EXPECT_EQ(id, older) << "a known activity is kept";
    EXPECT_TRUE(typeName.isEmpty());

    ASSERT_EQ(examStatus(m_session, kDemoSheet, newest), 0);
    operations.EndActivityOfType(newest, u"随堂测试"_s);
    // Ending the activity moves its status from 0 to 1.
    EXPECT_EQ(examStatus(m_session, kDemoSheet, newest), 1);
}

TEST_F(ActivityOperationsDatabaseTest, NoActivityOfAnUnknownSheet)
{
    ActivityOperations operations(m_session);
    // An unknown sheet yields zeros and leaves both output arguments untouched.
    const auto count = operations.ActivityCountAndLatest(987654, kDemoClass);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(count.latestId, 0);
    qint64 id = 0;
    QString typeName = u"unchanged"_s;
    operations.LatestActivity(987654, kDemoClass, id, typeName);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(typeName, u"unchanged"_s);
}
