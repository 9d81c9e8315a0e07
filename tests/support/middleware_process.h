#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>

// A real lectern-server for a test: started with a config of the test's own in a temporary
// folder, asked for any free loopback ports, stopped with SIGTERM when the object goes,
// which must end it cleanly (a failure otherwise). Needs LECTERN_SERVER_PROGRAM.
class MiddlewareProcess
{
public:
    static constexpr int kStartTimeoutMs = 30'000;
    static constexpr int kStopTimeoutMs = 30'000;

    // The private database: LECTERN_PG_CONNECTION, else what scripts/server-up wrote.
    static QString databaseConnection()
    {
        const QString fromEnvironment = qEnvironmentVariable("LECTERN_PG_CONNECTION");
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        QFile file(QStringLiteral(LECTERN_SOURCE_DIR "/var/pg/connection"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    struct Options
    {
        QString connection = databaseConnection();
        QString catalogueFolder; // empty: the catalogue built into the server
        QString serverVersion;   // empty: the server's own
        int maxSessions = 50;
        int maxPendingLogons = 1000;
        // Tests log on many times from loopback: the per-address and per-account limits
        // are wide unless a test narrows them.
        int logonsPerMinute = 100'000;
        int sessionsPerAccount = 1000;
        int logonTimeoutSeconds = 15;
        int idleTimeoutSeconds = 900;
        bool requireTls = false;
        QString allocationFailureStatement; // test-only fault switch of the server
        QString cipherSection; // lines of the server's [Cipher] section
        int requestTimeoutSeconds = 30;
        QString certificateFile; // with privateKeyFile: TLS and HTTPS ports as well
        QString privateKeyFile;
    };

    MiddlewareProcess() : MiddlewareProcess(Options()) {}

    explicit MiddlewareProcess(const Options &options)
    {
        if (options.connection.isEmpty()) {
            m_error = QStringLiteral("No database: run scripts/server-up or set LECTERN_PG_CONNECTION");
            return;
        }
        const QString configFile = m_folder.filePath(QStringLiteral("server.ini"));
        if (!writeFile(configFile, configText(options))) {
            m_error = QStringLiteral("cannot write the server config");
            return;
        }
        m_process.setProgram(QStringLiteral(LECTERN_SERVER_PROGRAM));
        m_process.setArguments({QStringLiteral("--config"), configFile, QStringLiteral("--port-file"), portFile()});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // A test program that crashes takes its server with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted()) {
            m_error = QStringLiteral("cannot start lectern-server: ") + m_process.errorString();
            return;
        }
        waitForPorts();
    }

    ~MiddlewareProcess()
    {
        const QString problem = stop();
        if (!problem.isEmpty())
            ADD_FAILURE() << "lectern-server: " << problem.toStdString() << "\n" << log().toStdString();
    }

    MiddlewareProcess(const MiddlewareProcess &) = delete;
    MiddlewareProcess &operator=(const MiddlewareProcess &) = delete;

    bool started() const { return m_error.isEmpty(); }
    qint64 processId() const { return m_process.processId(); }
    // Empty once the server listens; else why it did not start.
    const QString &error() const { return m_error; }
    // "tcp", "http", "tls" or "https".
    quint16 port(const QString &transport) const { return m_ports.value(transport); }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(port(QStringLiteral("tcp"))); }
    QString httpAddress() const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(port(QStringLiteral("http")))
             + QStringLiteral("/scripts/jzisaproxy.dll");
    }

    QString log() const
    {
        QFile file(m_folder.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no log)");
    }

    // Stops the server; the reason when it did not end cleanly (exit status, anything on stderr).
    QString stop()
    {
        if (m_stopped || !m_error.isEmpty())
            return {};
        m_stopped = true;
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(kStopTimeoutMs)) {
                m_process.kill();
                m_process.waitForFinished();
                return QStringLiteral("did not stop on SIGTERM");
            }
        }
        // With its log in a file the server has nothing to say on stderr: anything there is a
        // sanitizer report or a Qt warning.
        const QString errors = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0 || !errors.isEmpty())
            return QStringLiteral("ended with status %1: %2").arg(m_process.exitCode()).arg(errors);
        return {};
    }

private:
    static bool writeFile(const QString &fileName, const QString &text)
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }

    QString configText(const Options &options) const
    {
        QString config = QStringLiteral("[listen]\naddress=127.0.0.1\nport=0\nhttp_port=0\nrequest_timeout=%1\n")
                             .arg(options.requestTimeoutSeconds);
        if (!options.certificateFile.isEmpty()) {
            config += QStringLiteral("tls_port=0\nhttps_port=0\ncertificate=%1\nprivate_key=%2\n")
                          .arg(options.certificateFile, options.privateKeyFile);
        }
        if (options.requireTls)
            config += QStringLiteral("require_tls=true\n");
        config += QStringLiteral("[database]\nconnection=%1\n[server]\nmax_sessions=%2\nidle_timeout=%3\nlog=%4\n")
                      .arg(options.connection)
                      .arg(options.maxSessions)
                      .arg(options.idleTimeoutSeconds)
                      .arg(m_folder.filePath(QStringLiteral("server.log")));
        config += QStringLiteral("max_pending_logons=%1\nlogons_per_minute=%2\nsessions_per_account=%3\nlogon_timeout=%4\n")
                      .arg(options.maxPendingLogons)
                      .arg(options.logonsPerMinute)
                      .arg(options.sessionsPerAccount)
                      .arg(options.logonTimeoutSeconds);
        if (!options.serverVersion.isEmpty())
            config += QStringLiteral("version=%1\n").arg(options.serverVersion);
        if (!options.catalogueFolder.isEmpty())
            config += QStringLiteral("[catalogue]\npath=%1\n").arg(options.catalogueFolder);
        if (!options.cipherSection.isEmpty())
            config += QStringLiteral("[Cipher]\n") + options.cipherSection + u'\n';
        if (!options.allocationFailureStatement.isEmpty())
            config += QStringLiteral("[testing]\nallocation_failure_statement=%1\n").arg(options.allocationFailureStatement);
        return config;
    }

    QString portFile() const { return m_folder.filePath(QStringLiteral("ports")); }

    bool waitForPorts()
    {
        QFile ports(portFile());
        const QDeadlineTimer deadline(kStartTimeoutMs);
        while (!ports.exists()) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
                m_process.waitForFinished(kPollMs);
                m_error = QStringLiteral("lectern-server did not start: ")
                        + QString::fromUtf8(m_process.readAllStandardError()) + log();
                return false;
            }
            QThread::msleep(kPollMs);
        }
        // The server writes the whole file at once.
        if (!ports.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read the port file");
            return false;
        }
        for (const QByteArray &line : ports.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                m_ports.insert(QString::fromLatin1(line.left(equals)), quint16(line.mid(equals + 1).toUInt()));
        }
        return true;
    }

    static constexpr int kPollMs = 20;

    QTemporaryDir m_folder;
    QProcess m_process;
    QHash<QString, quint16> m_ports;
    QString m_error;
    bool m_stopped = false;
};
