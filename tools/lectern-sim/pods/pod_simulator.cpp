/*
 * Acts as a simulated USB receiver behind a QLocalServer. Each client that connects gets a device
 * list naming one receiver. Output reports sent to that device's path either start an answering
 * round or set a configuration. A round fills m_outgoing with one input report per pod, or with
 * batches of answers. The reports go out all at once or one per m_pace tick, and every connected
 * client receives each one.
 */
#include "pod_simulator.h"

#include "platform/hid/hid_socket_frame_reader.h"
#include "platform/hid/hid_socket_message.h"

#include <QLocalSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

// Output reports, report ID first.
constexpr quint8 kSetupMarker = 0xB1;
constexpr quint8 kSetupCommand = 0x01;
constexpr quint8 kSeveralQuestionsBit = 0x02;
constexpr quint8 kCompoundAnsweringCommand = 0x33;
constexpr quint8 kCompoundIdleCommand = 0x34;
constexpr quint8 kOlderCommand = 0x03;

// Input reports, data bytes only.
constexpr quint8 kKeyPressMarker = 0x02;
constexpr quint8 kAnswerBatchMarker = 0xB2;
constexpr int kAnswersPerBatch = 5;
constexpr int kInputReportBytes = 8;
// The byte index in a key press that holds the random retry count.
constexpr int kRetryByte = 7;
// The receiver's own replies: 0xB1 0xB2 and a status byte.
constexpr quint8 kReplyMarker1 = 0xB1;
constexpr quint8 kReplyMarker2 = 0xB2;
constexpr quint8 kReplyConfigured = 0xA1;
constexpr quint8 kReplySetup = 0x01;

constexpr int kRandomLetters = 4; // A-D
constexpr int kPercent = 100;
constexpr quint8 kFullByte = 0xFF;

// Builds an 8-byte reply: the two markers, the status, then up to 5 echo bytes from index 3, with
// zeros after. A setup reply echoes report bytes 3 to 5 into indices 3 to 5.
QByteArray reply(quint8 status, const QByteArray &echo = {})
{
    QByteArray data(kInputReportBytes, '\0');
    data[0] = char(kReplyMarker1);
    data[1] = char(kReplyMarker2);
    data[2] = char(status);
    data.replace(3, std::min<qsizetype>(echo.size(), kInputReportBytes - 3), echo.left(kInputReportBytes - 3));
    return data;
}

// Maps A to bit 0 through H to bit 7, ignoring case and any other character, so "ac" gives 0x05.
quint8 bitsOf(const QString &letters)
{
    quint8 bits = 0;
    for (const QChar letter : letters) {
        const int bit = letter.toUpper().unicode() - u'A';
        if (bit >= 0 && bit < 8)
            bits |= quint8(1 << bit);
    }
    return bits;
}

// Reads the command at report index 2, the byte after the marker.
bool isConfiguration(const QByteArray &report)
{
    const auto command = quint8(report[2]);
    return command == kCompoundAnsweringCommand || command == kCompoundIdleCommand || command == kOlderCommand;
}

// The default configuration carries the factory address 10 24 75: no class is set.
bool isDefaultConfiguration(const QByteArray &report)
{
    return report.mid(4, 3) == QByteArray::fromHex("102475");
}

} // namespace

// Each connection has its own frame reader, because socket data can arrive in pieces that end in
// the middle of a frame.
struct PodSimulator::Client
{
    QLocalSocket *socket = nullptr; // owned by the server
    HidSocketFrameReader frames;
};

// A seed of 0 takes a fresh seed from the global generator, so each run differs. Any other seed
// repeats the same answers, retries and duplicates.
PodSimulator::PodSimulator(PodSimulatorOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_random(m_options.seed != 0 ? m_options.seed : QRandomGenerator::global()->generate())
{
    m_pace.setInterval(m_options.paceMs);
    connect(&m_pace, &QTimer::timeout, this, &PodSimulator::sendNext);
    connect(&m_server, &QLocalServer::newConnection, this, &PodSimulator::acceptClients);
}

PodSimulator::~PodSimulator()
{
    // Disconnecting the sockets first keeps their disconnected handlers from running and editing
    // m_clients while the simulator is being destroyed.
    for (const auto &client : m_clients)
        client->socket->disconnect(this);
}

QString PodSimulator::listen()
{
    // Removing the name first clears a server name left behind by an earlier run, which would
    // otherwise make listen fail.
    QLocalServer::removeServer(m_options.serverName);
    if (!m_server.listen(m_options.serverName))
        return m_server.errorString();
    return {};
}

QString PodSimulator::devicePath()
{
    return u"lectern-sim/receiver"_s;
}

void PodSimulator::acceptClients()
{
    HidDeviceInfo receiver;
    receiver.path = devicePath();
    receiver.vendorId = kVendorId;
    receiver.productId = kProductId;
    receiver.version = m_options.compoundReceiver ? kCompoundVersion : kOlderVersion;
    receiver.product = u"Orvane 88TAP USB Receiver"_s;
    receiver.serial = u"SIM0001"_s;
    receiver.outputReportLength = kReportBytes;
    const QByteArray list = HidSocketMessage::deviceList({receiver}).toFrame();

    // Each pending connection gets the device list straight away. The raw pointer captured by the
    // lambdas stays valid because the Client lives on the heap under its unique_ptr until the
    // disconnected handler erases it.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        client->socket = socket;
        Client *raw = client.get();
        m_clients.push_back(std::move(client));
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { readClient(*raw); });
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] {
            raw->socket->deleteLater();
            std::erase_if(m_clients, [raw](const auto &client) { return client.get() == raw; });
        });
        socket->write(list);
    }
}

// Reads every whole message in the buffer. Only output reports addressed to the simulated path,
// and at least kReportBytes long, are acted on. A framing failure aborts the connection.
void PodSimulator::readClient(Client &client)
{
    client.frames.append(client.socket->readAll());
    while (const auto message = client.frames.next()) {
        if (message->kind == HidSocketMessage::Kind::OutputReport && message->path == devicePath()
            && message->bytes.size() >= kReportBytes)
            outputReport(message->bytes);
    }
    if (client.frames.failed())
        client.socket->abort();
}

// Setup is checked before configuration and starts a round. Its bytes 3, 4 and 5 become the
// question number, the mode and the number of open questions.
void PodSimulator::outputReport(const QByteArray &report)
{
    if (quint8(report[1]) == kSetupMarker && quint8(report[2]) == kSetupCommand) {
        sendToClients(reply(kReplySetup, report.mid(3, 3)));
        startRound(quint8(report[3]), quint8(report[4]), quint8(report[5]));
        return;
    }
    if (!isConfiguration(report))
        return;
    // A configuration drops any presses still queued from an earlier round and stops the pacing
    // before it replies.
    m_lastConfiguration = report;
    m_outgoing.clear();
    m_pace.stop();
    sendToClients(reply(kReplyConfigured));
    emit configured(report);
    // With answerOnConfig set, any configuration except the default one starts round 0 in
    // single-key mode.
    if (m_options.answerOnConfig && !isDefaultConfiguration(report))
        startRound(0, 0, 0);
}

void PodSimulator::startRound(int number, quint8 mode, int openCount)
{
    m_outgoing.clear();
    // Pod numbers are capped at 255 because each one is sent as a single byte. With firstPod 250
    // and 10 pods, only pods 250 to 255 answer.
    const int lastPod = std::min(m_options.firstPod + m_options.pods - 1, int(kFullByte));
    for (int pod = m_options.firstPod; pod <= lastPod; ++pod) {
        if (!(mode & kSeveralQuestionsBit)) {
            QByteArray data(kInputReportBytes, '\0');
            data[1] = char(kKeyPressMarker);
            data[2] = char(pod);
            data[4] = char(letterBits(number));
            data[5] = char(number);
            queuePress(data, true);
            continue;
        }
        // In several-questions mode each report carries up to 5 answers, starting at question
        // first. With openCount 12 the batches start at 1, 6 and 11 and hold 5, 5 and 2 answers,
        // and the unused bytes stay zero.
        for (int first = 1; first <= openCount; first += kAnswersPerBatch) {
            QByteArray data(kInputReportBytes, '\0');
            data[0] = char(kAnswerBatchMarker);
            data[1] = char(first);
            data[2] = char(pod);
            for (int j = 0; j < kAnswersPerBatch && first + j <= openCount; ++j)
                data[3 + j] = char(letterBits(first + j));
            queuePress(data, false);
        }
    }
    emit roundStarted(number);
    // A pace of 0 empties the whole queue before returning. Otherwise the timer sends one report
    // per tick.
    if (m_options.paceMs == 0) {
        while (!m_outgoing.empty())
            sendNext();
    } else {
        m_pace.start();
    }
}

// Only key presses get a retry count, drawn from 0 to maxRetries. The duplicate, queued with a
// chance of duplicatePercent in 100, is identical to the press, retry byte included.
void PodSimulator::queuePress(const QByteArray &data, bool keyPress)
{
    QByteArray press = data;
    if (keyPress && m_options.maxRetries > 0)
        press[kRetryByte] = char(m_random.bounded(m_options.maxRetries + 1));
    m_outgoing.push_back(press);
    if (m_options.duplicatePercent > 0 && int(m_random.bounded(kPercent)) < m_options.duplicatePercent)
        m_outgoing.push_back(press);
}

// The timer stops as soon as the queue is empty, either after the last send or when a tick finds
// nothing queued.
void PodSimulator::sendNext()
{
    if (m_outgoing.empty()) {
        m_pace.stop();
        return;
    }
    sendToClients(m_outgoing.front());
    m_outgoing.pop_front();
    if (m_outgoing.empty())
        m_pace.stop();
}

void PodSimulator::sendToClients(const QByteArray &data)
{
    const QByteArray frame = HidSocketMessage::inputReport(devicePath(), 0, data).toFrame();
    for (const auto &client : m_clients)
        client->socket->write(frame);
}

// Fixed sends the same letters for every question. Key uses the 1-based question's entry when
// there is one. Every other case picks one random letter from A to D.
quint8 PodSimulator::letterBits(int question)
{
    using Pattern = PodSimulatorOptions::Pattern;
    if (m_options.pattern == Pattern::Fixed)
        return bitsOf(m_options.fixedAnswer);
    if (m_options.pattern == Pattern::Key && question >= 1 && question <= m_options.key.size())
        return bitsOf(m_options.key.at(question - 1));
    return quint8(1 << m_random.bounded(kRandomLetters));
}
