/*
 * Keeps the teacher registered as an online user from a jthread with its own session. run logs on
 * and registers unless a positive row id came with the registration. It then wakes every
 * messageCheck to announce an unshown broadcast message, and once per beat interval runs the
 * heartbeat, which stores the server's message. The message texts are shared with the owner's
 * thread under m_messageMutex, and takeUnshownMessage marks one as shown. When stopped, or when
 * the connection dies, run unregisters the row and logs off.
 */
#include "userdata/heart_beat_thread.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "storage/statement_runner.h"

#include <QMutexLocker>

using namespace Qt::Literals::StringLiterals;

THeartBeatThread::THeartBeatThread(std::unique_ptr<TOracleSession> session, Registration registration, Timing timing)
    : m_session(std::move(session)),
      m_loginName(std::move(registration.loginName)),
      m_computer(std::move(registration.computer)),
      m_timing(timing),
      m_rowId(registration.rowId),
      m_message(std::move(registration.broadcastMessage))
{
}

THeartBeatThread::~THeartBeatThread()
{
    stop();
}

void THeartBeatThread::start()
{
    // The jthread stays joinable after run returns until stop joins it, so a second start does
    // nothing, even after the thread has ended.
    if (m_thread.joinable())
        return;
    // Set before the thread exists, so running() is true as soon as start returns; run clears it
    // whenever it ends.
    m_running = true;
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void THeartBeatThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

std::optional<QString> THeartBeatThread::takeUnshownMessage()
{
    QMutexLocker lock(&m_messageMutex);
    // With "A" shown last, a heartbeat returning "A" again yields nothing, and one returning "B"
    // yields "B" once.
    if (m_message.isEmpty() || m_message == m_lastShown)
        return std::nullopt;
    m_lastShown = m_message;
    return m_message;
}

void THeartBeatThread::run(std::stop_token stop)
{
    try {
        logOnAndRegister();
    } catch (const LecternError &error) {
        WriteLog(u"在线用户登记失败："_s + error.text());
        // Without a registration no beat or unregistration runs, and the session is not logged off
        // here.
        m_running = false;
        return;
    }
    auto nextBeat = std::chrono::steady_clock::now() + m_timing.beat;
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(m_wakeMutex);
            // The predicate is always false, so each wait lasts messageCheck unless a stop is
            // requested.
            m_wake.wait_for(lock, stop, m_timing.messageCheck, [] { return false; });
        }
        if (stop.stop_requested())
            break;
        announceUnshownMessage();
        // With the default timing, a wake every 1 s and a beat every 180 s, about every 180th wake
        // beats.
        if (std::chrono::steady_clock::now() < nextBeat)
            continue;
        nextBeat = std::chrono::steady_clock::now() + m_timing.beat;
        // beat ends the loop only on a dead connection; a failing heartbeat statement is logged
        // and tried again a beat later.
        if (!beat())
            break;
    }
    unregister();
    m_session->LogOff();
    m_running = false;
}

void THeartBeatThread::logOnAndRegister()
{
    m_session->LogOn();
    // A positive row id came with the registration, so only the logon is done.
    if (m_rowId > 0)
        return;
    const auto query = StatementRunner(*m_session)
                           .run(u"session.check_and_log_user_login"_s,
                                {u"loginuser"_s, u"cul_t"_s, u"cul_m"_s, u"cul_mu"_s, u"cul_ip"_s, u"cul_pid"_s},
                                {m_loginName, SessionOperations::kSignInWindowDays,
                                 m_computer.name.isEmpty() ? SessionOperations::kUnknownComputer : m_computer.name,
                                 m_computer.user, m_computer.address, m_computer.processId});
    m_rowId = query->GetVariable(u"cul_r"_s).toInteger();
    const QString duplicates = query->GetVariable(u"cul_msg"_s).toString();
    m_session->Commit();
    // Sent after the commit, and only when the server's duplicates text is not empty.
    if (!duplicates.isEmpty())
        emit duplicateLoginFound(duplicates);
}

bool THeartBeatThread::beat()
{
    if (m_session->CheckConnection(false) != TOracleSession::kConnectionAlive) {
        WriteLog(u"在线用户心跳：与服务器的连接已断开"_s);
        return false;
    }
    try {
        const auto query = StatementRunner(*m_session).run(u"session.heartbeat"_s, {u"rowid"_s}, {m_rowId.load()});
        const QString message = query->GetVariable(u"smsg"_s).toString();
        m_session->Commit();
        setMessage(message);
    } catch (const LecternError &error) {
        WriteLog(u"在线用户心跳失败："_s + error.text());
    }
    return true;
}

void THeartBeatThread::unregister()
{
    if (m_rowId <= 0 || !m_session->connected())
        return;
    try {
        StatementRunner(*m_session).runAndCommit(u"session.unregister"_s, {u"rowid"_s}, {m_rowId.load()});
        // Setting -1 makes a later unregister return at once.
        m_rowId = -1;
    } catch (const LecternError &error) {
        WriteLog(u"在线用户注销失败："_s + error.text());
    }
}

void THeartBeatThread::setMessage(const QString &text)
{
    QMutexLocker lock(&m_messageMutex);
    m_message = text;
}

// Announced every check until the window has shown it: the window may be busy with
// something that must not be interrupted.
void THeartBeatThread::announceUnshownMessage()
{
    {
        QMutexLocker lock(&m_messageMutex);
        if (m_message.isEmpty() || m_message == m_lastShown)
            return;
    }
    emit broadcastMessageChanged();
}
