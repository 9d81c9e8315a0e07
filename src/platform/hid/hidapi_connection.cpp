/*
 * Wraps a hidapi device handle so one thread can read while another writes. A mutex is held around
 * every hidapi call. Reads run in short slices that let a waiting write take the mutex between
 * them.
 */
#include "platform/hid/hidapi_connection.h"

#include <hidapi/hidapi.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>

namespace {

// hid_error() keeps one text per device for every call; the read and write threads each
// take errno right after their own call instead.
HidError lastSystemError()
{
    const int code = errno;
    return {code, qt_error_string(code)};
}

} // namespace

HidapiConnection::~HidapiConnection()
{
    hid_close(m_device);
}

HidWriteResult HidapiConnection::write(const QByteArray &report)
{
    // The write is counted before it blocks on the lock, so a reader about to start its next slice
    // sees it and waits.
    ++m_waitingWrites;
    std::unique_lock lock(m_mutex);
    --m_waitingWrites;
    // errno is cleared so that, after a failed call, lastSystemError reports that call's code
    // rather than an older one.
    errno = 0;
    const int written = hid_write(m_device, reinterpret_cast<const unsigned char *>(report.constData()),
                                  size_t(report.size()));
    const HidWriteResult result = written < 0 ? HidWriteResult{-1, lastSystemError()} : HidWriteResult{written, {}};
    lock.unlock();
    // Wakes any reader waiting for the count of waiting writes to drop to zero.
    m_writeDone.notify_all();
    return result;
}

HidReadResult HidapiConnection::read(int timeoutMs)
{
    unsigned char buffer[kMaxInputReportBytes];
    const QDeadlineTimer deadline(timeoutMs);
    do {
        std::unique_lock lock(m_mutex);
        // A read holds off while a write is waiting, so back-to-back slices cannot keep a write
        // out.
        m_writeDone.wait(lock, [this] { return m_waitingWrites == 0; });
        errno = 0;
        // Each slice lasts between 0 and kReadSliceMs: 50 ms remaining gives 10, and 3 ms
        // remaining gives 3.
        const int slice = int(std::clamp<qint64>(deadline.remainingTime(), 0, kReadSliceMs));
        const int size = hid_read_timeout(m_device, buffer, sizeof buffer, slice);
        if (size < 0)
            return {HidReadResult::Status::Failed, 0, {}, lastSystemError()};
        if (size > 0)
            return {HidReadResult::Status::Report, 0, QByteArray(reinterpret_cast<const char *>(buffer), size), {}};
    } while (!deadline.hasExpired());
    // No report by the deadline returns the default result, a timeout.
    return {};
}
