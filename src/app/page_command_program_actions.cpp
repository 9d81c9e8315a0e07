/*
 * Carries out the page commands' program actions through the main controller, data sync, program
 * paths, sign-in context and page windows it was given. Restarting hands the sign-in context to a
 * new copy and then ends this one. The sign-in and sign-out steps go through the main controller,
 * and the upload and token calls go to the data sync and its session.
 */
#include "app/page_command_program_actions.h"

#include "app/main_controller.h"
#include "app/main_window_event.h"
#include "app/page_windows.h"
#include "app/restart.h"
#include "dbclient/oracle_session.h"
#include "userdata/data_sync.h"

void ProgramPageActions::restartWithParameters(int mode)
{
    // Any mode other than the restart's class mode, including values that are not known, restarts
    // in normal mode.
    const Restart::Mode restartMode = mode == Restart::ClassMode ? Restart::ClassMode : Restart::Normal;
    Restart::RestartWithParameters(restartMode, m_services.paths, m_services.context);
    // The new copy waits for this one to end.
    m_services.windows.endProgram();
}

void ProgramPageActions::postAfterSignIn()
{
    m_services.controller.postCommand(MainWindowEvent::AfterSignIn);
}

bool ProgramPageActions::askUploadBeforeSignOut()
{
    return m_services.sync.UploadPrompt(false);
}

void ProgramPageActions::signOut()
{
    // When no sign-out hook is set, signing out does nothing.
    if (m_services.controller.shutdownHooks.signOut)
        m_services.controller.shutdownHooks.signOut();
}

QString ProgramPageActions::uploadOfflineData()
{
    return m_services.sync.UploadOfflineData();
}

bool ProgramPageActions::acquireDataFileToken(int timeoutMs)
{
    // The token is taken from the data sync's own session, which is the one that writes the
    // teacher's data file.
    return m_services.sync.Session().AcquireToken(timeoutMs);
}

void ProgramPageActions::releaseDataFileToken()
{
    m_services.sync.Session().ReleaseToken();
}
