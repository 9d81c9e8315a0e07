#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

// The server side of the TLS ports: the certificate chain and the private key, from PEM
// files. Clients are not asked for certificates.
namespace TlsSettings {

struct Loaded
{
    std::optional<QSslConfiguration> configuration;
    QString error;
};
Loaded load(const QString &certificateFile, const QString &privateKeyFile);

} // namespace TlsSettings
