/*
 * Builds the server's TLS configuration from a PEM certificate chain file and a PEM private key
 * file, or returns why it cannot.
 */
#include "server/transport/tls_settings.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;

namespace TlsSettings {

Loaded load(const QString &certificateFile, const QString &privateKeyFile)
{
    // Checked first, so a missing TLS library gives its own error.
    if (!QSslSocket::supportsSsl())
        return {std::nullopt, u"TLS is not available: "_s + QSslSocket::sslLibraryVersionString()};
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (chain.isEmpty())
        return {std::nullopt, u"no PEM certificate in "_s + certificateFile};

    QFile file(privateKeyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"cannot read the private key "_s + privateKeyFile};
    const QByteArray pem = file.readAll();
    QSslKey key;
    // The key's algorithm is unknown, so RSA, EC and DSA are tried in turn and the first non-null
    // key is kept. No passphrase is given, so an encrypted key stays null.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return {std::nullopt, u"no unencrypted PEM private key in "_s + privateKeyFile};

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return {configuration, {}};
}

} // namespace TlsSettings
