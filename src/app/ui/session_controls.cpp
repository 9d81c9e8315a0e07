/*
 * Holds the key actions and the shortcuts and tray built on them; m_keys must be declared first
 * because both take it. Only session events are handled here, and every other event goes to
 * QObject.
 */
#include "app/ui/session_controls.h"

#include "session/session_event.h"

SessionControls::SessionControls(const SessionLauncher &launcher, const QIcon &icon, QObject *parent)
    : QObject(parent), m_keys(launcher), m_shortcuts(m_keys), m_tray(icon, m_keys)
{
}

bool SessionControls::event(QEvent *event)
{
    if (event->type() != SessionEvent::eventType())
        return QObject::event(event);
    const auto &message = static_cast<const SessionEvent &>(*event);
    // A nonzero parameter means on. Session messages other than these two are consumed without any
    // action.
    const bool on = message.parameter() != 0;
    if (message.message() == SessionEvent::ActivityRunning) {
        if (on) {
            m_shortcuts.sessionStarted();
            m_tray.sessionStarted();
        } else {
            m_shortcuts.sessionEnded();
            m_tray.sessionEnded();
        }
    } else if (message.message() == SessionEvent::ActivityStarted) {
        m_shortcuts.setCommentKeyOn(on);
    }
    return true;
}
