#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMaxRequestBytes = 16;

// The instance name may hold '/', which a local socket would take for a path; the
// user id keeps two users of one computer apart, as separate desktop sessions are.
QString instanceToken(const QString &instanceName)
{
    const QByteArray key = instanceName.toUtf8() + '#' + QByteArray::number(getuid());
    return u"lectern-"_s
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

} // namespace

SingleInstance::SingleInstance(const QString &instanceName, QObject *parent)
    : QObject(parent),
      m_socketName(instanceToken(instanceName)),
      m_lockPath(QDir::tempPath() + u'/' + m_socketName + u".lock"_s)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    errno = 0;
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_errorCode = errno;
            m_error = m_errorCode != 0 ? QString::fromLocal8Bit(std::strerror(m_errorCode)) : u"无法创建 "_s + m_lockPath;
        }
        m_lock.reset();
        return false;
    }
    QLocalServer::removeServer(m_socketName); // left over by a copy that crashed
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName)) {
        m_error = m_server->errorString();
        return true; // this copy runs; only the hand-shake is unavailable
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return true;
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->abort();
                return;
            }
            const int code = socket->readLine(kMaxRequestBytes).trimmed().toInt();
            int answer = 0;
            if (code == ActivateRequest) {
                if (m_onActivate)
                    m_onActivate();
                answer = ActivateAnswer;
            } else if (code == PodMenuRequest && m_onPodMenu && m_onPodMenu()) {
                answer = PodMenuAnswer;
            }
            socket->write(QByteArray::number(answer) + '\n');
            socket->disconnectFromServer();
        });
    }
}

int SingleInstance::notifyRunningCopy(Code code, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(timeoutMs))
        return 0;
    socket.write(QByteArray::number(int(code)) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return 0;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return 0;
    }
    return socket.readLine(kMaxRequestBytes).trimmed().toInt();
}
