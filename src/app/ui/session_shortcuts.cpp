/*
 * Runs the session's hot keys through an event filter on the whole application. The constructor
 * installs the filter and the destructor removes it. sessionStarted and setCommentKeyOn rebuild
 * m_keys from activeSessionHotKeys using the two flags, and sessionEnded clears m_keys. Every
 * ShortcutOverride and KeyPress event is looked up in m_keys by hotKeyOf. A match is accepted so
 * no window shortcut takes it, but only the KeyPress runs the action.
 */
#include "app/ui/session_shortcuts.h"

#include <QCoreApplication>
#include <QKeyEvent>

SessionShortcuts::SessionShortcuts(SessionKeyActions &actions, QObject *parent) : QObject(parent), m_actions(actions)
{
    QCoreApplication::instance()->installEventFilter(this);
}

SessionShortcuts::~SessionShortcuts()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void SessionShortcuts::sessionStarted()
{
    m_sessionRunning = true;
    // The key list depends on both flags, so it is rebuilt from them rather than edited.
    m_keys = activeSessionHotKeys(m_sessionRunning, m_commentKeyOn);
}

void SessionShortcuts::sessionEnded()
{
    m_sessionRunning = false;
    m_commentKeyOn = false;
    m_keys.clear();
}

void SessionShortcuts::setCommentKeyOn(bool on)
{
    m_commentKeyOn = on;
    m_keys = activeSessionHotKeys(m_sessionRunning, m_commentKeyOn);
}

QList<QKeyCombination> SessionShortcuts::registeredKeys() const
{
    QList<QKeyCombination> keys;
    for (const SessionHotKey &key : m_keys)
        keys.append(key.key);
    return keys;
}

bool SessionShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const SessionHotKey *hotKey = hotKeyOf(static_cast<const QKeyEvent &>(*event));
    if (!hotKey)
        return QObject::eventFilter(watched, event);
    // Taking the shortcut check keeps the key from the windows' shortcuts; the key press
    // that follows runs the action.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        // Ending the session clears m_keys, which would free the element hotKey points into.
        const SessionHotKey pressed = *hotKey; // the action may end the session
        pressSessionHotKey(pressed, m_actions);
    }
    return true;
}

const SessionHotKey *SessionShortcuts::hotKeyOf(const QKeyEvent &event) const
{
    // Only these four modifiers count, so a flag such as Qt::KeypadModifier is dropped; Shift+F3
    // sent with the keypad flag still matches Shift+F3.
    constexpr Qt::KeyboardModifiers kChordModifiers =
        Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    const QKeyCombination pressed(event.modifiers() & kChordModifiers, Qt::Key(event.key()));
    for (const SessionHotKey &key : m_keys)
        if (key.key == pressed)
            return &key;
    return nullptr;
}
