/*
 * Drives a USB radio receiver through a HID backend: it finds and opens the receiver, writes
 * configuration reports, and turns input reports into read and error events. The constructor and
 * the backend's devicesChanged signal both go through deviceChange, which drops the current
 * connection and reader and searches again. Each decoded report fires one read event per reading.
 * A key press may then queue test-aid presses in m_simulated, which a single-shot timer releases.
 * Close sends the configuration with an empty channel but keeps the receiver open.
 */
#include "devices/usb/usb_device.h"

#include "core/diagnostic_log.h"
#include "core/local_settings.h"
#include "devices/default_usb_device.h"
#include "devices/usb/receiver_config_report.h"
#include "devices/usb/receiver_description.h"
#include "devices/usb/receiver_input_report.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_backend_factory.h"
#include "platform/hid/hid_connection.h"
#include "platform/hid/hid_report_reader.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without text the code is shown in decimal; with text it is shown in hex, so code 31 with text
// "busy" gives "ERROR: busy (1f)".
QString errorMessage(const HidError &error)
{
    if (error.text.isEmpty())
        return u"Unknown error: "_s + QString::number(error.code);
    return u"ERROR: %1 (%2)"_s.arg(error.text).arg(error.code, 0, 16);
}

} // namespace

TQ8UsbDev::TQ8UsbDev(std::unique_ptr<HidBackend> backend, const SessionSettings &settings, QObject *parent)
    : TQ8DevIntf(parent), m_backend(std::move(backend)), m_settings(settings)
{
    DeviceName = u"Q8C_Usb_Device"_s;
    m_simulationTimer.setSingleShot(true);
    connect(&m_simulationTimer, &QTimer::timeout, this, &TQ8UsbDev::fireNextSimulatedPress);
    connect(m_backend.get(), &HidBackend::devicesChanged, this, &TQ8UsbDev::deviceChange);
    deviceChange();
}

TQ8UsbDev::~TQ8UsbDev()
{
    // Close comes before release because Close writes the default configuration, and that write
    // needs m_receiver still held.
    Close({});
    release();
}

bool TQ8UsbDev::IsActive() const
{
    return m_receiver != nullptr;
}

bool TQ8UsbDev::Open(const QString &)
{
    if (!m_receiver)
        return false;
    if (!m_reader)
        startReading();
    if (!Channel.isEmpty())
        ApplySettings();
    // If ApplySettings throws, this line is not reached and Active keeps its earlier value.
    Active = true;
    return true;
}

bool TQ8UsbDev::Close(const QString &)
{
    if (m_receiver) {
        // Without a channel the default configuration goes out, which cannot be refused.
        const QString channel = std::exchange(Channel, QString());
        ApplySettings();
        Channel = channel;
    }
    Active = false;
    return true;
}

qint64 TQ8UsbDev::Write(const QByteArray &data)
{
    if (!m_receiver || data.isEmpty())
        return 0;
    QByteArray report = data.left(kMaxWriteBytes);
    // The report is first cut to 64 bytes, then zero-padded or truncated to the receiver's output
    // report length; with a length of 0 it goes as given. For example, 3 bytes to a receiver
    // reporting 65 become the 3 bytes plus 62 zeros.
    const int length = m_receiverInfo.outputReportLength > 0 ? m_receiverInfo.outputReportLength : int(report.size());
    if (report.size() < length)
        report.append(QByteArray(length - report.size(), '\0'));
    report.truncate(length);
    const HidWriteResult result = m_receiver->write(report);
    if (result.ok())
        return result.written;
    reportError(result.error);
    return 0;
}

void TQ8UsbDev::ApplySettings()
{
    if (!m_receiver)
        return;
    Write(BuildConfigReport(model(), Channel, Address, AnswerMode, ConfigTail));
    Configured = true;
}

bool TQ8UsbDev::SupportsCompoundChannel() const
{
    return model() == ReceiverModel::CompoundCapable;
}

void TQ8UsbDev::Pause(const QString &)
{
    WriteLog(u"TQ8UsbDev.Pause: 接收器不支持此操作"_s);
}

void TQ8UsbDev::RefreshState()
{
    WriteLog(u"TQ8UsbDev.RefreshState: 接收器不支持此操作"_s);
}

void TQ8UsbDev::deviceChange()
{
    // Both the reader and the connection are dropped before the search, so an unplugged receiver
    // is never used again. Configured drops only when no receiver is found, and listeners are told
    // of the change either way.
    release();
    findReceiver();
    if (!m_receiver)
        Configured = false;
    DoStateChange();
}

void TQ8UsbDev::release()
{
    m_reader.reset();
    m_receiver.reset();
    m_receiverInfo = {};
}

void TQ8UsbDev::findReceiver()
{
    // When several receivers are plugged in, the last one listed is used.
    std::optional<HidDeviceInfo> found;
    for (const HidDeviceInfo &device : m_backend->enumerate()) {
        const QString description = DescribeHidDevice(device);
        if (IsReceiverDescription(description)) {
            // DeviceName is overwritten at each match, so it ends as the description of the device
            // that is opened.
            DeviceName = description;
            found = device;
        }
    }
    if (!found)
        return;
    m_receiver = m_backend->open(found->path);
    if (!m_receiver) {
        WriteLog(u"无法打开USB接收器："_s + found->path);
        return;
    }
    // The info is filled only after open succeeds, so Write and model() never use the length or
    // version of a device that could not be opened.
    m_receiverInfo = *found;
    startReading();
}

void TQ8UsbDev::startReading()
{
    // Each call makes a new reader, and its connections end when release or the failure handler
    // destroys it.
    m_reader = std::make_unique<HidReportReader>(m_receiver);
    connect(m_reader.get(), &HidReportReader::reportReceived, this, &TQ8UsbDev::inputReport);
    connect(m_reader.get(), &HidReportReader::readFailed, this, [this](const HidError &error) {
        // The reader has stopped; it goes once its signal has returned.
        m_reader.release()->deleteLater();
        // m_reader is null from here on, so the next Open starts a fresh reader.
        reportError(error);
    });
}

// The receiver's reports are unnumbered: the report ID carries nothing.
void TQ8UsbDev::inputReport(quint8, const QByteArray &data)
{
    if (KeepRawReport)
        keepRawReport(data);
    // A Malformed report fires no events. Any other report fires one OnReadData per reading, in
    // report order, before any simulated presses.
    const ReceiverInputReport report = ReceiverInputReport::decode(data);
    if (report.kind == ReceiverInputReport::Kind::Malformed) {
        WriteLog(u"USB接收器数据不完整，已丢弃："_s + QString::fromLatin1(data.toHex(' ')));
        return;
    }
    for (const ReceiverReading &reading : report.readings)
        DoReadData(reading.podText, reading.dataText);
    if (report.kind == ReceiverInputReport::Kind::KeyPress)
        simulatePresses(report);
}

void TQ8UsbDev::keepRawReport(const QByteArray &data)
{
    // At most nine bytes are copied into the ten-byte buffer and the rest stays zero. A 4-byte
    // report therefore leaves bytes 4 to 9 zero.
    constexpr int kKeptBytes = kRawReportBytes - 1;
    RawReport = QByteArray(kRawReportBytes, '\0');
    RawReport.replace(0, std::min<qsizetype>(data.size(), kKeptBytes), data.left(kKeptBytes));
}

void TQ8UsbDev::simulatePresses(const ReceiverInputReport &report)
{
    // The setting is read at every press, so a change takes effect from the next real press.
    const SimUsbTestMode mode = SimUsbTestModeFromSetting(m_settings.simUsbTestData);
    if (mode == SimUsbTestMode::None)
        return;
    const ReceiverReading &press = report.readings.constFirst();
    const QList<SimulatedPress> planned = PlanSimulatedPresses(mode, press.podText.toInt(), press.dataText, m_random);
    // New plans go behind presses still waiting, so the presses of two real presses never
    // interleave.
    m_simulated.insert(m_simulated.end(), planned.cbegin(), planned.cend());
    // Presses without a pause are fired at once; paced ones one by one from the timer, so
    // that the user-interface thread never sleeps.
    if (!m_simulationTimer.isActive())
        fireNextSimulatedPress();
}

void TQ8UsbDev::fireNextSimulatedPress()
{
    while (!m_simulated.empty()) {
        // A press with a pause starts the timer and has its pause zeroed, so the same press fires
        // when the timer runs out. For a queue with pauses 7, 0 and 12: the timer waits 7 ms, the
        // first two fire together, then the timer waits 12 ms for the third.
        if (!m_simulationTimer.isActive() && m_simulated.front().pauseMs > 0) {
            m_simulationTimer.start(m_simulated.front().pauseMs);
            m_simulated.front().pauseMs = 0;
            return;
        }
        const SimulatedPress press = m_simulated.front();
        m_simulated.pop_front();
        DoReadData(press.podText, press.dataText);
    }
}

void TQ8UsbDev::reportError(const HidError &error)
{
    DoError(0, errorMessage(error));
}

ReceiverModel TQ8UsbDev::model() const
{
    // After release the info is reset, so without a held receiver the model is always Older.
    return m_receiver && m_receiverInfo.version == kCompoundReceiverVersion ? ReceiverModel::CompoundCapable
                                                                            : ReceiverModel::Older;
}

std::unique_ptr<TQ8DevIntf> MakeUsbDevice(const SessionSettings &settings)
{
    const QString choice = qEnvironmentVariable(kReceiverBackendVariable);
    std::unique_ptr<HidBackend> backend = MakeHidBackend(choice);
    // An unrecognised backend name is logged and replaced by the backend made from an empty name.
    if (!backend) {
        WriteLog(QString::fromLatin1(kReceiverBackendVariable) + u"="_s + choice + u" 无法识别，使用 hidapi"_s);
        backend = MakeHidBackend({});
    }
    return std::make_unique<TQ8UsbDev>(std::move(backend), settings);
}

void RegisterUsbDevice(DefaultUsbDevice &receiver, const SessionSettings &settings)
{
    // settings is captured by reference, so it must outlive every device the factory makes.
    receiver.RegisterDefUsbDevClass([&settings] { return MakeUsbDevice(settings); });
}
