// The page lists read from the school's server, against a real lectern-server and the demo
// school: teacher 1001 teaches 数学 with 人教版数学七年级上册 in classes 1 and 2.
#include "app/page_command_server_lists.h"
#include "dbclient/oracle_query.h"
#include "storage/statement_runner.h"
#include "support/database_test.h"
#include "support/test_helpers.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both the list reader and addActivity use the fixture's m_session, so the lists read below see
// activities that were never committed.
class PageListsDatabaseTest : public DatabaseTest
{
protected:
    // A new activity of the demo sheet, left uncommitted.
    qint64 addActivity(int classId, const QString &memo)
    {
        // Saves with res_id 0 and returns the res_id field the query then holds. Sheet 1 is the
        // sheet listed as id 1 for unit 31, and each call gets its own memo.
        const auto query = StatementRunner(m_session).run(u"activities.save"_s,
                                                          {u"res_id"_s, u"datalevel"_s, u"sheetid"_s, u"classid"_s,
                                                           u"caption"_s, u"typename"_s, u"memo"_s, u"currentquestion"_s,
                                                           u"orgid"_s, u"creator"_s, u"createdate"_s, u"examstatus"_s},
                                                          {0, 1, 1, classId, u"第一节"_s, u"随堂测试"_s, memo, 0, 100,
                                                           1001, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), 0});
        return fieldInteger(*query, u"res_id"_s);
    }

    ServerPageListsFromDatabase m_lists {m_session};
};

TEST_F(PageListsDatabaseTest, TeachingUnitsOfTheTeachersCourseSet)
{
    const QString units = u"[{id:31,pid:22,name:\"第一章 有理数\",level:1,childcount:0},"
                          u"{id:32,pid:22,name:\"第二章 整式的加减\",level:1,childcount:0},"
                          u"{id:33,pid:22,name:\"第三章 一元一次方程\",level:1,childcount:0}]"_s;
    // Classes 1 and 2 share the teacher's course set, so both give the same three units under
    // parent 22.
    EXPECT_EQ(m_lists.sections(1, u"数学"_s), units);
    EXPECT_EQ(m_lists.sections(2, u"数学"_s), units);
    // A subject without a plan and a class outside the school both give an empty list rather than
    // an error.
    EXPECT_EQ(m_lists.sections(1, u"语文"_s), u"[]"_s) << "no course plan of that subject";
    EXPECT_EQ(m_lists.sections(3, u"数学"_s), u"[]"_s) << "another school's class";
}

TEST_F(PageListsDatabaseTest, SheetsOfAUnitWithTheClassesActivities)
{
    // Other tests may have run the sheet with the class and added questions to it already:
    // the use is counted on top.
    const QRegularExpression use(u"^\\[\\{id:1,title:\"七年级数学 第一章 有理数 随堂练习\",typename:\"随堂练习\","
                                 "testcount:([01]),quescount:\\d+,usetime:(\\d+),lasttestid:(\\d+)\\}\\]$"_s);
    // The pattern captures testcount, usetime and lasttestid, so the checks compare against
    // whatever earlier runs left.
    const QRegularExpressionMatch before = use.match(m_lists.onlineSheets(1, 31));
    ASSERT_TRUE(before.hasMatch()) << m_lists.onlineSheets(1, 31).toStdString();
    // Unit 33 has no sheet.
    EXPECT_EQ(m_lists.onlineSheets(1, 33), u"[]"_s);

    addActivity(1, u"{page-lists-1}"_s);
    const qint64 last = addActivity(1, u"{page-lists-2}"_s);
    addActivity(2, u"{page-lists-3}"_s);
    // Two new activities are in class 1 and one is in class 2; the class 1 list must count only
    // its own.
    const QRegularExpressionMatch after = use.match(m_lists.onlineSheets(1, 31));
    ASSERT_TRUE(after.hasMatch()) << m_lists.onlineSheets(1, 31).toStdString();
    EXPECT_EQ(after.captured(1), u"0"_s) << "the last activity has no answers yet";
    EXPECT_EQ(after.captured(2).toInt(), before.captured(2).toInt() + 2) << "the other class's activity not counted";
    // The latest activity of the class is the second one added.
    EXPECT_EQ(after.captured(3).toLongLong(), last);
}

} // namespace
