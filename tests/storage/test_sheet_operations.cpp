#include "storage/sheet_operations.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

namespace {

using SheetOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(SheetOperationsDatabaseTest, APreviewTakesNoSheetCode)
{
    SheetOperations operations(m_session);
    const QString preview = operations.NextSheetCode(true);
    EXPECT_EQ(operations.NextSheetCode(true), preview) << "a preview takes no code";
    EXPECT_EQ(operations.NextSheetCode(false), preview);
}
