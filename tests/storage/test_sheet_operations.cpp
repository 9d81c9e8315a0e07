/*
 * Checks that previewing the next sheet code takes none, and that a sheet counts as used once an
 * activity exists for it.
 */
#include "demo_school.h"

#include "storage/sheet_operations.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using SheetOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(SheetOperationsDatabaseTest, APreviewTakesNoSheetCode)
{
    SheetOperations operations(m_session);
    const QString preview = operations.NextSheetCode(true);
    // Two previews in a row answer the same code.
    EXPECT_EQ(operations.NextSheetCode(true), preview) << "a preview takes no code";
    // Taking a code answers the previewed one, so the next preview moves on.
    EXPECT_EQ(operations.NextSheetCode(false), preview);
    EXPECT_NE(operations.NextSheetCode(true), preview);
}

TEST_F(SheetOperationsDatabaseTest, ASheetIsUsedOnceAClassRanIt)
{
    SheetOperations operations(m_session);
    constexpr qint64 kUnknownSheet = 987654;
    EXPECT_FALSE(operations.SheetHasActivities(kUnknownSheet));
    // Adding an activity in the open transaction is enough for the sheet to count as used.
    addActivity(m_session, kDemoSheet, kDemoClass, u"随堂互动"_s);
    EXPECT_TRUE(operations.SheetHasActivities(kDemoSheet));
}
