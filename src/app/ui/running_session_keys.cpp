#include "app/ui/running_session_keys.h"

#include "app/ui/session_launcher.h"
#include "session/ui/q8c_run_window.h"

#include <QAction>

namespace {

void trigger(QAction *action)
{
    if (action && action->isEnabled())
        action->trigger();
}

} // namespace

void RunningSessionKeys::restore()
{
    if (TfrmQ8CRun *window = m_launcher.window()) {
        window->showFullScreen();
        window->raise();
        window->activateWindow();
    }
}

void RunningSessionKeys::continueActivity()
{
    if (TfrmQ8CRun *window = m_launcher.window())
        trigger(window->actStart);
}

// The session window has no settings or comment tool of its own yet: the keys do nothing.
void RunningSessionKeys::settings() {}

void RunningSessionKeys::comment() {}

void RunningSessionKeys::end()
{
    if (TfrmQ8CRun *window = m_launcher.window())
        trigger(window->actStop);
}
