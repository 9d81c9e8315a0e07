#pragma once

#include "app/page_command_services.h"

class DataSync;
class MainController;
class ProgramPaths;

// The page commands' program actions as the running program does them: the restart with
// the sign-in handed over, the main window's command after a sign-in and the upload of the
// teacher's data file. The receiver's teacher key option is kept here for the remote menu.
class ProgramPageActions final : public PageProgramActions
{
public:
    // Nothing is owned; everything must outlive the actions.
    struct Services
    {
        MainController &controller;
        DataSync &sync;
        const ProgramPaths &paths;
        const SignInContext &context;
        PageWindows &windows;
    };

    explicit ProgramPageActions(Services services) : m_services(services) { }

    void restartWithParameters(int mode) override;
    void postAfterSignIn() override;
    bool askUploadBeforeSignOut() override;
    void signOut() override;
    QString uploadOfflineData() override;
    bool acquireDataFileToken(int timeoutMs) override;
    void releaseDataFileToken() override;
    void setPodKeyStartsSessions(bool on) override { m_podKeyStartsSessions = on; }

    bool podKeyStartsSessions() const { return m_podKeyStartsSessions; }

private:
    Services m_services;
    bool m_podKeyStartsSessions = true;
};
