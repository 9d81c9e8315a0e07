#pragma once

#include "storage/statement_runner.h"

#include <QString>

// The calls of an exam sheet as a whole: its code, whether a class has used it, and
// deleting it at once.
class SheetOperations
{
public:
    explicit SheetOperations(TOracleSession &session) : m_statements(session) {}

    // A preview shows the next code without taking it.
    QString NextSheetCode(bool preview);
    bool SheetHasActivities(qint64 sheetId);
    void DeleteSheetNow(qint64 id); // commits

private:
    StatementRunner m_statements;
};
