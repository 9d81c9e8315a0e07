#pragma once

#include "wire/wire_message.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A stand-in for lectern-server on a loopback port of its own thread. It speaks the wire
// format over TCP and, when a connection starts with "POST", over HTTP with the session
// token header. It does the logon exchange itself; statements are answered by a script.
class FakeMiddleware final : public QThread
{
public:
    static inline const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    static inline const QString kAudsid = QStringLiteral("4711");

    // The CLIENTTYPEVERIFY value for kKey: MD5 over the client code, the verify text with
    // the session scrambler's keys, and the key.
    static QString expectedVerification();

    // Nothing: close the connection without an answer.
    using Script = std::function<std::optional<WireResponse>(const WireRequest &)>;

    FakeMiddleware() : FakeMiddleware(QSslCertificate(), QSslKey()) {}
    // With a certificate and key the connections are TLS.
    FakeMiddleware(const QSslCertificate &certificate, const QSslKey &key);
    ~FakeMiddleware() override;

    quint16 port() const { return m_port; }

    void setServerVersion(const QString &version);
    void setKeepTraceAnswer(const QString &answer);
    void setScript(Script script);
    // Every HTTP session token becomes unknown.
    void forgetSessions();
    // Closes every client connection, as a server that ends idle sessions does.
    void dropConnections();

    QList<WireRequest> requests() const;
    QList<QString> commands() const;
    // Waits (for at most a generous safety limit) until a command starting with prefix came.
    bool waitForCommand(const QString &prefix);
    QList<QByteArray> sessionTokensSent() const;

protected:
    void run() override;

private:
    struct Connection
    {
        QByteArray buffer;
        bool loggedOn = false;
    };

    void onReadyRead(QTcpSocket *socket, Connection &connection);
    void serveHttp(QTcpSocket *socket, Connection &connection);
    std::optional<WireResponse> answer(const WireRequest &request, bool &loggedOn);
    WireResponse logon(const QString &command, bool &loggedOn);

    QSslCertificate m_certificate;
    QSslKey m_key;
    quint16 m_port = 0;
    QSemaphore m_listening;
    QTcpServer *m_server = nullptr;             // on the server thread
    QHash<QTcpSocket *, Connection> m_connections; // on the server thread
    mutable QMutex m_mutex;
    QWaitCondition m_arrived;
    QString m_serverVersion = QStringLiteral("5.2.0");
    QString m_keepTraceAnswer = QStringLiteral("OK");
    Script m_script;
    QList<WireRequest> m_requests;
    QHash<QByteArray, bool> m_httpSessions; // token → logged on
    QList<QByteArray> m_tokensSent;
    int m_nextToken = 1;
};
