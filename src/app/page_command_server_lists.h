#pragma once

#include "app/page_command_subsystems.h"
#include "storage/statement_runner.h"

// The page lists read from the school's server through the statement catalogue, for the
// teacher the session is signed in as.
class ServerPageListsFromDatabase final : public ServerPageLists
{
public:
    explicit ServerPageListsFromDatabase(TOracleSession &session) : m_statements(session) { }

    // The teaching units of the course set of class and subject: id, pid, name, level, childcount.
    QString sections(int classId, const QString &courseName) override;
    // The sheets of a unit: id, title, typename, testcount, quescount, usetime, lasttestid.
    QString onlineSheets(int classId, int sectionId) override;

private:
    StatementRunner m_statements;
};
