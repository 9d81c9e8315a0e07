/*
 * Runs the sheet-wide catalogue statements through the StatementRunner: the next code and the
 * activity check come back in output variables rather than rows, and only the delete commits at
 * once.
 */
#include "storage/sheet_operations.h"

#include "dbclient/oracle_query.h"

using namespace Qt::Literals::StringLiterals;

QString SheetOperations::NextSheetCode(bool preview)
{
    const auto query = m_statements.run(preview ? u"ops.preview_sheet_code"_s : u"ops.next_sheet_code"_s);
    return query->GetVariable(u"sheetcode"_s).toString();
}

bool SheetOperations::SheetHasActivities(qint64 sheetId)
{
    const auto query = m_statements.run(u"ops.sheet_has_activities"_s, {u"sheetid"_s}, {sheetId});
    return query->GetVariable(u"cnt"_s).toInteger() > 0;
}

void SheetOperations::DeleteSheetNow(qint64 id)
{
    m_statements.runAndCommit(u"ops.delete_sheet_now"_s, {u"id"_s}, {id});
}
