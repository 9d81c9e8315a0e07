/*
 * Holds the hot keys of a running class session and dispatches them. The key lists are built once,
 * on the first call. activeSessionHotKeys copies the main list and adds F5 when the session has it
 * on. pressSessionHotKey logs the key, then runs its action through runSessionKeyAction.
 */
#include "app/session_hot_keys.h"

#include "core/diagnostic_log.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each menu item name is shared by the two keys of one action.
const QString kRestoreItem = u"还原"_s;
const QString kContinueItem = u"继续互动"_s;
const QString kSettingsItem = u"互动设置"_s;
const QString kCommentItem = u"批注"_s;

} // namespace

const QList<SessionHotKey> &sessionHotKeys()
{
    // Keys come in pairs, a function key and a Ctrl+arrow, with the same action and menu item but
    // their own log lines.
    static const QList<SessionHotKey> keys = {
        {Qt::Key_F2, SessionKeyAction::Restore, kRestoreItem, u"F2切换"_s},
        {Qt::CTRL | Qt::Key_Up, SessionKeyAction::Restore, kRestoreItem, u"Ctrl+Up切换"_s},
        {Qt::Key_F3, SessionKeyAction::Continue, kContinueItem, u"F3继续"_s},
        {Qt::CTRL | Qt::Key_Right, SessionKeyAction::Continue, kContinueItem, u"Ctrl+Right继续"_s},
        {Qt::Key_F4, SessionKeyAction::Settings, kSettingsItem, u"F4设置"_s},
        {Qt::CTRL | Qt::Key_Down, SessionKeyAction::Settings, kSettingsItem, u"Ctrl+Down设置"_s},
    };
    return keys;
}

const SessionHotKey &commentHotKey()
{
    static const SessionHotKey key {Qt::Key_F5, SessionKeyAction::Comment, kCommentItem, u"F5批注"_s};
    return key;
}

QList<SessionHotKey> activeSessionHotKeys(bool sessionRunning, bool commentKeyOn)
{
    if (!sessionRunning)
        return {};
    // A copy, so appending F5 never changes the shared static list.
    QList<SessionHotKey> keys = sessionHotKeys();
    if (commentKeyOn)
        keys.append(commentHotKey());
    return keys;
}

void runSessionKeyAction(SessionKeyAction action, SessionKeyActions &actions)
{
    switch (action) {
    case SessionKeyAction::Restore:
        actions.restore();
        break;
    case SessionKeyAction::Continue:
        actions.continueActivity();
        break;
    case SessionKeyAction::Settings:
        actions.settings();
        break;
    case SessionKeyAction::Comment:
        actions.comment();
        break;
    // No listed key has End; it is reached only by calling runSessionKeyAction directly.
    case SessionKeyAction::End:
        actions.end();
        break;
    }
}

void pressSessionHotKey(const SessionHotKey &key, SessionKeyActions &actions)
{
    // The log line is written before the action runs, so it is there even when the action throws.
    WriteLog(key.logLine);
    runSessionKeyAction(key.action, actions);
}
