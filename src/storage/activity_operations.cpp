/*
 * Runs named activity statements through StatementRunner: reading the newest live activity for a
 * sheet and class, counting activities, and ending one by id. Of the methods shown, only
 * EndActivity commits.
 */
#include "storage/activity_operations.h"

#include "dbclient/oracle_query.h"

using namespace Qt::Literals::StringLiterals;

void ActivityOperations::LatestActivity(qint64 sheetId, qint64 classId, qint64 &activityId, QString &typeName)
{
    // A positive id the caller already holds is kept and typeName is left alone. When no row is
    // found, both outputs also stay as they were.
    if (activityId > 0)
        return;
    const auto query = m_statements.run(u"ops.latest_activity"_s, {u"sheetid"_s, u"classid"_s}, {sheetId, classId});
    if (query->Eof())
        return;
    activityId = fieldInteger(*query, u"activityid"_s);
    typeName = fieldText(*query, u"typename"_s);
}

ActivityOperations::ActivityCount ActivityOperations::ActivityCountAndLatest(qint64 sheetId, qint64 classId)
{
    const auto query =
        m_statements.run(u"ops.activity_count_and_latest"_s, {u"sheetid"_s, u"classid"_s}, {sheetId, classId});
    // latestId is read only for a non-zero count; otherwise it stays 0.
    ActivityCount count{int(fieldInteger(*query, u"cnt"_s)), 0};
    if (count.count != 0)
        count.latestId = fieldInteger(*query, u"latestid"_s);
    return count;
}

void ActivityOperations::EndActivity(qint64 id)
{
    m_statements.runAndCommit(u"ops.end_activity"_s, {u"id"_s}, {id});
}

void ActivityOperations::EndActivityOfType(qint64 id, const QString &typeName)
{
    m_statements.run(u"ops.end_activity_of_type"_s, {u"id"_s, u"typename"_s}, {id, typeName});
}
