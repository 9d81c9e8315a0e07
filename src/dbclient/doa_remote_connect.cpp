/*
 * Carries requests from any calling thread to an Io object living on a private thread: each call
 * is queued onto that thread, and the caller blocks until the transport's callback answers.
 * m_section serialises requests and connection changes; the keep-alive on the I/O thread only
 * tries it, never waits for it, and once it has it, holds it across its own exchange until the
 * answer or teardown unlocks it. Requests and opens restart the idle timer, and a dropped
 * transport, a failed keep-alive or a lost-connection error clears m_connected.
 */
#include "dbclient/doa_remote_connect.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "dbclient/http_wire_transport.h"
#include "dbclient/tcp_wire_transport.h"

#include <QCoreApplication>
#include <QTimer>

#include <openssl/crypto.h>

#include <future>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a transport hands to its exchange callback, carried across threads as one value; a
// non-empty error means the exchange failed.
struct Answer
{
    QByteArray payload;
    QString error;
};

// Starts work on the context's thread and waits for the result it hands to its callback.
template <typename Result, typename Start>
Result awaitOn(QObject *context, Start start)
{
    // A shared pointer keeps the move-only promise reachable from the copyable callbacks that set
    // it.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    QMetaObject::invokeMethod(
        context,
        [start = std::move(start), promise]() mutable {
            start([promise](Result result) { promise->set_value(std::move(result)); });
        },
        Qt::QueuedConnection);
    // Blocks until the callback fires, so each start must call its callback exactly once.
    return future.get();
}

// Marks the connection busy for the lifetime of one request, and clears it even when the request
// throws.
class BusyMark
{
public:
    explicit BusyMark(std::atomic<bool> &busy) : m_busy(busy) { m_busy = true; }
    ~BusyMark() { m_busy = false; }
    BusyMark(const BusyMark &) = delete;
    BusyMark &operator=(const BusyMark &) = delete;

private:
    std::atomic<bool> &m_busy;
};

} // namespace

// The I/O thread's side: the transport and the keep-alive timer. Runs only there.
class TDoaRemoteConnect::Io : public QObject
{
public:
    explicit Io(TDoaRemoteConnect &owner) : m_owner(owner)
    {
        // Single-shot: each tick and each finished exchange re-arms it with the schedule's next
        // interval.
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { onTick(); });
    }

    void setTransport(std::unique_ptr<WireTransport> transport)
    {
        // The previous transport is destroyed first, which also releases a keep-alive in flight,
        // so m_section is not left locked.
        teardown();
        m_transport = std::move(transport);
        // A drop reported by the transport stops keep-alives and marks the owner disconnected
        // without waiting for the next request.
        m_transport->setDroppedHandler([this] {
            m_timer->stop();
            m_owner.m_connected = false;
            WriteLog(u"The middleware closed the database connection"_s);
        });
    }

    void open(quint16 port, WireTransport::Opened done)
    {
        // The timer stays stopped while a port is tried and restarts only when the open succeeds.
        m_timer->stop();
        m_transport->open(port, [this, done = std::move(done)](const QString &error) {
            if (error.isEmpty())
                restartKeepAlive();
            done(error);
        });
    }

    void exchange(const QByteArray &frame, WireTransport::Answered done)
    {
        // The timer stays stopped during a request, so idle time counts from the last answer; it
        // restarts only if the transport is still open afterwards.
        m_timer->stop();
        m_transport->exchange(frame, [this, done = std::move(done)](const QByteArray &payload, const QString &error) {
            if (m_transport->isOpen())
                restartKeepAlive();
            done(payload, error);
        });
    }

    void close()
    {
        m_timer->stop();
        if (m_transport)
            m_transport->close();
    }

    // Ends everything, also a keep-alive whose answer will now never come.
    void teardown()
    {
        m_timer->stop();
        m_transport.reset();
        if (m_keepAliveInFlight)
            endKeepAlive();
    }

    void setTiming(const KeepAliveTiming &timing) { m_schedule = KeepAliveSchedule(timing); }
    void setCommand(const QString &command) { m_command = command; }

private:
    void restartKeepAlive()
    {
        m_schedule.requestDone();
        m_timer->start(m_schedule.nextIntervalMs());
    }

    void onTick()
    {
        // The timer is re-armed on every tick, sent or not, so ticking goes on while the
        // connection is idle or a request is running.
        const bool send = m_schedule.tick();
        m_timer->start(m_schedule.nextIntervalMs());
        if (!send || m_command.isEmpty() || m_keepAliveInFlight || !m_transport || !m_transport->isOpen())
            return;
        // Only tryLock: a running request holds m_section while it waits for this thread to carry
        // its exchange, so blocking here would stall both.
        if (!m_owner.m_section.tryLock())
            return; // a request is running
        // From here m_section stays locked until endKeepAlive, so requests from other threads wait
        // for the keep-alive's answer.
        m_keepAliveInFlight = true;
        m_owner.m_busy = true;
        WireRequest request;
        request.text = m_command;
        // This goes straight to the transport rather than through exchange, so its answer does not
        // restart the timer; the tick above already re-armed it.
        m_transport->exchange(WireFrame::encode(WireCodec::encode(request), m_owner.m_format),
                              [this](const QByteArray &payload, const QString &error) {
                                  onKeepAliveAnswer(payload, error);
                              });
    }

    void onKeepAliveAnswer(const QByteArray &payload, const QString &error)
    {
        QString failure = error;
        // A transport error, an unparsable answer, an Error response or an empty text all count as
        // failure.
        if (failure.isEmpty()) {
            const WireCodec::Parsed<WireResponse> parsed = WireCodec::parseResponse(payload);
            if (!parsed.message)
                failure = parsed.error;
            else if (parsed.message->kind == WireResponse::Kind::Error)
                failure = parsed.message->text;
            else if (parsed.message->text.isEmpty())
                failure = u"empty answer"_s;
        }
        if (!failure.isEmpty()) {
            WriteLog(u"Keep-alive of the database connection failed, disconnecting: "_s + failure);
            m_timer->stop();
            m_transport->close();
            m_owner.m_connected = false;
        }
        // Runs on success and failure alike, releasing the m_section lock taken in onTick.
        endKeepAlive();
    }

    void endKeepAlive()
    {
        m_keepAliveInFlight = false;
        m_owner.m_busy = false;
        m_owner.m_section.unlock();
    }

    TDoaRemoteConnect &m_owner;
    // Parented to Io, so it moves to the I/O thread together with Io and is deleted with it.
    QTimer *m_timer = new QTimer(this);
    std::unique_ptr<WireTransport> m_transport;
    KeepAliveSchedule m_schedule;
    QString m_command;
    bool m_keepAliveInFlight = false;
};

TDoaRemoteConnect::TDoaRemoteConnect()
{
    // Io is created on this thread and then moved, so its timer and every transport it later makes
    // live on m_ioThread.
    m_io = new Io(*this);
    m_io->moveToThread(&m_ioThread);
    m_ioThread.setObjectName(u"Lectern database I/O"_s);
    m_ioThread.start();
}

TDoaRemoteConnect::~TDoaRemoteConnect()
{
    // The transport is torn down on its own thread, and pending deferred deletes, such as a
    // network reply's deleteLater, are run there before the thread stops.
    runOnIo([this] {
        m_io->teardown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // OpenSSL may keep the state of a thread that used TLS (its error queue, its
        // random generator) beyond the thread's end; free it while the thread runs.
        OPENSSL_thread_stop();
    });
    m_io->deleteLater();
    m_ioThread.quit();
    m_ioThread.wait();
}

void TDoaRemoteConnect::setTls(const TlsOptions &options)
{
    QMutexLocker settings(&m_settingsMutex);
    m_tls = options;
}

void TDoaRemoteConnect::setTimeouts(const TransportTimeouts &timeouts)
{
    QMutexLocker settings(&m_settingsMutex);
    m_timeouts = timeouts;
}

void TDoaRemoteConnect::setKeepAliveTiming(const KeepAliveTiming &timing)
{
    // Sent to the I/O thread because Io's schedule and command are touched only there; the call
    // returns once they are set.
    runOnIo([this, timing] { m_io->setTiming(timing); });
}

void TDoaRemoteConnect::setKeepAliveCommand(const QString &command)
{
    runOnIo([this, command] { m_io->setCommand(command); });
}

void TDoaRemoteConnect::setRandomSource(LogonAddress::RandomSource source)
{
    QMutexLocker settings(&m_settingsMutex);
    m_random = std::move(source);
}

void TDoaRemoteConnect::setAddress(const LogonAddress &address)
{
    // Holding m_section makes the address change wait for a running request or keep-alive and
    // keeps a new keep-alive from starting meanwhile.
    QMutexLocker section(&m_section);
    TlsOptions tls;
    TransportTimeouts timeouts;
    {
        QMutexLocker settings(&m_settingsMutex);
        tls = m_tls;
        timeouts = m_timeouts;
        m_address = address;
    }
    m_connected = false;
    // Capturing by reference works because runOnIo blocks until the lambda has run on the I/O
    // thread.
    runOnIo([&] {
        if (address.isHttp())
            m_io->setTransport(std::make_unique<HttpWireTransport>(address, tls, timeouts));
        else
            m_io->setTransport(std::make_unique<TcpWireTransport>(address, tls, timeouts));
    });
}

std::optional<LogonAddress> TDoaRemoteConnect::address() const
{
    QMutexLocker settings(&m_settingsMutex);
    return m_address;
}

void TDoaRemoteConnect::open()
{
    QMutexLocker section(&m_section);
    // address() takes m_settingsMutex while m_section is held; that lock order is the same in
    // setAddress and request.
    if (!address())
        throw LecternError(u"Tranport undefined"_s);
    openLocked();
}

void TDoaRemoteConnect::openLocked()
{
    // The address and random source are copied under the settings lock, so the port loop runs
    // without it.
    LogonAddress address;
    LogonAddress::RandomSource random;
    {
        QMutexLocker settings(&m_settingsMutex);
        address = *m_address;
        random = m_random;
    }
    m_connected = false;
    QString error;
    // Example: with ports [a, b], a failure on a is logged and b is tried; if b fails too, b's
    // error is thrown. An empty port order throws an empty message.
    for (const quint16 port : address.portOrder(random)) {
        error = awaitOn<QString>(m_io, [this, port](auto resolve) { m_io->open(port, resolve); });
        if (error.isEmpty()) {
            m_connected = true;
            return;
        }
        WriteLog(error);
    }
    throw LecternError(error);
}

void TDoaRemoteConnect::close()
{
    QMutexLocker section(&m_section);
    m_connected = false;
    runOnIo([this] { m_io->close(); });
}

WireResponse TDoaRemoteConnect::request(const WireRequest &request)
{
    QMutexLocker section(&m_section);
    const std::optional<LogonAddress> current = address();
    if (!current)
        throw LecternError(u"Tranport undefined"_s);
    // Busy stays set for the whole request, including a reconnect and the checks on the response.
    BusyMark busy(m_busy);
    // Only HTTP reconnects on its own; a dropped TCP connection stays down until open() is called.
    if (!m_connected) {
        if (!current->isHttp())
            throw LecternError(u"Transport disconnected."_s);
        openLocked();
    }
    // m_format is read once here, so a format change during the request affects only later frames.
    const QByteArray frame = WireFrame::encode(WireCodec::encode(request), m_format);
    const Answer answer = awaitOn<Answer>(m_io, [this, frame](auto resolve) {
        m_io->exchange(frame, [resolve](const QByteArray &payload, const QString &error) {
            resolve(Answer{payload, error});
        });
    });
    // Transport errors, malformed answers and Error responses all pass through fail, which decides
    // whether the connection is lost.
    if (!answer.error.isEmpty())
        fail(answer.error);
    const WireCodec::Parsed<WireResponse> parsed = WireCodec::parseResponse(answer.payload);
    if (!parsed.message)
        fail(u"Malformed answer: "_s + parsed.error);
    if (parsed.message->kind == WireResponse::Kind::Error)
        fail(parsed.message->text);
    return *parsed.message;
}

void TDoaRemoteConnect::fail(const QString &text)
{
    // A match anywhere in the text counts, so a server Error text containing kConnectionLost also
    // marks the connection down.
    if (text.contains(kConnectionLost)) {
        m_connected = false;
        WriteLog(u"Database connection lost: "_s + text);
    }
    throw LecternError(text);
}

void TDoaRemoteConnect::runOnIo(const std::function<void()> &work) const
{
    // The caller waits until work has run on the I/O thread, so this must not be called from that
    // thread itself.
    QMetaObject::invokeMethod(m_io, work, Qt::BlockingQueuedConnection);
}
