#pragma once

#include "app/session_hot_keys.h"

#include <QKeyCombination>
#include <QList>
#include <QObject>

class QKeyEvent;

// The hot keys of a running class session, for the whole program. Keys that work while
// another program has the focus would need the desktop's own hot key service, which not
// every desktop offers: these act while any window of the program is active. Like hot keys
// they come before the windows' own keys (the session window's F2 among them), so the keys
// are taken from the program's key events rather than registered as shortcuts, which
// would cancel each other out.
class SessionShortcuts final : public QObject
{
    Q_OBJECT

public:
    // Watches the key events of the whole program; actions must outlive this object.
    explicit SessionShortcuts(SessionKeyActions &actions, QObject *parent = nullptr);
    ~SessionShortcuts() override;

    void sessionStarted();
    // Removes every key, F5 as well.
    void sessionEnded();
    // F5, switched on and off by the running session.
    void setCommentKeyOn(bool on);

    QList<QKeyCombination> registeredKeys() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const SessionHotKey *hotKeyOf(const QKeyEvent &event) const;

    SessionKeyActions &m_actions;
    bool m_sessionRunning = false;
    bool m_commentKeyOn = false;
    QList<SessionHotKey> m_keys; // the keys in force
};
