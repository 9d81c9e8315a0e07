#pragma once

#include <QObject>

#include <memory>

class QIcon;
class QMenu;
class QSystemTrayIcon;
class SessionKeyActions;

// The tray icon of a running class session. It shows only while a session runs; its menu
// runs the session's actions ("继续互动", "结束互动", "互动设置", "还原").
class SessionTray final : public QObject
{
    Q_OBJECT

public:
    // actions must outlive this object.
    SessionTray(const QIcon &icon, SessionKeyActions &actions, QObject *parent = nullptr);
    ~SessionTray() override;

    void sessionStarted();
    void sessionEnded();

    QSystemTrayIcon &icon() const { return *m_icon; }
    QMenu &menu() const { return *m_menu; }

private:
    void setSessionRunning(bool running);

    std::unique_ptr<QMenu> m_menu;           // a menu has no parent widget here
    std::unique_ptr<QSystemTrayIcon> m_icon; // goes before the menu it shows
};
