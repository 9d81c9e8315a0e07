/*
 * Keeps a local socket to the pod simulator, trying again on a single-shot timer after each loss.
 * Incoming frames go through the frame reader. Device lists replace the known devices, and input
 * reports are pushed to every open connection with a matching path. Connections are held weakly by
 * path, and their writes come back through send. A device leaving the list, a lost socket, or the
 * backend's destruction fails the matching connections.
 */
#include "platform/hid/socket_hid_backend.h"

#include "platform/hid/queued_hid_connection.h"

#include <QLocalSocket>
#include <QPointer>

#include <algorithm>

namespace {

bool listed(const QList<HidDeviceInfo> &devices, const QString &path)
{
    return std::any_of(devices.cbegin(), devices.cend(), [&](const HidDeviceInfo &device) { return device.path == path; });
}

} // namespace

SocketHidBackend::SocketHidBackend(QString serverName, QObject *parent)
    : HidBackend(parent), m_serverName(std::move(serverName)), m_socket(new QLocalSocket(this))
{
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(kReconnectDelayMs);
    connect(&m_reconnect, &QTimer::timeout, this, &SocketHidBackend::connectToServer);
    connect(m_socket, &QLocalSocket::readyRead, this, &SocketHidBackend::readFrames);
    // Losing the connection empties the device list and schedules the next attempt.
    connect(m_socket, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState)
            disconnected();
    });
    // A refused connection may fail without ever leaving the unconnected state.
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QLocalSocket::UnconnectedState)
            disconnected();
    });
    connectToServer();
}

SocketHidBackend::~SocketHidBackend()
{
    // Detaching first keeps the socket's own state changes, as it is destroyed with this object,
    // from calling disconnected on a backend that is being torn down.
    m_socket->disconnect(this);
    for (const auto &[path, weak] : m_connections) {
        if (const auto connection = weak.lock())
            connection->fail(deviceGoneError());
    }
}

std::shared_ptr<HidConnection> SocketHidBackend::open(const QString &path)
{
    // Only a path in the current device list can be opened.
    if (!listed(m_devices, path))
        return nullptr;
    // Entries whose connection has been released are pruned here, the only place the list shrinks.
    std::erase_if(m_connections, [](const auto &entry) { return entry.second.expired(); });
    auto connection = std::make_shared<QueuedHidConnection>(
        [backend = QPointer(this), path](const QByteArray &report) {
            return backend ? backend->send(path, report) : HidWriteResult{-1, deviceGoneError()};
        });
    m_connections.emplace_back(path, connection);
    return connection;
}

void SocketHidBackend::connectToServer()
{
    // A fresh frame reader drops leftover bytes and any failed state from the previous connection.
    m_frames = {};
    m_socket->connectToServer(m_serverName);
}

void SocketHidBackend::readFrames()
{
    m_frames.append(m_socket->readAll());
    // Output report frames arriving from the simulator are ignored.
    while (auto message = m_frames.next()) {
        if (message->kind == HidSocketMessage::Kind::DeviceList)
            setDevices(message->devices);
        else if (message->kind == HidSocketMessage::Kind::InputReport)
            deliver(*message);
    }
    if (m_frames.failed())
        m_socket->abort();
}

void SocketHidBackend::disconnected()
{
    setDevices({});
    // A running timer is not restarted, so repeated signals do not push the next attempt further
    // back.
    if (!m_reconnect.isActive())
        m_reconnect.start();
}

void SocketHidBackend::setDevices(const QList<HidDeviceInfo> &devices)
{
    // An unchanged list emits nothing and leaves the connections alone.
    if (devices == m_devices)
        return;
    m_devices = devices;
    for (const auto &[path, weak] : m_connections) {
        const auto connection = weak.lock();
        // Open connections whose path has left the list are failed, but they stay in m_connections
        // until a later open prunes released ones.
        if (connection && !listed(devices, path))
            connection->fail(deviceGoneError());
    }
    emit devicesChanged();
}

void SocketHidBackend::deliver(const HidSocketMessage &message)
{
    for (const auto &[path, weak] : m_connections) {
        const auto connection = weak.lock();
        // Several connections to the same path each get their own copy of the report.
        if (connection && path == message.path)
            connection->push(message.reportId, message.bytes);
    }
}

HidWriteResult SocketHidBackend::send(const QString &path, const QByteArray &report)
{
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return {-1, deviceGoneError()};
    m_socket->write(HidSocketMessage::outputReport(path, report).toFrame());
    // A write counts as done once it is queued on the socket, and it reports the whole report
    // size.
    return {report.size(), {}};
}
