/*
 * Serves one session on its own thread. Requests arrive through serve, from the host's queued
 * lambdas, or from the adopted connection, which is given this worker. Each answer comes from
 * safeAnswer, so an exception ends only this session. Two single-shot timers govern its life: the
 * idle timer first holds the logon deadline and then the idle limit, and the tidy timer has the
 * session tidy shortly after the last answer. finish stops both timers, closes the session, runs
 * the closed callback and quits the thread.
 */
#include "server/host/session_worker.h"

#include "server/server_log.h"
#include "server/session/session_errors.h"
#include "server/transport/connection_listener.h"
#include "server/transport/frame_connection.h"

#include <QTcpSocket>
#include <QThread>

#include <exception>
#include <new>

using namespace Qt::Literals::StringLiterals;

SessionWorker::SessionWorker(std::unique_ptr<ClientSession> session, ServerLog &log, Timeouts timeouts,
                             std::function<void()> closed)
    : m_session(std::move(session)),
      m_log(log),
      m_closed(std::move(closed)),
      m_timeouts(timeouts),
      m_idleTimer(new QTimer(this)),
      m_tidyTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &SessionWorker::idleTimeout);
    m_tidyTimer->setSingleShot(true);
    connect(m_tidyTimer, &QTimer::timeout, this, &SessionWorker::tidyTimeout);
}

SessionWorker::~SessionWorker() = default;

void SessionWorker::start()
{
    // Requests do not move this deadline. With logonSeconds 15 the session ends 15000 ms after
    // start, unless a logon succeeds first; serve then restarts the timer with the idle time.
    m_idleTimer->start(m_timeouts.logonSeconds * kMillisecondsPerSecond);
}

quint32 SessionWorker::maxFrameBytes() const
{
    // Until logon a request frame is capped at the smaller pre-logon size.
    return m_loggedOn ? WireFrame::kMaxPayloadBytes : quint32(ClientSession::kMaxRequestBytesBeforeLogon);
}

void SessionWorker::adoptConnection(qintptr descriptor, const std::optional<QSslConfiguration> &tls)
{
    QTcpSocket *socket = ConnectionListener::makeSocket(descriptor, tls, m_log, nullptr);
    if (!socket) {
        finish(u"the connection was gone before it was served"_s);
        return;
    }
    m_session->setPeerAddress(socket->peerAddress().toString());
    m_log.write(m_session->audsid(),
                u"connection from "_s + socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()));
    m_connection = new FrameConnection(socket, this, m_log, this);
}

ClientSession::Answer SessionWorker::serve(const QByteArray &payload, WireFrame::Format format)
{
    if (m_refusing || m_finished)
        return {SessionErrors::frame(SessionErrors::kSessionDisconnected, format), true, false};
    const ClientSession::Answer answer = safeAnswer(payload, format);
    // True only for the answer that completes the logon, so the idle timer switches from the logon
    // deadline to the idle limit exactly once.
    const bool loggedOnNow = answer.loggedOn && !m_loggedOn;
    m_loggedOn = answer.loggedOn;
    // Before the logon the deadline set at the start stands, whatever the client sends.
    if (!answer.ended && m_loggedOn) {
        m_lastAnswer.start();
        if (loggedOnNow)
            m_idleTimer->start(idleMs());
        // Left running if already active. tidyTimeout measures from the last answer itself, so one
        // timer covers a burst of answers.
        if (!m_tidyTimer->isActive())
            m_tidyTimer->start(kTidyDelayMs);
    }
    return answer;
}

void SessionWorker::idleTimeout()
{
    if (m_loggedOn && m_lastAnswer.isValid()) {
        // Example: idleSeconds 900 and a last answer 600 s ago leave 300000 ms, so the timer
        // restarts instead of ending the session.
        const qint64 left = idleMs() - m_lastAnswer.elapsed();
        if (left > 0) {
            m_idleTimer->start(int(left));
            return;
        }
    }
    finish(m_loggedOn ? u"idle for %1 s"_s.arg(m_timeouts.idleSeconds) : u"no logon in time"_s);
}

void SessionWorker::tidyTimeout()
{
    // Reached only after serve started the timer, which happens once logged on, so m_lastAnswer is
    // valid. With the 200 ms delay and a last answer 150 ms ago, it waits 50 ms more.
    const qint64 left = kTidyDelayMs - m_lastAnswer.elapsed();
    if (left > 0)
        m_tidyTimer->start(int(left));
    else
        m_session->tidy();
}

ClientSession::Answer SessionWorker::safeAnswer(const QByteArray &payload, WireFrame::Format format)
{
    // Whatever goes wrong in one session, even running out of memory, ends that session only.
    QString failure;
    try {
        return m_session->answer(payload, format);
    } catch (const std::bad_alloc &) {
        failure = u"out of memory"_s;
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    m_log.write(m_session->audsid(), u"session failed: "_s + failure);
    // The session is closed here, but the thread keeps running until whoever receives the ended
    // answer calls finish.
    m_session->close(u"failed: "_s + failure);
    return {SessionErrors::frame(SessionErrors::kSessionFailed, format), true, false};
}

void SessionWorker::setPeerAddress(const QString &address)
{
    m_session->setPeerAddress(address);
}

void SessionWorker::finish(const QString &reason)
{
    // Several callers can queue finish, such as the idle timer and the host's end; only the first
    // takes effect.
    if (m_finished)
        return;
    m_finished = true;
    m_idleTimer->stop();
    m_tidyTimer->stop();
    m_session->close(reason);
    // Runs before the connection is released. The registry's callback lowers the open count here.
    m_closed();
    if (m_connection)
        m_connection->deleteLater(); // when the thread stops: this may run inside it
    emit finished();
    // The loop ends after this handler returns. SessionThread::run then performs the connection's
    // deferred deletion.
    QThread::currentThread()->quit();
}
