/*
 * Runs one client session on a thread of its own and lets the main thread reach it only through
 * queued calls. The constructor builds the worker, moves it to that thread and queues its start.
 * submit numbers each request, keeps its reply in m_waiting and queues a lambda that serves it
 * there; the answer comes back to deliver as another queued call. end and workerFinished both set
 * m_ending, so later submits are answered at once, and workerFinished answers whatever is still
 * waiting. The destructor ends the session and waits for the thread before it deletes the worker.
 */
#include "server/host/session_host.h"

#include "server/database/pg_cancel_slot.h"
#include "server/host/session_worker.h"
#include "server/session/session_errors.h"

#include <QRandomGenerator>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Four 32-bit words make 16 bytes, so the hex token is 32 characters long.
constexpr int kTokenWords = 4; // 128 random bits

QString randomToken()
{
    std::array<quint32, kTokenWords> words;
    // Draws from Qt's system-wide random source, not a seeded generator.
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

} // namespace

SessionHost::SessionHost(quint64 audsid, SessionSettings settings, ServerLog &log, SessionWorker::Timeouts timeouts,
                         std::function<void()> closed, QObject *parent)
    : QObject(parent), m_audsid(audsid), m_token(randomToken()), m_cancelSlot(std::make_shared<PgCancelSlot>())
{
    // The worker gets no parent so moveToThread can take it. The cancel slot is shared with the
    // session, so end can interrupt a statement from the main thread.
    m_worker = new SessionWorker(std::make_unique<ClientSession>(std::move(settings), log, audsid, m_cancelSlot), log,
                                 timeouts, std::move(closed));
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &SessionWorker::finished, this, &SessionHost::workerFinished);
    connect(&m_thread, &QThread::finished, this, &SessionHost::finished);
    m_thread.setObjectName(u"session "_s + QString::number(audsid));
    m_thread.start();
    // Queued, so start runs on the session's thread once its event loop turns, and the logon
    // deadline is armed there.
    QMetaObject::invokeMethod(m_worker, &SessionWorker::start, Qt::QueuedConnection);
}

SessionHost::~SessionHost()
{
    end(u"server stopped"_s);
    // Also after finished(): the thread may still be deleting what the session left to it.
    m_thread.wait();
    delete m_worker;
}

void SessionHost::adoptConnection(qintptr descriptor, const std::optional<QSslConfiguration> &tls)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, descriptor, tls] { worker->adoptConnection(descriptor, tls); },
        Qt::QueuedConnection);
}

void SessionHost::setPeerAddress(const QString &address)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, address] { worker->setPeerAddress(address); }, Qt::QueuedConnection);
}

void SessionHost::submit(const QByteArray &payload, WireFrame::Format format, Reply reply)
{
    if (m_ending) {
        reply(SessionErrors::frame(SessionErrors::kSessionDisconnected, format));
        return;
    }
    // Numbers start at 1 and only rise, so each key in m_waiting is unique.
    const quint64 request = ++m_lastRequest;
    m_waiting.insert(request, std::move(reply));
    QMetaObject::invokeMethod(
        m_worker,
        [this, worker = m_worker, request, payload, format] {
            // Runs on the session's thread. m_loggedOn and m_ending are atomics because they are
            // written here and read on the main thread.
            const ClientSession::Answer answer = worker->serve(payload, format);
            m_loggedOn = answer.loggedOn;
            if (answer.ended)
                m_ending = true;
            // Queued back to the host's thread, so replies reach callers on the main thread in the
            // order the worker served them.
            QMetaObject::invokeMethod(this, [this, request, frame = answer.frame] { deliver(request, frame); },
                                      Qt::QueuedConnection);
            // finish is called after the reply is queued, and its finished() is queued behind it,
            // so deliver runs before workerFinished clears the waiting replies.
            if (answer.ended)
                worker->finish(u"ended by the session"_s);
        },
        Qt::QueuedConnection);
}

void SessionHost::end(const QString &reason)
{
    // exchange turns a second call into a no-op, and so does a call after the session ended
    // itself.
    if (m_ending.exchange(true))
        return;
    // Set directly from this thread, so requests already queued are turned away unserved. The
    // cancel frees a statement that may be blocking the thread, so the queued finish can run.
    m_worker->refuseRequests();
    m_cancelSlot->cancel();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, reason] { worker->finish(reason); }, Qt::QueuedConnection);
}

void SessionHost::deliver(quint64 request, const QByteArray &frame)
{
    // take removes the entry. A request that workerFinished has already answered yields an empty
    // Reply, which is skipped.
    const Reply reply = m_waiting.take(request);
    if (reply)
        reply(frame);
}

void SessionHost::workerFinished()
{
    m_ending = true;
    // The worker answers before it finishes: what is still waiting will not be answered.
    const QHash<quint64, Reply> waiting = std::exchange(m_waiting, {});
    for (const Reply &reply : waiting)
        reply(SessionErrors::frame(SessionErrors::kSessionDisconnected));
}
