#pragma once

#include "server/frame_test_client.h"
#include "server/http_test_client.h"
#include "server/pg_test_schema.h"
#include "support/middleware_process.h"

#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What every server test shares, made on first use and kept for the test program: the
// schema, the test catalogue, a self-signed certificate and a running lectern-server with
// all four transports.
class TestServer
{
public:
    static const QString kUser;
    static const QString kPassword;

    static TestServer &shared();
    static void release();

    const QString &error() const { return m_error; }
    PgTestSchema &database() { return m_database; }
    MiddlewareProcess &server() { return *m_server; }
    const QSslCertificate &certificate() const { return m_certificate; }
    // The options of the shared server, for tests that start one of their own.
    const MiddlewareProcess::Options &options() const { return m_options; }

private:
    TestServer();
    bool writeCatalogue();
    bool makeCertificate();

    QTemporaryDir m_folder;
    PgTestSchema m_database;
    MiddlewareProcess::Options m_options;
    QSslCertificate m_certificate;
    std::unique_ptr<MiddlewareProcess> m_server;
    QString m_error;
};

// A test against the shared server; a failing test prints the server's log.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    quint16 port(const QString &transport) const { return m_env.server().port(transport); }
    // A session over TCP, logged on as the test user.
    std::unique_ptr<FrameTestClient> loggedOn();
    // An item name no other test (or repetition) of this program uses.
    static QString unique(const QString &name);
    // A database value read directly, outside lectern-server.
    QString valueOf(const QString &sql) { return m_env.database().value(sql); }

    TestServer &m_env = TestServer::shared();
};
