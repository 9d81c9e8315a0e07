#include "app/ui/session_shortcuts.h"

#include "app/session_hot_keys.h"

#include <QShortcut>
#include <QWidget>

SessionShortcuts::SessionShortcuts(QWidget &window, SessionKeyActions &actions)
    : QObject(&window), m_window(window), m_actions(actions)
{
}

SessionShortcuts::~SessionShortcuts()
{
    qDeleteAll(m_shortcuts);
}

void SessionShortcuts::sessionStarted()
{
    m_sessionRunning = true;
    registerKeys();
}

void SessionShortcuts::sessionEnded()
{
    m_sessionRunning = false;
    m_commentKeyOn = false;
    registerKeys();
}

void SessionShortcuts::setCommentKeyOn(bool on)
{
    m_commentKeyOn = on;
    registerKeys();
}

QList<QKeyCombination> SessionShortcuts::registeredKeys() const
{
    QList<QKeyCombination> keys;
    for (const QShortcut *shortcut : m_shortcuts)
        keys.append(shortcut->key()[0]);
    return keys;
}

void SessionShortcuts::registerKeys()
{
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    for (const SessionHotKey &key : activeSessionHotKeys(m_sessionRunning, m_commentKeyOn)) {
        auto *shortcut = new QShortcut(QKeySequence(key.key), &m_window);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setObjectName(key.menuItem);
        connect(shortcut, &QShortcut::activated, this, [this, key] { pressSessionHotKey(key, m_actions); });
        m_shortcuts.append(shortcut);
    }
}
