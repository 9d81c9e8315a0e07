#pragma once

#include "app/page_command_subsystems.h"

class Dialogs;
class LocalSettings;
class SelectionMenu;
class SignInController;
class TOracleSession;

// Opens the reports of stored activities for the pages: of the signed-in teacher's data file
// offline, of the school database online; the teacher picks in the selection menu.
class PageReportOpener final : public StoredReports
{
public:
    struct Services
    {
        SignInController &signIn;
        TOracleSession &session;
        SelectionMenu &menu;
        LocalSettings &settings;
        Dialogs &dialogs;
    };

    explicit PageReportOpener(Services services) : m_services(services) { }

    void openOffline(int sheetId) override;
    void openOnline(int classId, int sheetId, int activityId) override;

private:
    Services m_services;
};
