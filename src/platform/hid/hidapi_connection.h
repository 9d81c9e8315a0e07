#pragma once

#include "platform/hid/hid_connection.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

struct hid_device_;

// A receiver opened through hidapi's hidraw backend. hidapi keeps per-device state that a
// read and a write must not touch at the same time: calls are serialised, and a read waits
// in short slices and steps aside for a waiting write.
class HidapiConnection final : public HidConnection
{
public:
    // Takes ownership of device.
    explicit HidapiConnection(hid_device_ *device) : m_device(device) {}
    ~HidapiConnection() override;

    HidapiConnection(const HidapiConnection &) = delete;
    HidapiConnection &operator=(const HidapiConnection &) = delete;

    HidWriteResult write(const QByteArray &report) override;
    // hidraw delivers the reports of a device without numbered reports without their ID:
    // they are handed on with report ID 0.
    HidReadResult read(int timeoutMs) override;

private:
    static constexpr int kMaxInputReportBytes = 64;
    static constexpr int kReadSliceMs = 10;

    std::mutex m_mutex; // held around every hidapi call
    std::condition_variable m_writeDone;
    std::atomic<int> m_waitingWrites = 0;
    hid_device_ *m_device = nullptr;
};
