/*
 * Allows one running copy of the program per instance name and user, and passes a one-line request
 * from a newly started copy to the running one. Both copies derive the same lock and socket paths
 * from the name and the user id, inside a folder private to the user. claim takes the lock and
 * starts a local server, after which serveConnection answers each request. A copy whose claim
 * fails calls notifyRunningCopy to send its code and read back the answer.
 */
#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound in bytes on one request or answer line; a peer that sends more than this without a
// line end is cut off.
constexpr int kMaxRequestBytes = 16;

// The instance name may hold '/', which a local socket would take for a path; the
// user id keeps two users of one computer apart, as separate desktop sessions are.
QString instanceToken(const QString &instanceName)
{
    // For example, name "x" for user 1000 hashes "x#1000", and only the first 24 hex digits of the
    // SHA-256 enter the token, so the same name and user always give the same paths.
    const QByteArray key = instanceName.toUtf8() + '#' + QByteArray::number(getuid());
    return u"lectern-"_s
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

// A real folder (no link) of this user that nobody else may enter or write.
bool isPrivateFolder(const QString &path)
{
    struct stat status{};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Any group or other permission bit, even read alone, disqualifies the folder; lstat keeps a
    // symbolic link from passing as a directory.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/lectern-run"_s;
}

} // namespace

QString SingleInstance::privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime + u'/';
    const QString cache = cacheFolder();
    const QByteArray encoded = QFile::encodeName(cache);
    struct stat status{};
    // chmod runs only on a real directory owned by this user, so a folder of another account or a
    // link in its place is left untouched; isPrivateFolder then checks the result again.
    if (QDir().mkpath(cache) && ::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid())
        ::chmod(encoded.constData(), S_IRWXU);
    return isPrivateFolder(cache) ? cache + u'/' : QString();
}

QString SingleInstance::lockFileName(const QString &instanceName)
{
    return instanceToken(instanceName) + u".lock"_s;
}

SingleInstance::SingleInstance(const QString &instanceName, QObject *parent)
    : QObject(parent),
      m_folder(privateFolder()),
      m_socketPath(m_folder + instanceToken(instanceName) + u".socket"_s),
      m_lockPath(m_folder + lockFileName(instanceName))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(int waitMs)
{
    if (m_folder.isEmpty()) {
        m_errorCode = EPERM;
        m_error = u"没有只属于本用户的运行文件夹（XDG_RUNTIME_DIR 或 "_s + cacheFolder() + u"）"_s;
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    // errno is cleared so that a nonzero value afterwards was set during tryLock; when another
    // copy simply holds the lock (LockFailedError), no error text or code is stored.
    errno = 0;
    if (!m_lock->tryLock(waitMs)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_errorCode = errno;
            m_error = m_errorCode != 0 ? QString::fromLocal8Bit(std::strerror(m_errorCode)) : u"无法创建 "_s + m_lockPath;
        }
        m_lock.reset();
        return false;
    }
    // Holding the lock means no other live copy of this user and name is listening, so removing
    // the socket file can only discard a dead copy's socket.
    QLocalServer::removeServer(m_socketPath); // left over by a copy that crashed
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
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
            // Text that toInt cannot read, or an unknown code, becomes an answer of 0; a pod menu
            // request also gets 0 when no handler is set or the handler returns false.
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
    if (m_folder.isEmpty())
        return 0;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    // Each of the three waits gets the full timeout, so the call can last several timeouts; 0 also
    // comes back when no copy is listening at all.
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
