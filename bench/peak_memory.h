#pragma once

#include <QElapsedTimer>
#include <QFile>

#include <functional>

// Time and peak resident memory of one step of a benchmark, read from the kernel: the
// high-water mark is started afresh before the step.
namespace PeakMemory {

struct Measure
{
    double ms = 0;
    long peakKib = 0; // above the resident memory at the start of the step
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long statusKib(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline Measure measure(const std::function<void()> &step)
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const long before = statusKib("VmRSS");
    QElapsedTimer timer;
    timer.start();
    step();
    return {double(timer.nsecsElapsed()) / 1e6, statusKib("VmHWM") - before};
}

} // namespace PeakMemory
