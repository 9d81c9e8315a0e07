#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real lectern-server, started with a config of the test's own in a temporary folder
// and asked for any free ports; stopped with SIGTERM, which must end it cleanly.
class ServerProcess
{
public:
    struct Options
    {
        QString connection;
        QString catalogueFolder;
        int maxSessions = 50;
        int idleTimeoutSeconds = 900;
        int requestTimeoutSeconds = 30;
        QString certificateFile; // with privateKeyFile: TLS and HTTPS ports as well
        QString privateKeyFile;
    };

    explicit ServerProcess(const Options &options);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Empty once the server listens; else why it did not start.
    const QString &error() const { return m_error; }
    // "tcp", "http", "tls" or "https".
    quint16 port(const QString &transport) const { return m_ports.value(transport); }
    QString log() const;

    // Stops the server; the reason when it did not end cleanly (exit status, anything on stderr).
    QString stop();

private:
    bool waitForPorts();

    QTemporaryDir m_folder;
    QProcess m_process;
    QHash<QString, quint16> m_ports;
    QString m_error;
    bool m_stopped = false;
};
