/*
 * Queues log lines under a lock and lets one writer thread turn each batch into GBK text and
 * append it to the file. The process-wide functions at the end reach whichever log is installed.
 * write counts each line in m_accepted and either queues it or counts it as dropped. run swaps the
 * queue out, writes outside the lock, then raises m_done to the count it saw. flush waits until
 * m_done reaches the count taken at its call. The writer thread starts only for a non-empty path;
 * without it, lines go only to the sink.
 */
#include "core/diagnostic_log.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "core/server_clock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<DiagnosticLog *> g_processLog = nullptr;

// Closes the descriptor on every way out.
class OpenFile
{
public:
    // The file is opened by path for each batch with O_CREAT, so a file moved away is created
    // again by the next batch. O_APPEND puts each write at the current end.
    explicit OpenFile(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
    {
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return m_fd; }

private:
    const int m_fd;
};

} // namespace

DiagnosticLog::DiagnosticLog(QString filePath, const ServerClock &clock)
    : m_clock(clock), m_filePath(std::move(filePath))
{
    if (!m_filePath.isEmpty())
        m_writer = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

DiagnosticLog::~DiagnosticLog()
{
    if (m_writer.joinable()) {
        m_writer.request_stop();
        m_writer.join();
    }
}

QString DiagnosticLog::filePath() const
{
    return m_filePath;
}

void DiagnosticLog::setClientLogSink(ClientLogSink sink)
{
    QMutexLocker lock(&m_mutex);
    m_clientLogSink = std::move(sink);
}

QByteArray DiagnosticLog::lineOf(OleDate stamp, const QString &text) const
{
    return Gbk::encode(stamp.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s) + u' ' + text + u"\r\n"_s);
}

void DiagnosticLog::write(const QString &text)
{
    try {
        // The stamp is taken here rather than when the writer formats the line, so a line keeps
        // the time of its call.
        const OleDate stamp = m_clock.serverNow();
        ClientLogSink sink;
        {
            QMutexLocker lock(&m_mutex);
            // The sink is copied under its mutex and called after the lock is released, so a sink
            // that calls write again does not block on m_mutex.
            sink = m_clientLogSink;
        }
        if (m_writer.joinable()) {
            // The size counts UTF-16 units at two bytes each, so the 8 MiB limit holds about four
            // million characters of text.
            const qint64 bytes = text.size() * qint64(sizeof(QChar));
            const std::lock_guard lock(m_pendingLock);
            ++m_accepted;
            // A line that would pass the limit is still counted in m_accepted, so flush does not
            // wait for a line that never comes.
            if (m_pendingBytes + bytes <= kMaxPendingBytes) {
                m_pending.push_back({stamp, text});
                m_pendingBytes += bytes;
            } else {
                ++m_dropped;
            }
        }
        if (sink)
            sink(stamp, text);
    } catch (...) {
        // The log never fails its caller.
    }
}

void DiagnosticLog::flush()
{
    if (!m_writer.joinable())
        return;
    std::unique_lock lock(m_pendingLock);
    // Lines written after this point are not waited for.
    const quint64 target = m_accepted;
    m_flushWanted = true;
    m_wake.notify_all();
    // m_done rises only after a batch is written or given up, so this returns once the batch
    // holding the last counted line is through.
    m_flushed.wait(lock, [&] { return m_done >= target; });
}

void DiagnosticLog::run(std::stop_token stop)
{
    std::unique_lock lock(m_pendingLock);
    for (;;) {
        // Wakes after each interval, on a flush request or on stop; the predicate is checked each
        // time it wakes.
        m_wake.wait_for(lock, stop, std::chrono::milliseconds(kFlushIntervalMs), [this] { return m_flushWanted; });
        m_flushWanted = false;
        const std::vector<PendingLine> lines = std::exchange(m_pending, {});
        m_pendingBytes = 0;
        const qint64 dropped = std::exchange(m_dropped, 0);
        // This count is read together with the swap, so every line counted up to here is either in
        // this batch or already dropped.
        const quint64 done = m_accepted;
        // The file is written with the lock released, so write and flush never wait for the disk
        // or for another program's file lock.
        lock.unlock();
        QByteArray batch;
        if (dropped > 0)
            batch += lineOf(m_clock.serverNow(), u"日志有%1行未能写入"_s.arg(dropped));
        for (const PendingLine &line : lines)
            batch += lineOf(line.stamp, line.text);
        // An empty batch counts as written, so an idle wake opens no file.
        const bool written = batch.isEmpty() || append(batch);
        lock.lock();
        if (!written)
            m_dropped += qint64(lines.size()) + dropped;
        m_done = std::max(m_done, done);
        m_flushed.notify_all();
        // After a stop request the wait returns at once, so the loop keeps draining until the
        // queue is empty; this lets the destructor write what was pending.
        if (stop.stop_requested() && m_pending.empty())
            return;
    }
}

// One write of the whole batch under an exclusive lock: another program appending to the
// same file neither splits nor mixes our lines. A file it keeps locked costs the lines.
bool DiagnosticLog::append(const QByteArray &lines) const
{
    const OpenFile file(m_filePath);
    if (file.fd() < 0)
        return false;
    // Tries the lock without blocking every kLockRetryMs. With 200 and 20, the batch is given up
    // after ten sleeps, on the eleventh failed try.
    for (int waited = 0; ::flock(file.fd(), LOCK_EX | LOCK_NB) != 0; waited += kLockRetryMs) {
        if (waited >= kLockWaitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockRetryMs));
    }
    qsizetype done = 0;
    while (done < lines.size()) {
        const ssize_t n = ::write(file.fd(), lines.constData() + done, size_t(lines.size() - done));
        // A failed or empty write ends the loop; the byte count is then short and the result is
        // false.
        if (n <= 0)
            break;
        done += n;
    }
    ::flock(file.fd(), LOCK_UN);
    return done == lines.size();
}

void ProcessLog::install(DiagnosticLog *log)
{
    // The log is not owned, so it must outlive every WriteLog or ServerNow call that can load it.
    g_processLog = log;
}

// exchange installs the log and saves the previous one in one step; the destructor stores that one
// back, so scopes nest in reverse order.
ProcessLog::Scope::Scope(DiagnosticLog &log) : m_previous(g_processLog.exchange(&log)) {}

ProcessLog::Scope::~Scope()
{
    g_processLog = m_previous;
}

void WriteLog(const QString &text)
{
    if (DiagnosticLog *log = g_processLog.load())
        log->write(text);
}

OleDate ServerNow()
{
    if (const DiagnosticLog *log = g_processLog.load())
        return log->clock().serverNow();
    // Without an installed log, the stamp is the local system time.
    return OleDate::fromDateTime(SystemClock().now());
}
