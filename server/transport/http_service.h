#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

struct MHD_Connection;
struct MHD_Daemon;
class ServerLog;
class SessionRegistry;

// The HTTP(S) transport on libmicrohttpd: each POST to the configured path carries one
// request frame and is answered by one response frame. Sessions outlive connections: the
// first answer names the session in X-Lectern-Session and later requests send it back.
//
// The library parses requests on its own thread. A request whose body is complete is
// suspended there and handed to its session on the server's thread, which resumes it with
// the answer; the body limit of a request that names a session is decided there too. A
// connection found gone when its answer is due ends that session, rolling its transaction
// back.
class HttpService final : public QObject
{
    Q_OBJECT

public:
    // The headers of a request and the library's own buffers fit in this.
    static constexpr int kConnectionMemoryBytes = 32 * 1024;

    struct Settings
    {
        QHostAddress address;
        quint16 port = 0; // 0 takes a free port
        QByteArray path;
        int maxConnections = 0;
        int idleTimeoutSeconds = 30; // a connection that sends nothing for so long is closed
        // PEM texts; with both set the port speaks TLS only.
        QByteArray certificatePem;
        QByteArray privateKeyPem;
    };

    HttpService(SessionRegistry &registry, ServerLog &log, Settings settings, QObject *parent = nullptr);
    ~HttpService() override;

    // False with the reason when the port cannot be opened.
    bool start(QString *error);
    quint16 port() const;
    // Answers every suspended request with "server stopped" and closes the port.
    void stop();

private:
    struct Exchange;
    struct Answer;

    using Work = void (HttpService::*)(const std::shared_ptr<Exchange> &);
    friend struct HttpServiceCallbacks;

    static Answer serverStopped();
    // Logs the refusal and makes its answer.
    Answer refusal(const Exchange &exchange, int status, const QString &reason);

    // On the library's thread: suspends the request and has work done on the server's
    // thread; false, with the answer set, when the service stops.
    bool suspend(const std::shared_ptr<Exchange> &exchange, Work work);
    std::optional<Answer> takeAnswer(Exchange &exchange);

    // On the server's thread.
    bool isSuspended(const std::shared_ptr<Exchange> &exchange);
    void checkBodyLimit(const std::shared_ptr<Exchange> &exchange);
    void serve(const std::shared_ptr<Exchange> &exchange);
    // Lets the library go on with the request, answering it when answer is set.
    void resume(const std::shared_ptr<Exchange> &exchange, std::optional<Answer> answer);

    SessionRegistry &m_registry;
    ServerLog &m_log;
    Settings m_settings;
    MHD_Daemon *m_daemon = nullptr;
    QMutex m_mutex; // guards the suspended requests, the answers and m_stopping
    QSet<Exchange *> m_suspended;
    bool m_stopping = false;
};
