/*
 * Builds a tray icon whose context menu runs the session's actions through runSessionKeyAction.
 * sessionStarted shows the icon and enables the menu, and sessionEnded hides and disables them
 * again. A new tray starts hidden.
 */
#include "app/ui/session_tray.h"

#include "app/session_hot_keys.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::Literals::StringLiterals;

SessionTray::SessionTray(const QIcon &icon, SessionKeyActions &actions, QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(std::make_unique<QSystemTrayIcon>(icon))
{
    // The text after the tab is shown as the item's key.
    const auto addItem = [this, &actions](const QString &text, SessionKeyAction action) {
        // Each item's lambda copies its action value but holds actions by reference, and runs it
        // through the same runSessionKeyAction as the hot keys.
        connect(m_menu->addAction(text), &QAction::triggered, this,
                [&actions, action] { runSessionKeyAction(action, actions); });
    };
    addItem(u"继续互动\tF3"_s, SessionKeyAction::Continue);
    addItem(u"结束互动\tEsc"_s, SessionKeyAction::End);
    addItem(u"互动设置\tF4"_s, SessionKeyAction::Settings);
    m_menu->addSeparator();
    addItem(u"还原\tF2"_s, SessionKeyAction::Restore);
    m_icon->setContextMenu(m_menu.get());
    // The tray stays hidden and its menu disabled until sessionStarted.
    setSessionRunning(false);
}

SessionTray::~SessionTray() = default;

void SessionTray::sessionStarted()
{
    setSessionRunning(true);
}

void SessionTray::sessionEnded()
{
    setSessionRunning(false);
}

void SessionTray::setSessionRunning(bool running)
{
    m_menu->setEnabled(running);
    m_icon->setVisible(running);
}
