#pragma once

#include "platform/hid/hid_types.h"

#include <QObject>

#include <memory>
#include <stop_token>
#include <thread>

class HidConnection;

// Reads one device's input reports on a worker thread around the blocking read and hands
// each to the owner thread, where the signals are emitted. After a failed read it stops.
// Destroying the reader stops and joins the thread; reports not yet handed over are dropped.
class HidReportReader final : public QObject
{
    Q_OBJECT

public:
    // How long one blocking read waits before it looks at the stop request again.
    static constexpr int kReadTimeoutMs = 50;

    // Starts reading at once; connect before the owner thread returns to its event loop.
    explicit HidReportReader(std::shared_ptr<HidConnection> connection, QObject *parent = nullptr);
    ~HidReportReader() override;

signals:
    void reportReceived(quint8 reportId, const QByteArray &data);
    void readFailed(const HidError &error);

private:
    void run(const std::stop_token &stop);

    std::shared_ptr<HidConnection> m_connection;
    std::jthread m_thread; // last: starts once everything above is set up
};
