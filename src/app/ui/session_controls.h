#pragma once

#include "app/ui/running_session_keys.h"
#include "app/ui/session_shortcuts.h"
#include "app/ui/session_tray.h"

#include <QObject>

class QIcon;
class SessionLauncher;

// The tray icon and the hot keys that drive a running class session. The session tells
// when an activity runs and when its comment key is on through its start and stop
// messages, which this object receives.
class SessionControls final : public QObject
{
    Q_OBJECT

public:
    SessionControls(const SessionLauncher &launcher, const QIcon &icon, QObject *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    RunningSessionKeys m_keys;
    SessionShortcuts m_shortcuts;
    SessionTray m_tray;
};
