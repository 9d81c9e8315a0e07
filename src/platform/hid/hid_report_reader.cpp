/*
 * Runs a worker thread that loops on the connection's blocking read with a short timeout. Each
 * report, or the first failure, is posted back as a queued call to this object. The signals are
 * then emitted on the thread this object belongs to, not on the worker.
 */
#include "platform/hid/hid_report_reader.h"

#include "platform/hid/hid_connection.h"

#include <stop_token>

HidReportReader::HidReportReader(std::shared_ptr<HidConnection> connection, QObject *parent)
    : QObject(parent), m_connection(std::move(connection)),
      m_thread([this](const std::stop_token &stop) { run(stop); })
{
}

HidReportReader::~HidReportReader()
{
    // Joined here, before QObject's destructor drops the hand-overs still queued to us.
    m_thread.request_stop();
    m_thread.join();
}

void HidReportReader::run(const std::stop_token &stop)
{
    // While this callback is registered, a stop request wakes a read that is blocked right now, so
    // the join does not wait out the timeout.
    const std::stop_callback wake(stop, [this] { m_connection->interrupt(); });
    while (!stop.stop_requested()) {
        HidReadResult result = m_connection->read(kReadTimeoutMs);
        // A read cut short by the stop returns at once, even if it brought a report.
        if (stop.stop_requested())
            return;
        switch (result.status) {
        case HidReadResult::Status::Timeout:
            break;
        case HidReadResult::Status::Report:
            // The lambda captures its own copies of the ID and data, so they outlive result once
            // the loop goes on.
            QMetaObject::invokeMethod(
                this, [this, id = result.reportId, data = result.data] { emit reportReceived(id, data); },
                Qt::QueuedConnection);
            break;
        case HidReadResult::Status::Failed:
            QMetaObject::invokeMethod(
                this, [this, error = result.error] { emit readFailed(error); }, Qt::QueuedConnection);
            // A failure ends the loop, and no further reads are made.
            return;
        }
    }
}
