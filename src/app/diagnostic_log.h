#pragma once

#include "platform/ole_date.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class Clock;

// The program's text log and its server-corrected clock. Every line is stamped with
// ServerNow() and appended to the log file at once; a hook hands each line on to the
// client log that goes to the school's server.
class DiagnosticLog
{
public:
    using ClientLogSink = std::function<void(OleDate stamp, const QString &text)>;

    static DiagnosticLog &instance();

    void setFilePath(const QString &path);
    QString filePath() const;
    // The clock is not owned and must outlive its use; nullptr means the system clock.
    void setClock(const Clock *clock);
    void setClientLogSink(ClientLogSink sink);

    // Local clock minus database clock, in days.
    void setClockOffset(double days);
    double clockOffset() const;
    // A tester's shift of the program's clock, in days.
    void setSimExtraTime(double days);

    OleDate localNow() const;
    // Local now − clock offset + the tester's shift.
    OleDate serverNow() const;
    // Never fails towards the caller; lines written from several threads never mix.
    void write(const QString &text);

private:
    DiagnosticLog() = default;

    mutable QMutex m_mutex; // guards the path and the sink
    QString m_filePath;
    ClientLogSink m_clientLogSink;
    std::atomic<const Clock *> m_clock = nullptr;
    std::atomic<double> m_clockOffset = 0.0;
    std::atomic<double> m_simExtraTime = 0.0;
};

void WriteLog(const QString &text);
OleDate ServerNow();
// Measures the clock offset from the database's clock; does nothing without one
// (the reader answers nothing when the database session is not connected).
void MeasureClockOffset(const std::function<std::optional<OleDate>()> &readDatabaseClock);
