/*
 * Keeps the process-wide log. write stamps each line with the server-corrected time, appends it
 * GBK-encoded to the log file under an exclusive file lock, and passes it to the client log sink.
 * Path and sink are copied under the mutex and used outside it, while the clock and both offsets
 * are atomics. MeasureClockOffset sets the offset that serverNow subtracts.
 */
#include "app/diagnostic_log.h"

#include "platform/clock.h"
#include "platform/gbk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used whenever no clock was set.
const SystemClock kSystemClock;

// One write of the whole line under an exclusive lock: another program appending to the
// same file waits instead of losing or splitting the line.
void appendLine(const QString &path, const QByteArray &line)
{
    const QByteArray nativePath = path.toLocal8Bit();
    // Opened for each line with O_APPEND, so every write lands at the current end; when opening
    // fails the line is dropped.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX) == 0) {
        qsizetype done = 0;
        // write may take fewer bytes; the loop goes on from done until the line is complete, and
        // stops on an error or a zero result.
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

DiagnosticLog &DiagnosticLog::instance()
{
    static DiagnosticLog log;
    return log;
}

void DiagnosticLog::setFilePath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_filePath = path;
}

QString DiagnosticLog::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

void DiagnosticLog::setClock(const Clock *clock)
{
    m_clock = clock;
}

void DiagnosticLog::setClientLogSink(ClientLogSink sink)
{
    QMutexLocker lock(&m_mutex);
    m_clientLogSink = std::move(sink);
}

void DiagnosticLog::setClockOffset(double days)
{
    m_clockOffset = days;
}

double DiagnosticLog::clockOffset() const
{
    return m_clockOffset;
}

void DiagnosticLog::setSimExtraTime(double days)
{
    m_simExtraTime = days;
}

OleDate DiagnosticLog::localNow() const
{
    const Clock *clock = m_clock.load();
    return OleDate::fromDateTime((clock ? clock : &kSystemClock)->now());
}

OleDate DiagnosticLog::serverNow() const
{
    // E.g. local 45000.5 days, offset 0.25 and shift 1 give 45001.25.
    return {localNow().days - m_clockOffset + m_simExtraTime};
}

void DiagnosticLog::write(const QString &text)
{
    try {
        const OleDate stamp = serverNow();
        const QString line = stamp.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s) + u' ' + text + u"\r\n"_s;
        QString path;
        ClientLogSink sink;
        {
            // Only the copies are taken under the lock, so file I/O and the sink call run outside
            // the mutex.
            QMutexLocker lock(&m_mutex);
            path = m_filePath;
            sink = m_clientLogSink;
        }
        if (!path.isEmpty())
            appendLine(path, Gbk::encode(line));
        if (sink)
            sink(stamp, text);
    } catch (...) {
        // The log never fails its caller.
    }
}

void WriteLog(const QString &text)
{
    DiagnosticLog::instance().write(text);
}

OleDate ServerNow()
{
    return DiagnosticLog::instance().serverNow();
}

void MeasureClockOffset(const std::function<std::optional<OleDate>()> &readDatabaseClock)
{
    const std::optional<OleDate> databaseNow = readDatabaseClock ? readDatabaseClock() : std::nullopt;
    if (databaseNow)
        DiagnosticLog::instance().setClockOffset(DiagnosticLog::instance().localNow().days - databaseNow->days);
}
