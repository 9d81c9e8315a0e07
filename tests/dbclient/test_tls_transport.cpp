#include "dbclient/fake_middleware.h"
#include "dbclient/oracle_session.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// PEM text of one certificate and its private key, as selfSignedForLoopback returns them.
struct Credentials
{
    QByteArray certificatePem;
    QByteArray keyPem;
};

// Runs the writer against an in-memory BIO and copies out what it wrote; the QByteArray copies the
// bytes because the BIO and its buffer are freed on return. The writer's result is ignored.
QByteArray pemOf(const std::function<int(BIO *)> &write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    write(bio.get());
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

// A self-signed certificate for 127.0.0.1, made afresh for the test.
Credentials selfSignedForLoopback()
{
    // A P-256 elliptic-curve key, which is why the fixture loads it as QSsl::Ec.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), &X509_free);
    X509 *cert = certificate.get();
    // Version value 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to a day ahead, so small clock differences cannot make it not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key.get());
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equal to subject makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto &[nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(cert, key.get(), EVP_sha256());
    return {pemOf([&](BIO *bio) { return PEM_write_bio_X509(bio, cert); }),
            pemOf([&](BIO *bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

class TlsTransport : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so credentials, folder and caFile already
    // exist when the CA file is written here.
    TlsTransport()
    {
        QFile file(caFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(credentials.certificatePem);
        session.setLogonUsername(u"teacher"_s);
        session.setLogonPassword(u"secret"_s);
    }

    QString address(const QString &prefix = {}) const { return prefix + u"127.0.0.1:%1"_s.arg(server.port()); }

    Credentials credentials = selfSignedForLoopback();
    QTemporaryDir folder;
    QString caFile = folder.filePath(u"school-ca.pem"_s);
    // The server presents the very certificate that the CA file holds.
    FakeMiddleware server{QSslCertificate(credentials.certificatePem), QSslKey(credentials.keyPem, QSsl::Ec)};
    ScriptedDialogs dialogs;
    TOracleSession session{dialogs};
};

} // namespace

TEST_F(TlsTransport, ServerCertifiedByTheConfiguredAuthorityIsAccepted)
{
    session.connection().setTls({true, caFile});
    session.setLogonDatabase(address());
    session.LogOn();
    session.Commit();
    EXPECT_TRUE(session.connected());
}

TEST_F(TlsTransport, AddressPrefixAlsoAsksForTls)
{
    session.connection().setTls({false, caFile});
    session.setLogonDatabase(address(u"tls://"_s));
    session.LogOn();
    EXPECT_TRUE(session.connected());
}

TEST_F(TlsTransport, UnknownAuthorityIsRefused)
{
    // With no authority file the self-signed certificate is untrusted, so the handshake fails
    // before any request reaches the server.
    session.connection().setTls({true, {}});
    session.setLogonDatabase(address());
    EXPECT_TRUE(errorText([&] { session.LogOn(); }).startsWith(u"Cannot connect to 127.0.0.1:"_s));
    EXPECT_FALSE(session.connected());
    EXPECT_TRUE(server.requests().isEmpty());
}
