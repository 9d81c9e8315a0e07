#pragma once

#include "app/reconnect_schedule.h"

#include <QString>

class Clock;
class Dialogs;
class TOracleSession;
struct AppState;

// The program's handler of every error that reaches the user-interface thread: logs it,
// shows the teacher's text and, while a teacher is signed in online, tries to reach the
// school's server again on the reconnect schedule.
class AppErrorHandler
{
public:
    static inline const QString kReconnected =
        QStringLiteral("与服务器的连接出现错误，现已重新建立连接，请重新启动当前业务");
    static inline const QString kReconnectedTitle = QStringLiteral("重新连接服务器成功");

    // Nothing is owned; everything must outlive the handler.
    AppErrorHandler(TOracleSession &session, const AppState &state, Dialogs &dialogs, const Clock &clock);

    void HandleAppError(const QString &message);
    // While the main window or the application is being destroyed nothing is shown or tried.
    void setDestroying(bool destroying) { m_destroying = destroying; }

    const ReconnectSchedule &schedule() const { return m_schedule; }

private:
    void Reconnect();
    void reportReconnected(const QString &title);

    TOracleSession &m_session;
    const AppState &m_state;
    Dialogs &m_dialogs;
    ReconnectSchedule m_schedule;
    bool m_destroying = false;
    bool m_reconnecting = false;
};
