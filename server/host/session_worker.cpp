#include "server/host/session_worker.h"

#include "server/server_log.h"
#include "server/session/session_errors.h"
#include "server/transport/connection_listener.h"
#include "server/transport/frame_connection.h"

#include <QTcpSocket>
#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

SessionWorker::SessionWorker(std::unique_ptr<ClientSession> session, ServerLog &log, int idleTimeoutSeconds,
                             std::function<void()> closed)
    : m_session(std::move(session)),
      m_log(log),
      m_closed(std::move(closed)),
      m_idleTimeoutSeconds(idleTimeoutSeconds),
      m_idleTimer(new QTimer(this)),
      m_tidyTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        finish(m_loggedOn ? u"idle for %1 s"_s.arg(m_idleTimeoutSeconds) : u"no logon in time"_s);
    });
    m_tidyTimer->setSingleShot(true);
    m_tidyTimer->setInterval(kTidyDelayMs);
    connect(m_tidyTimer, &QTimer::timeout, this, [this] { m_session->tidy(); });
}

SessionWorker::~SessionWorker() = default;

void SessionWorker::start()
{
    restartIdleTimer();
}

void SessionWorker::adoptConnection(qintptr descriptor, const std::optional<QSslConfiguration> &tls)
{
    QTcpSocket *socket = ConnectionListener::makeSocket(descriptor, tls, m_log, nullptr);
    if (!socket) {
        finish(u"the connection was gone before it was served"_s);
        return;
    }
    m_log.write(m_session->audsid(),
                u"connection from "_s + socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()));
    m_connection = new FrameConnection(socket, this, m_log, this);
}

ClientSession::Answer SessionWorker::serve(const QByteArray &payload, WireFrame::Format format)
{
    if (m_refusing || m_finished)
        return {SessionErrors::frame(SessionErrors::kSessionDisconnected, format), true, false};
    m_idleTimer->stop();
    m_tidyTimer->stop();
    const ClientSession::Answer answer = m_session->answer(payload, format);
    m_loggedOn = answer.loggedOn;
    if (!answer.ended) {
        restartIdleTimer();
        m_tidyTimer->start();
    }
    return answer;
}

void SessionWorker::finish(const QString &reason)
{
    if (m_finished)
        return;
    m_finished = true;
    m_idleTimer->stop();
    m_tidyTimer->stop();
    m_session->close(reason);
    m_closed();
    if (m_connection)
        m_connection->deleteLater(); // when the thread stops: this may run inside it
    emit finished();
    QThread::currentThread()->quit();
}

void SessionWorker::restartIdleTimer()
{
    const int seconds = m_loggedOn ? m_idleTimeoutSeconds : std::min(m_idleTimeoutSeconds, kLogonTimeoutSeconds);
    m_idleTimer->start(seconds * kMillisecondsPerSecond);
}
