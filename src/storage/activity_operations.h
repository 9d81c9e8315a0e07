#pragma once

#include "storage/statement_runner.h"

#include <QString>

// The class activities of a sheet: the newest live one, how many there are, and ending one.
class ActivityOperations
{
public:
    explicit ActivityOperations(TOracleSession &session) : m_statements(session) {}

    // Only when activityId <= 0: the newest live interactive or test activity.
    void LatestActivity(qint64 sheetId, qint64 classId, qint64 &activityId, QString &typeName);

    struct ActivityCount
    {
        int count = 0;
        qint64 latestId = 0;
    };
    ActivityCount ActivityCountAndLatest(qint64 sheetId, qint64 classId);

    void EndActivity(qint64 id); // commits
    void EndActivityOfType(qint64 id, const QString &typeName);

private:
    StatementRunner m_statements;
};
