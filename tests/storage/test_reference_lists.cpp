#include "demo_school.h"

#include "storage/reference_lists.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using ReferenceListsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(ReferenceListsDatabaseTest, ListsForTheTeacher)
{
    ReferenceLists lists(m_session);
    EXPECT_FALSE(lists.EditionTree().isEmpty());
    EXPECT_FALSE(lists.ListForTeacher(kDemoTeacher, 3).isEmpty());
    EXPECT_EQ(lists.ListForTeacher(kDemoTeacher, 0), QStringList{u"晨曦实验中学"_s});
}
