#pragma once

#include "core/ole_date.h"

#include <QMutex>
#include <QString>

#include <functional>

class ServerClock;

// The program's text log. Every line is stamped with the server clock and appended to the
// log file at once; a sink hands each line on to the client log that goes to the school's
// server. Lines written from several threads never mix.
class DiagnosticLog
{
public:
    using ClientLogSink = std::function<void(OleDate stamp, const QString &text)>;

    // An empty path writes no file. The clock is not owned and must outlive the log.
    DiagnosticLog(QString filePath, const ServerClock &clock);

    QString filePath() const;
    const ServerClock &clock() const { return m_clock; }
    void setClientLogSink(ClientLogSink sink);

    // Never fails towards the caller.
    void write(const QString &text);

private:
    const ServerClock &m_clock;
    mutable QMutex m_mutex; // guards the sink
    const QString m_filePath;
    ClientLogSink m_clientLogSink;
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
