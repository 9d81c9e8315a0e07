#pragma once

#include "platform/hid/hid_connection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// A connection whose input reports are pushed by its backend (the simulator socket or the
// fake) and taken by the reader thread; writes go back through the backend's writer.
class QueuedHidConnection final : public HidConnection
{
public:
    using Writer = std::function<HidWriteResult(const QByteArray &report)>;

    explicit QueuedHidConnection(Writer writer) : m_writer(std::move(writer)) {}

    HidWriteResult write(const QByteArray &report) override;
    HidReadResult read(int timeoutMs) override;
    void interrupt() override;

    // Any thread. Reports pushed before a failure are still read first.
    void push(quint8 reportId, const QByteArray &data);
    void fail(const HidError &error);

private:
    Writer m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<HidReadResult> m_pending;
    std::optional<HidError> m_failure;
    bool m_interrupted = false;
};
