#pragma once

#include "devices/device_interface.h"
#include "devices/usb/simulated_presses.h"
#include "platform/hid/hid_types.h"

#include <QRandomGenerator>
#include <QTimer>

#include <deque>
#include <memory>

class DefaultUsbDevice;
class HidBackend;
class HidConnection;
class HidReportReader;
enum class ReceiverModel;
struct ReceiverInputReport;
struct SessionSettings;

// The USB radio receiver: found among the HID devices by its product name, configured with
// the class's channel, radio address and answer mode, and turning its input reports into
// OnReadData events. Lives on the user-interface thread; the reports are read on a worker
// thread and decoded here, one report at a time. RawReport always holds the report whose
// events are being fired (its eighth byte is the pod's retry count): a handler that queues
// a reading takes the byte with it.
class TQ8UsbDev final : public TQ8DevIntf
{
    Q_OBJECT

public:
    static constexpr int kMaxWriteBytes = 64;
    static constexpr int kRawReportBytes = 10; // the first nine data bytes are kept

    // The backend is owned; the receiver is looked for at once. The settings (the test aid's
    // "SimUsbTestData") are read at each press and must outlive the receiver.
    TQ8UsbDev(std::unique_ptr<HidBackend> backend, const SessionSettings &settings, QObject *parent = nullptr);
    ~TQ8UsbDev() override;

    // True while a receiver is held.
    bool IsActive() const override;
    // False without a receiver; otherwise configures it when Channel is set. Throws the
    // configuration's LecternError.
    bool Open(const QString &parameter) override;
    // Leaves the receiver in its default configuration, still held.
    bool Close(const QString &parameter) override;
    // Returns the bytes written, 0 without a receiver, for empty data or on failure
    // (reported through OnError).
    qint64 Write(const QByteArray &data) override;
    // Throws LecternError for a channel the receiver cannot take, before writing anything.
    void ApplySettings() override;
    bool SupportsCompoundChannel() const override;
    // Only the network service pauses and refreshes: logged and ignored.
    void Pause(const QString &parameter) override;
    void RefreshState() override;

    // Makes the test aid's random pods and letters repeatable.
    void seedSimulation(quint32 seed) { m_random.seed(seed); }

private:
    void deviceChange();
    void release();
    void findReceiver();
    void startReading();
    void inputReport(quint8 reportId, const QByteArray &data);
    void keepRawReport(const QByteArray &data);
    void simulatePresses(const ReceiverInputReport &report);
    void fireNextSimulatedPress();
    void reportError(const HidError &error);
    ReceiverModel model() const;

    std::unique_ptr<HidBackend> m_backend;
    const SessionSettings &m_settings;
    std::shared_ptr<HidConnection> m_receiver; // checked out, or none
    HidDeviceInfo m_receiverInfo;
    std::unique_ptr<HidReportReader> m_reader;
    QRandomGenerator m_random{QRandomGenerator::global()->generate()};
    QTimer m_simulationTimer;
    std::deque<SimulatedPress> m_simulated; // waiting for their pause
};

// The receiver as DefaultUsbDevice makes it: its backend is chosen by LECTERN_RECEIVER.
std::unique_ptr<TQ8DevIntf> MakeUsbDevice(const SessionSettings &settings);

// Registers MakeUsbDevice as the receiver class; called once at program start.
void RegisterUsbDevice(DefaultUsbDevice &receiver, const SessionSettings &settings);
