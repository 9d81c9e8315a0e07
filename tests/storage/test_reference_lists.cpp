/*
 * Checks the reference lists read for the demo teacher: kinds of teacher lists, grades and courses
 * with their ids, question types reached through a type or a sheet, and generic rows of a
 * statement.
 */
#include "demo_school.h"

#include "storage/reference_lists.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using ReferenceListsDatabaseTest = DatabaseTest;
using NamedId = ReferenceLists::NamedId;

} // namespace

TEST_F(ReferenceListsDatabaseTest, ListsForTheTeacher)
{
    ReferenceLists lists(m_session);
    EXPECT_FALSE(lists.EditionTree().isEmpty());
    // Kind 3 gives a non-empty list, and kind 0 gives just the school's name.
    EXPECT_FALSE(lists.ListForTeacher(kDemoTeacher, 3).isEmpty());
    EXPECT_EQ(lists.ListForTeacher(kDemoTeacher, 0), QStringList{u"晨曦实验中学"_s});
    // The teacher's course plans are in classes of grade seven, for mathematics.
    EXPECT_EQ(lists.GradesForTeacher(kDemoTeacher),
              (QList<NamedId>{{u"七年级 *"_s, 11}, {u"八年级"_s, 12}, {u"九年级"_s, 13}}));
    EXPECT_EQ(lists.CoursesForTeacher(kDemoTeacher), (QList<NamedId>{{u"数学"_s, 2}}));
}

TEST_F(ReferenceListsDatabaseTest, QuestionTypesOfTheSubjectOfATypeOrASheet)
{
    ReferenceLists lists(m_session);
    constexpr qint64 kMathematicsChapter = 31;
    // The mathematics chapter type and the demo sheet lead to the same subject, so both give the
    // same list.
    const auto ofType = lists.QuestionTypesForType(kMathematicsChapter);
    const auto ofSheet = lists.QuestionTypesForSheet(kDemoSheet);
    ASSERT_FALSE(ofType.isEmpty());
    // Entries have the form id=name, with extra data in relaInfo.
    EXPECT_EQ(ofType[0].entry, u"41=单选题"_s);
    EXPECT_EQ(ofType[0].relaInfo, u"1"_s);
    ASSERT_EQ(ofType.size(), ofSheet.size());
    for (qsizetype i = 0; i < ofType.size(); ++i)
        EXPECT_EQ(ofType[i].entry, ofSheet[i].entry);
}

TEST_F(ReferenceListsDatabaseTest, NameValueRowsOfANameColumnHaveOneItem)
{
    ReferenceLists lists(m_session);
    const QStringList categories = lists.ListForTeacher(kDemoTeacher, 3);
    // With no binds, the statement's rows match kind 3 of ListForTeacher item by item, each row a
    // one-item list.
    const auto rows = lists.NameValueRows(u"ops.list_sheet_categories"_s, {}, {});
    ASSERT_EQ(rows.size(), categories.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], QVariantList{categories[i]});
}
