/*
 * Runs each record type's save and update statements against the live database. An update of a
 * missing row fails with an ORA-20001 naming the record, and an update cannot bring a row back
 * once another session deleted it. The fixture fills in owners the demo teacher may write to, and
 * the parameters pair each table with its save and update statement.
 */
#include "demo_school.h"
#include "direct_database.h"

#include "dbclient/oracle_session.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/test_helpers.h"
#include "wire/statement_catalogue.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A record write of the catalogue: the given binds, null for the others; a batch sends
// every bind as an array of the given row and an all-null row. Answers the id written.
qint64 write(TOracleSession &session, const QString &statement, const QVariantHash &given, bool batch = false)
{
    QStringList names;
    QVariantList values;
    // Bind names come from the built-in catalogue, so every bind is sent and any name not given
    // goes as a null QVariant.
    for (const QString &name : StatementCatalogue::builtIn().find(statement)->bindNames()) {
        names.append(name);
        const QVariant value = given.value(name);
        // A batch turns each bind into a two-element array, the given value and a null, giving two
        // rows per execute.
        values.append(batch ? QVariant(QVariantList{value, QVariant()}) : value);
    }
    TQ8OraDBIniFile ini(session);
    ini.ExecuteSection(u"Record"_s, statement, names, values);
    // The id written is read back from the res_id output bind.
    return ini.ReadOutput(u"res_id"_s).toInteger();
}

struct RecordCase
{
    QString record; // as the missing-row error names it
    QString table;
    QString save;   // the statement that stores one new row
    QString update; // the statement that updates it: the single save or a batch
    // Values keyed by bind name; the fixture adds owners to them.
    QVariantHash columns;
};

class RecordWritesDatabaseTest : public DatabaseTest, public testing::WithParamInterface<RecordCase>
{
protected:
    // 2^40 is used as an id no row is expected to have.
    static constexpr qint64 kNeverStored = qint64(1) << 40;

    // The case's columns with owners the demo teacher may write to: their sheet, their own
    // activity and group made in the open transaction, which commits with the row.
    void SetUp() override
    {
        // The base SetUp signs the session in, which the writes below need.
        DatabaseTest::SetUp();
        m_columns = GetParam().columns;
        m_columns.insert(u"creator"_s, kDemoTeacher);
        m_columns.insert(u"examsheetid"_s, kDemoSheet);
        const QStringList binds = StatementCatalogue::builtIn().find(GetParam().save)->bindNames();
        // Owners are added only when the save statement has that bind, so only activity-owned
        // records get a fresh activity.
        if (binds.contains(u"activetestid"_s))
            m_columns.insert(u"activetestid"_s, addActivity(m_session, kDemoSheet, kDemoClass, u"随堂测试"_s));
        if (binds.contains(u"rootgroupid"_s)) {
            // res_id 0 and datalevel 1 store a new root group, which serves as both root and
            // subgroup of the member row.
            const qint64 group = write(m_session, u"groups.save"_s,
                                       {{u"res_id"_s, 0}, {u"datalevel"_s, 1}, {u"pid"_s, 0},
                                        {u"classid"_s, kDemoClass}, {u"caption"_s, u"成员的分组"_s}});
            m_columns.insert(u"rootgroupid"_s, group);
            m_columns.insert(u"subgroupid"_s, group);
        }
    }

    QString missingRowError(qint64 id) const
    {
        return u"ORA-20001: 要修改的%1不存在（id=%2）"_s.arg(GetParam().record).arg(id);
    }

    // Returns the error text of the update, empty when it succeeded. The datalevel chooses the
    // kind of update.
    QString updateError(TOracleSession &session, qint64 id, int datalevel) const
    {
        QVariantHash binds = m_columns;
        binds.insert(u"res_id"_s, id);
        binds.insert(u"datalevel"_s, datalevel);
        // The statement name decides the batch form: any name ending in .batch is sent as arrays.
        return errorText([&] { write(session, GetParam().update, binds, GetParam().update.endsWith(u".batch"_s)); });
    }

    QString datalevel(qint64 id)
    {
        // The table name is formatted into the SQL and only the id is bound.
        return m_database.value(u"select datalevel from %1 where id = $1"_s.arg(GetParam().table).toUtf8().constData(),
                                {QString::number(id)});
    }

    DirectDatabase m_database;
    QVariantHash m_columns;
};

TEST_P(RecordWritesDatabaseTest, AnUpdateNeitherSucceedsOnAMissingRowNorBringsBackADeletedOne)
{
    // Both datalevels 0 and 2 fail on a row that was never stored.
    for (const int pending : {0, 2}) {
        SCOPED_TRACE(pending);
        EXPECT_EQ(updateError(m_session, kNeverStored, pending), missingRowError(kNeverStored));
    }

    QVariantHash columns = m_columns;
    columns.insert(u"res_id"_s, 0);
    columns.insert(u"datalevel"_s, 1);
    const qint64 id = write(m_session, GetParam().save, columns);
    ASSERT_GT(id, 0);
    // Datalevel 2 updates the live row.
    EXPECT_EQ(updateError(m_session, id, 2), QString()) << "a live row is updated";
    m_session.Commit();

    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    signIn(other);
    // The other session's datalevel 3 deletes the row; the final check shows it at -1.
    EXPECT_EQ(updateError(other, id, 3), QString());
    other.Commit();

    // Once the row is deleted, an update with datalevel 2 reports it as missing instead of
    // restoring it.
    EXPECT_EQ(updateError(m_session, id, 2), missingRowError(id));
    EXPECT_EQ(updateError(m_session, id, 3), QString()) << "deleting it again changes nothing";
    m_session.Commit();
    EXPECT_EQ(datalevel(id), u"-1"_s);
}

// Column sets for each record type; the fixture adds creator, sheet and any activity or group
// owners.
const QVariantHash kActivity = {{u"sheetid"_s, kDemoSheet}, {u"classid"_s, kDemoClass}, {u"typename"_s, u"随堂测试"_s}};
const QVariantHash kAnswer = {{u"questionid"_s, 101}, {u"studentid"_s, 100101}, {u"answer"_s, u"A"_s}};
const QVariantHash kQuestion = {{u"questiontype"_s, 1}, {u"title"_s, u"已删除的题目"_s}};
const QVariantHash kGroup = {{u"pid"_s, 0}, {u"classid"_s, kDemoClass}, {u"caption"_s, u"已删除的分组"_s}};
const QVariantHash kMember = {{u"stuid"_s, 100101}};

INSTANTIATE_TEST_SUITE_P(
    Records, RecordWritesDatabaseTest,
    testing::Values(RecordCase{u"活动"_s, u"ct_jg_q8examtest"_s, u"activities.save"_s, u"activities.save"_s, kActivity},
                    RecordCase{u"答题"_s, u"ct_jg_q8examansw"_s, u"answers.save"_s, u"answers.save"_s, kAnswer},
                    RecordCase{u"答题"_s, u"ct_jg_q8examansw"_s, u"answers.save"_s, u"answers.batch"_s, kAnswer},
                    RecordCase{u"学生分组"_s, u"ct_jg_q8stugroup"_s, u"groups.save"_s, u"groups.save"_s, kGroup},
                    RecordCase{u"分组成员"_s, u"ct_jg_q8stugrprel"_s, u"groups.save_relation"_s,
                               u"groups.save_relation"_s, kMember},
                    RecordCase{u"题目"_s, u"ct_jg_q8examques"_s, u"questions.save"_s, u"questions.save"_s,
                               kQuestion},
                    RecordCase{u"题目"_s, u"ct_jg_q8examques"_s, u"questions.save"_s, u"questions.batch"_s,
                               kQuestion}),
    [](const testing::TestParamInfo<RecordCase> &info) {
        // Names each case after its update statement with dots turned into underscores, e.g.
        // answers.batch becomes answers_batch; all seven names differ.
        return QString(info.param.update).replace(u'.', u'_').toStdString();
    });

} // namespace
