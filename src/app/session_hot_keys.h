#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

// What the keyboard and the tray icon do to a running class session. The main window hands
// them to the session window that is running, if any.
class SessionKeyActions
{
public:
    virtual ~SessionKeyActions() = default;

    virtual void restore() = 0;          // bring the session window back
    virtual void continueActivity() = 0; // go on with the activity
    virtual void settings() = 0;         // the activity's settings
    virtual void comment() = 0;          // the session's comment (annotation) tool
    virtual void end() = 0;              // end the activity
};

enum class SessionKeyAction { Restore, Continue, Settings, Comment, End };

// One hot key of a running session: its key, its action, the menu item it stands for (the
// name under which it is registered) and the log line written when it is pressed.
struct SessionHotKey
{
    QKeyCombination key;
    SessionKeyAction action;
    QString menuItem;
    QString logLine;
};

// The keys that drive a running session: F2/Ctrl+Up, F3/Ctrl+Right, F4/Ctrl+Down.
const QList<SessionHotKey> &sessionHotKeys();
// F5, which the session switches on and off by itself while it runs.
const SessionHotKey &commentHotKey();

// The keys in force: none without a session; F5 only while the session has it switched on.
QList<SessionHotKey> activeSessionHotKeys(bool sessionRunning, bool commentKeyOn);

// Runs an action on the session's actions.
void runSessionKeyAction(SessionKeyAction action, SessionKeyActions &actions);
// A hot key was pressed: writes its log line and runs its action.
void pressSessionHotKey(const SessionHotKey &key, SessionKeyActions &actions);
