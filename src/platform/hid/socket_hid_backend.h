#pragma once

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_socket_frame_reader.h"

#include <QTimer>

#include <utility>
#include <vector>

class QLocalSocket;
class QueuedHidConnection;

// The devices that the pod simulator ("lectern-sim pods") serves on a local socket; the
// protocol is described with HidSocketMessage. The backend connects by itself and tries
// again while the simulator is not there; a lost connection removes its devices.
class SocketHidBackend final : public HidBackend
{
    Q_OBJECT

public:
    static constexpr int kReconnectDelayMs = 500;

    explicit SocketHidBackend(QString serverName, QObject *parent = nullptr);
    ~SocketHidBackend() override;

    QList<HidDeviceInfo> enumerate() override { return m_devices; }
    std::shared_ptr<HidConnection> open(const QString &path) override;

private:
    void connectToServer();
    void readFrames();
    void disconnected();
    void setDevices(const QList<HidDeviceInfo> &devices);
    void deliver(const HidSocketMessage &message);
    HidWriteResult send(const QString &path, const QByteArray &report);

    QString m_serverName;
    QLocalSocket *m_socket = nullptr; // child
    QTimer m_reconnect;
    HidSocketFrameReader m_frames;
    QList<HidDeviceInfo> m_devices;
    std::vector<std::pair<QString, std::weak_ptr<QueuedHidConnection>>> m_connections; // by path
};
