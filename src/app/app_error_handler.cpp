/*
 * Reports application errors to the teacher and, when due, tries to reconnect the database
 * session. HandleAppError logs the message and maps it to text for the teacher. It logs off when
 * the error loses session state, shows the dialog, then may call Reconnect. Reconnect confirms the
 * connection, restores it, or logs on again, and reportReconnected then resets the schedule and
 * tells the teacher.
 */
#include "app/app_error_handler.h"

#include "app/app_error_text.h"
#include "app/app_state.h"
#include "core/diagnostic_log.h"
#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "core/program_info.h"
#include "dbclient/oracle_session.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

AppErrorHandler::AppErrorHandler(TOracleSession &session, const AppState &state, Dialogs &dialogs, const Clock &clock)
    : m_session(session), m_state(state), m_dialogs(dialogs), m_schedule(clock)
{
}

void AppErrorHandler::HandleAppError(const QString &message)
{
    // An error without a text is an operation the teacher cancelled.
    if (m_destroying || message.isEmpty())
        return;
    WriteLog(u"程序错误："_s + message);
    const std::optional<QString> text = AppErrorText::forTeacher(message);
    // Messages with no text for the teacher are only logged.
    if (!text)
        return;
    if (AppErrorText::losesSessionState(message) && m_session.connected())
        m_session.LogOff();
    m_dialogs.showMessage(ProgramInfo::kTitle, *text, Dialogs::Icon::Error);
    // A reconnect that fails reports through here again: it must not start another one.
    if (m_state.SignedIn && !m_state.OfflinePreferred && !m_reconnecting && m_schedule.attemptDue())
        Reconnect();
}

void AppErrorHandler::Reconnect()
{
    if (m_destroying)
        return;
    m_reconnecting = true;
    // The guard clears m_reconnecting on every return and on exceptions.
    const auto lower = qScopeGuard([this] { m_reconnecting = false; });
    try {
        if (m_session.connected()) {
            // A live connection only resets the schedule. The check with true runs only when the
            // first check does not report the connection alive.
            if (m_session.CheckConnection(false) == TOracleSession::kConnectionAlive) {
                m_schedule.connected();
                return;
            }
            if (m_session.CheckConnection(true) == TOracleSession::kConnectionRestored)
                reportReconnected(ProgramInfo::kTitle);
        } else if (!m_session.logonUsername().isEmpty()) {
            m_session.LogOn();
            reportReconnected(kReconnectedTitle);
        }
    } catch (const LecternError &error) {
        WriteLog(u"重新连接服务器失败："_s + error.text());
    }
}

void AppErrorHandler::reportReconnected(const QString &title)
{
    m_schedule.connected();
    WriteLog(kReconnected);
    m_dialogs.showMessage(title, kReconnected, Dialogs::Icon::Information);
}
