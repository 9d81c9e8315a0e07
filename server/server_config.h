#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// The server's settings, read from its ini file:
//
//   [listen]   address, port, http_port, http_path, tls_port, https_port, certificate,
//              private_key, request_timeout (seconds an HTTP peer has for a whole request)
//   [database] connection (libpq conninfo)
//   [server]   version, max_sessions, idle_timeout (seconds), log (file; stderr without)
//   [catalogue] path (folder of *.sql files in place of the built-in catalogue)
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

    QString connection;

    QString version = QStringLiteral("5.20");
    int maxSessions = 500;
    int idleTimeoutSeconds = 900;
    QString logFile;

    QString cataloguePath;

    bool usesTls() const { return tlsPort || httpsPort; }

    struct Loaded;
    static Loaded load(const QString &fileName);
};

struct ServerConfig::Loaded
{
    std::optional<ServerConfig> config;
    QString error;
};
