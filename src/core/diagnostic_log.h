#pragma once

#include "core/ole_date.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class ServerClock;

// The program's text log. Every line is stamped with the server clock when it is written
// and handed to a writer thread, which formats and encodes what has gathered and appends it
// to the log file at least once a second, so that a caller neither waits for the disk or for
// another program holding the file nor pays for the line's formatting. A sink hands each
// line on to the client log that goes to the school's server. Lines written from several
// threads never mix.
class DiagnosticLog
{
public:
    using ClientLogSink = std::function<void(OleDate stamp, const QString &text)>;

    // Lines waiting for the writer beyond this many bytes of text are dropped (and counted)
    // rather than held.
    static constexpr qsizetype kMaxPendingBytes = 8 * 1024 * 1024;
    static constexpr int kFlushIntervalMs = 1000;
    // How long the writer waits for another writer's lock on the file before it drops the lines.
    static constexpr int kLockWaitMs = 200;
    static constexpr int kLockRetryMs = 20;

    // An empty path writes no file. The clock is not owned and must outlive the log.
    DiagnosticLog(QString filePath, const ServerClock &clock);
    // Writes what is still pending.
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog &) = delete;
    DiagnosticLog &operator=(const DiagnosticLog &) = delete;

    QString filePath() const;
    const ServerClock &clock() const { return m_clock; }
    void setClientLogSink(ClientLogSink sink);

    // Never fails towards the caller and never waits for the file.
    void write(const QString &text);
    // Returns once every line written before the call is in the file (or dropped).
    void flush();

private:
    void run(std::stop_token stop);
    // Appends the lines in one write under the file's lock; false when the lock stayed taken.
    bool append(const QByteArray &lines) const;
    QByteArray lineOf(OleDate stamp, const QString &text) const;

    // A line as written, before the writer formats it.
    struct PendingLine
    {
        OleDate stamp;
        QString text;
    };

    const ServerClock &m_clock;
    mutable QMutex m_mutex; // guards the sink
    const QString m_filePath;
    ClientLogSink m_clientLogSink;

    std::mutex m_pendingLock; // guards the members below
    std::condition_variable_any m_wake;    // the writer
    std::condition_variable_any m_flushed; // callers of flush
    std::vector<PendingLine> m_pending;
    qint64 m_pendingBytes = 0; // of the pending texts
    qint64 m_dropped = 0;  // lines lost since the last batch that reached the file
    quint64 m_accepted = 0; // lines handed over so far
    quint64 m_done = 0;     // of those, lines the writer has finished with
    bool m_flushWanted = false;
    std::jthread m_writer; // last: stopped and joined before the members it uses go
};

// The log and the record stamps are one per process by nature: every layer reaches them
// through these two functions. main.cpp installs its log; tests install their own.
namespace ProcessLog {

// Not owned; nullptr: nothing is logged and ServerNow is the system clock.
void install(DiagnosticLog *log);

// Installs a log for its own lifetime and puts back the one before.
class Scope
{
public:
    explicit Scope(DiagnosticLog &log);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    DiagnosticLog *m_previous;
};

} // namespace ProcessLog

void WriteLog(const QString &text);
OleDate ServerNow();
