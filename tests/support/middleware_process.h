#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// A real lectern-server for a test: started on free loopback ports against the private
// database (LECTERN_PG_CONNECTION, else the connection that scripts/server-up wrote),
// stopped when the object goes. Needs LECTERN_SERVER_PROGRAM and LECTERN_SOURCE_DIR.
class MiddlewareProcess
{
public:
    static constexpr int kStartTimeoutMs = 30'000;

    static QString databaseConnection()
    {
        const QString fromEnvironment = qEnvironmentVariable("LECTERN_PG_CONNECTION");
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        QFile file(QStringLiteral(LECTERN_SOURCE_DIR "/var/pg/connection"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // Extra lines go into the config file as they are (e.g. "[catalogue]\npath=...").
    explicit MiddlewareProcess(const QString &extraConfig = {}, const QString &serverVersion = {})
    {
        const QString connection = databaseConnection();
        if (connection.isEmpty()) {
            m_error = QStringLiteral("No database: run scripts/server-up or set LECTERN_PG_CONNECTION");
            return;
        }
        QFile config(m_dir.filePath(QStringLiteral("lectern-server.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("Cannot write the server config");
            return;
        }
        config.write("[listen]\naddress=127.0.0.1\nport=0\nhttp_port=0\n\n[database]\nconnection=");
        config.write(connection.toUtf8());
        config.write("\n\n[server]\nlog=");
        config.write(logPath().toUtf8());
        if (!serverVersion.isEmpty())
            config.write("\nversion=" + serverVersion.toUtf8());
        config.write("\n\n");
        config.write(extraConfig.toUtf8());
        config.close();

        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(LECTERN_SERVER_PROGRAM),
                        {QStringLiteral("--config"), config.fileName(), QStringLiteral("--port-file"), portFile()});
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kStartTimeoutMs) {
            if (readPorts())
                return;
            if (m_process.state() == QProcess::NotRunning)
                break;
            QThread::msleep(20);
        }
        m_error = QStringLiteral("lectern-server did not start:\n") + log();
    }

    ~MiddlewareProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
        m_process.waitForFinished();
    }

    bool started() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    quint16 tcpPort() const { return m_tcpPort; }
    quint16 httpPort() const { return m_httpPort; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_tcpPort); }
    QString httpAddress() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_httpPort) + QStringLiteral("/scripts/jzisaproxy.dll"); }

    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("lectern-server.log")); }
    QString portFile() const { return m_dir.filePath(QStringLiteral("ports")); }

    bool readPorts()
    {
        QFile file(portFile());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("tcp="))
                m_tcpPort = quint16(line.mid(4).toUInt());
            else if (line.startsWith("http="))
                m_httpPort = quint16(line.mid(5).toUInt());
        }
        return m_tcpPort != 0;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    quint16 m_tcpPort = 0;
    quint16 m_httpPort = 0;
};
