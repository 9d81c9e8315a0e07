#include "core/diagnostic_log.h"

#include "core/clock.h"
#include "core/gbk.h"
#include "core/server_clock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<DiagnosticLog *> g_processLog = nullptr;

// One write of the whole line under an exclusive lock: another program appending to the
// same file waits instead of losing or splitting the line.
void appendLine(const QString &path, const QByteArray &line)
{
    const QByteArray nativePath = path.toLocal8Bit();
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX) == 0) {
        qsizetype done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
}

} // namespace

DiagnosticLog::DiagnosticLog(QString filePath, const ServerClock &clock)
    : m_clock(clock), m_filePath(std::move(filePath))
{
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

void DiagnosticLog::write(const QString &text)
{
    try {
        const OleDate stamp = m_clock.serverNow();
        const QString line = stamp.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s) + u' ' + text + u"\r\n"_s;
        ClientLogSink sink;
        {
            QMutexLocker lock(&m_mutex);
            sink = m_clientLogSink;
        }
        if (!m_filePath.isEmpty())
            appendLine(m_filePath, Gbk::encode(line));
        if (sink)
            sink(stamp, text);
    } catch (...) {
        // The log never fails its caller.
    }
}

void ProcessLog::install(DiagnosticLog *log)
{
    g_processLog = log;
}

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
    return OleDate::fromDateTime(SystemClock().now());
}
