#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>

class QShortcut;
class QWidget;
class SessionKeyActions;

// The hot keys of a running class session, as shortcuts of the whole program. Keys that
// work while another program has the focus would need the desktop's own hot key service,
// which not every desktop offers: the keys act while any window of the program is active,
// which covers the session window and the main window.
class SessionShortcuts final : public QObject
{
    Q_OBJECT

public:
    // A child of window, as are its shortcuts; actions must outlive it.
    SessionShortcuts(QWidget &window, SessionKeyActions &actions);
    ~SessionShortcuts() override;

    void sessionStarted();
    // Removes every key, F5 as well.
    void sessionEnded();
    // F5, switched on and off by the running session.
    void setCommentKeyOn(bool on);

    QList<QKeyCombination> registeredKeys() const;

private:
    void registerKeys();

    QWidget &m_window;
    SessionKeyActions &m_actions;
    bool m_sessionRunning = false;
    bool m_commentKeyOn = false;
    QList<QShortcut *> m_shortcuts; // children of m_window
};
