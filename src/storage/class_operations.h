#pragma once

#include "storage/statement_runner.h"

#include <QString>

// The calls of a class and its roster that are not record loads or saves: the radio
// channel and address that pair the class's pods.
class ClassOperations
{
public:
    explicit ClassOperations(TOracleSession &session) : m_statements(session) {}

    // Stores the radio settings when no other class uses the address key; commits.
    bool StoreRadioForClass(qint64 classId, int channel, const QString &address, const QString &addressKey);

private:
    StatementRunner m_statements;
};
