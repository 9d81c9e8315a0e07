#pragma once

#include "app/session_hot_keys.h"

class SessionLauncher;

// The session keys and the tray menu act on the session window that runs, if any.
class RunningSessionKeys final : public SessionKeyActions
{
public:
    explicit RunningSessionKeys(const SessionLauncher &launcher) : m_launcher(launcher) {}

    void restore() override;
    void continueActivity() override;
    void settings() override;
    void comment() override;
    void end() override;

private:
    const SessionLauncher &m_launcher;
};
