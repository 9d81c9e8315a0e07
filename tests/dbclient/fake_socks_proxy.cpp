/*
 * Runs a SOCKS5 proxy on its own thread, with each accepted client owned by a Relay. A Relay
 * parses the greeting, the user/password login and the connect request from one buffer in that
 * order, then forwards bytes both ways between the client and the target. Credential checks and
 * the log of relayed targets are callbacks into FakeSocksProxy; the log is guarded by m_mutex
 * because relayed() is read from another thread.
 */
#include "dbclient/fake_socks_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kVersion = 5;
constexpr char kUserPasswordMethod = 2;

// Builds bytes from char values, zero bytes included, which a string literal would cut short.
QByteArray bytes(std::initializer_list<char> values)
{
    return QByteArray(values.begin(), qsizetype(values.size()));
}

// One client: greeting, user/password, connect request, then relaying.
class Relay
{
public:
    Relay(QTcpSocket *client, std::function<bool(const QString &, const QString &)> authenticate,
          std::function<void(const QString &)> relayed)
        : m_client(client), m_authenticate(std::move(authenticate)), m_relayed(std::move(relayed))
    {
        QObject::connect(client, &QTcpSocket::readyRead, client, [this] { onClientData(); });
        // The client socket is not owned; its disconnect closes the upstream side.
        QObject::connect(client, &QTcpSocket::disconnected, client, [this] { m_upstream.close(); });
    }
    // Removes all signal connections from the client so none of this Relay's handlers run after it
    // is destroyed.
    ~Relay() { m_client->disconnect(); }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

private:
    enum class Stage { Greeting, Login, Request, Relaying };

    void onClientData()
    {
        m_buffer += m_client->readAll();
        // Runs step() until it needs more bytes or a stage stops parsing.
        while (step()) {
        }
    }

    // Handles one complete message from the buffer; false when more bytes are needed.
    bool step()
    {
        // Reads bytes as unsigned so lengths from 128 to 255 are not negative.
        const auto byte = [this](qsizetype at) { return quint8(m_buffer.at(at)); };
        switch (m_stage) {
        case Stage::Greeting: {
            // Greeting: version, method count n, then n methods. The reply picks method 2 if
            // offered, else 0xFF for no acceptable method, and moves to Login either way.
            if (m_buffer.size() < 2 || m_buffer.size() < 2 + byte(1))
                return false;
            const bool offered = m_buffer.mid(2, byte(1)).contains(kUserPasswordMethod);
            m_buffer.remove(0, 2 + byte(1));
            m_client->write(bytes({kVersion, offered ? kUserPasswordMethod : char(0xFF)}));
            m_stage = Stage::Login;
            return true;
        }
        // Login: version, user length, user, password length, password. Example: user "ab" and
        // password "xyz" take 1+1+2+1+3 = 8 bytes, with the password length at index 4.
        case Stage::Login: {
            if (m_buffer.size() < 2)
                return false;
            const qsizetype userLength = byte(1);
            if (m_buffer.size() < 3 + userLength)
                return false;
            const qsizetype passwordLength = byte(2 + userLength);
            if (m_buffer.size() < 3 + userLength + passwordLength)
                return false;
            const QString user = QString::fromUtf8(m_buffer.mid(2, userLength));
            const QString password = QString::fromUtf8(m_buffer.mid(3 + userLength, passwordLength));
            m_login = user + u':' + password;
            const bool accepted = m_authenticate(user, password);
            m_buffer.remove(0, 3 + userLength + passwordLength);
            // Status 0 accepts and 1 rejects; a rejected client is disconnected and nothing
            // further is parsed.
            m_client->write(bytes({1, char(accepted ? 0 : 1)}));
            if (!accepted)
                m_client->disconnectFromHost();
            m_stage = Stage::Request;
            return accepted;
        }
        case Stage::Request: {
            // Request: version, command, reserved, address type, address, big-endian port; the
            // command byte is not checked. Type 1 is a 4-byte IPv4 address and type 3 a name with
            // its length at index 4; any other type disconnects. Example: name "db" gives end = 7,
            // needing 9 bytes.
            if (m_buffer.size() < 5)
                return false;
            QString host;
            qsizetype end = 0;
            if (byte(3) == 1) {
                end = 4 + 4;
                if (m_buffer.size() < end + 2)
                    return false;
                host = QHostAddress(qFromBigEndian<quint32>(m_buffer.constData() + 4)).toString();
            } else if (byte(3) == 3) {
                end = 5 + byte(4);
                if (m_buffer.size() < end + 2)
                    return false;
                host = QString::fromLatin1(m_buffer.mid(5, byte(4)));
            } else {
                m_client->disconnectFromHost();
                return false;
            }
            const quint16 port = qFromBigEndian<quint16>(m_buffer.constData() + end);
            m_buffer.remove(0, end + 2);
            // Logs "user:password@host:port" before the upstream connection is tried.
            m_relayed(m_login + u'@' + host + u':' + QString::number(port));
            QObject::connect(&m_upstream, &QTcpSocket::connected, m_client, [this] {
                // The success reply, with a zero IPv4 address and port, goes out only once
                // upstream connects, and client bytes buffered in the meantime are then forwarded.
                m_client->write(bytes({kVersion, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
                m_upstream.write(std::exchange(m_buffer, {}));
            });
            QObject::connect(&m_upstream, &QTcpSocket::readyRead, m_client,
                             [this] { m_client->write(m_upstream.readAll()); });
            QObject::connect(&m_upstream, &QTcpSocket::disconnected, m_client, [this] { m_client->close(); });
            m_upstream.connectToHost(host, port);
            m_stage = Stage::Relaying;
            // Stops parsing, since further client bytes must wait for the upstream connection.
            return false;
        }
        case Stage::Relaying:
            // Before upstream connects, client bytes stay buffered for the connected handler to
            // flush.
            if (m_upstream.state() == QAbstractSocket::ConnectedState && !m_buffer.isEmpty())
                m_upstream.write(std::exchange(m_buffer, {}));
            return false;
        }
        return false;
    }

    QTcpSocket *m_client;
    QTcpSocket m_upstream;
    std::function<bool(const QString &, const QString &)> m_authenticate;
    std::function<void(const QString &)> m_relayed;
    Stage m_stage = Stage::Greeting;
    QByteArray m_buffer;
    QString m_login;
};

} // namespace

FakeSocksProxy::FakeSocksProxy(QString user, QString password)
    : m_user(std::move(user)), m_password(std::move(password))
{
    start();
    // Blocks until run() has bound the port, so port() is valid on return.
    m_listening.acquire();
}

FakeSocksProxy::~FakeSocksProxy()
{
    quit();
    wait();
}

QList<QString> FakeSocksProxy::relayed() const
{
    QMutexLocker lock(&m_mutex);
    return m_relayed;
}

void FakeSocksProxy::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    std::vector<std::unique_ptr<Relay>> relays;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            relays.push_back(std::make_unique<Relay>(
                client, [this](const QString &user, const QString &password) {
                    // Credentials must match the constructor's values exactly.
                    return user == m_user && password == m_password;
                },
                [this](const QString &entry) {
                    QMutexLocker lock(&m_mutex);
                    m_relayed.append(entry);
                }));
        }
    });
    m_listening.release();
    exec();
    // Relays are destroyed once the event loop ends, before the server and its sockets.
    relays.clear();
}
