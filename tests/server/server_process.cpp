/*
 * Starts lectern-server as a child process for a test and stops it again. The constructor writes
 * an INI config into a temporary folder with port 0 for every listener. It then starts the program
 * with that config and a port-file path, and waits until the server writes its chosen ports there.
 * stop, which the destructor also runs, sends SIGTERM and reports anything but a zero exit with
 * empty stderr as a test failure.
 */
#include "server/server_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long the server gets to write its ports and to end after SIGTERM; the port file is checked
// every 20 ms.
constexpr int kStartTimeoutMs = 30'000;
constexpr int kStopTimeoutMs = 30'000;
constexpr int kPollMs = 20;

bool writeFile(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

ServerProcess::ServerProcess(const Options &options)
{
    // TLS and HTTPS listeners are configured only when a certificate file is given. Port 0 lets
    // the system choose free ports.
    const bool tls = !options.certificateFile.isEmpty();
    QString config = u"[listen]\naddress=127.0.0.1\nport=0\nhttp_port=0\nrequest_timeout=%1\n"_s.arg(
        options.requestTimeoutSeconds);
    if (tls) {
        config += u"tls_port=0\nhttps_port=0\ncertificate=%1\nprivate_key=%2\n"_s.arg(options.certificateFile,
                                                                                  options.privateKeyFile);
    }
    // The log goes to a file in the temporary folder, which log() reads back for failure reports.
    config += u"[database]\nconnection=%1\n[server]\nversion=5.20\nmax_sessions=%2\nidle_timeout=%3\nlog=%4\n"_s
                  .arg(options.connection)
                  .arg(options.maxSessions)
                  .arg(options.idleTimeoutSeconds)
                  .arg(m_folder.filePath(u"server.log"_s));
    config += u"[catalogue]\npath=%1\n"_s.arg(options.catalogueFolder);
    const QString configFile = m_folder.filePath(u"server.ini"_s);
    if (!writeFile(configFile, config)) {
        m_error = u"cannot write the config"_s;
        return;
    }
    m_process.setProgram(QString::fromUtf8(LECTERN_SERVER_PROGRAM));
    m_process.setArguments({u"--config"_s, configFile, u"--port-file"_s, m_folder.filePath(u"ports"_s)});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted()) {
        m_error = u"cannot start lectern-server: "_s + m_process.errorString();
        return;
    }
    waitForPorts();
}

ServerProcess::~ServerProcess()
{
    // A test that never called stop still gets its clean-exit check here; a second stop returns
    // nothing.
    const QString problem = stop();
    if (!problem.isEmpty())
        ADD_FAILURE() << "lectern-server: " << problem.toStdString() << "\n" << log().toStdString();
}

bool ServerProcess::waitForPorts()
{
    QFile portFile(m_folder.filePath(u"ports"_s));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!portFile.exists()) {
        // Waiting stops as soon as the process has ended or 30 s have passed. The short wait for
        // it to finish comes before its stderr is read.
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_process.waitForFinished(kPollMs);
            m_error = u"lectern-server did not start: "_s + QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        QThread::msleep(kPollMs);
    }
    if (!portFile.open(QIODevice::ReadOnly)) {
        m_error = u"cannot read the port file"_s;
        return false;
    }
    // Each name=port line fills the table; for example, http=40123 maps "http" to 40123. Lines
    // with nothing before the = are skipped.
    for (const QByteArray &line : portFile.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            m_ports.insert(QString::fromLatin1(line.left(equals)), quint16(line.mid(equals + 1).toUInt()));
    }
    return true;
}

QString ServerProcess::log() const
{
    QFile file(m_folder.filePath(u"server.log"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"(no log)"_s;
}

QString ServerProcess::stop()
{
    // There is nothing to check when the server was already stopped or never started properly.
    if (m_stopped || !m_error.isEmpty())
        return {};
    m_stopped = true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(kStopTimeoutMs)) {
            // After 30 s without an exit the process is killed, and that is reported.
            m_process.kill();
            m_process.waitForFinished();
            return u"did not stop on SIGTERM"_s;
        }
    }
    // With its log in a file the server has nothing to say on stderr: anything there is a
    // sanitizer report or a Qt warning.
    const QString errors = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
    // A crash, a non-zero exit code or any stderr output each count as a failure, giving for
    // example "ended with status 1: ..." with the stderr text.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0 || !errors.isEmpty())
        return u"ended with status %1: %2"_s.arg(m_process.exitCode()).arg(errors);
    return {};
}
