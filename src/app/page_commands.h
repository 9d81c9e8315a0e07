#pragma once

#include "app/page_command_program.h"
#include "app/page_command_services.h"
#include "app/page_command_sheets.h"
#include "app/page_command_teacher.h"

// The command table of the hosted pages: finds the command by its exact name and answers
// its text. Strangers' calls and unknown commands answer an empty text and do nothing;
// a failed command shows its error and answers "[ERROR]", a cancelled one "[ABORT]".
class PageCommandTable final : public PageCommandHandler
{
public:
    // Nothing is owned; every service must outlive the table.
    explicit PageCommandTable(PageCommandServices services);
    // The command groups hold on to this table's services.
    PageCommandTable(const PageCommandTable &) = delete;
    PageCommandTable &operator=(const PageCommandTable &) = delete;

    QString execute(const PageCall &call) override;

    const PageSheetCommands &sheetCommands() const { return m_sheets; }

private:
    PageCommandServices m_services;
    PageProgramCommands m_program {m_services};
    PageTeacherCommands m_teacher {m_services};
    PageSheetCommands m_sheets {m_services};
    PageCommandMap m_commands;
};
