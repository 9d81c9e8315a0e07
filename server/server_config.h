#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// The server's settings, read from its ini file:
//
//   [listen]   address, port, http_port, http_path, tls_port, https_port, certificate,
//              private_key, request_timeout (seconds an HTTP peer has for a whole request),
//              require_tls (true: the plain TCP and HTTP ports stay closed)
//   [database] connection (libpq conninfo), session_role (the role logged-on sessions
//              switch to, bound by the row-level policies)
//   [server]   version, max_sessions (logged on at once), max_pending_logons (connections
//              not logged on yet), sessions_per_account, logons_per_minute (per address),
//              logon_timeout and idle_timeout (seconds), log (file; stderr without)
//   [catalogue] path (folder of *.sql files in place of the built-in catalogue)
//   [testing]  allocation_failure_statement (a statement key that fails as if memory ran
//              out; for tests, off unless given)
//
// A port of 0 takes any free port; http_port, tls_port and https_port are off unless given.
struct ServerConfig
{
    static constexpr quint16 kDefaultPort = 8661;

    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = kDefaultPort;
    std::optional<quint16> httpPort;
    std::optional<quint16> tlsPort;
    std::optional<quint16> httpsPort;
    QString httpPath = QStringLiteral("/scripts/jzisaproxy.dll");
    QString certificateFile;
    QString privateKeyFile;
    int requestTimeoutSeconds = 30;
    bool requireTls = false;

    QString connection;
    QString sessionRole = QStringLiteral("lectern_teacher");

    QString version = QStringLiteral("5.20");
    int maxSessions = 200;
    int maxPendingLogons = 1000;
    int sessionsPerAccount = 10;
    int logonsPerMinute = 30;
    int logonTimeoutSeconds = 15;
    int idleTimeoutSeconds = 900;
    QString logFile;

    QString cataloguePath;
    QString allocationFailureStatement;

    bool usesTls() const { return tlsPort || httpsPort; }

    struct Loaded;
    static Loaded load(const QString &fileName);
};

struct ServerConfig::Loaded
{
    std::optional<ServerConfig> config;
    QString error;
};
