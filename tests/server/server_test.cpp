/*
 * Builds the environment that all server tests share, and the base fixture that uses it.
 * TestServer::shared creates the environment on first use: the schema, a catalogue file of test
 * statements, a self-signed certificate made by the openssl tool, and the server started with
 * options pointing at all of them. A gtest global environment releases it at the end of the run,
 * so the server is stopped, and its clean exit checked, while a failure can still be reported.
 * ServerTest fails each test at once when the environment could not be built.
 */
#include "server/server_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

const QString TestServer::kUser = u"张老师"_s;
const QString TestServer::kPassword = u"密码!x]"_s;

namespace {

constexpr int kOpensslTimeoutMs = 60'000;

// The statements the tests run. Binds are typed by the wire, so "select :i as i" answers
// an int8 column for an Integer bind.
const QString kCatalogue = uR"(
-- statement: middleware.logon
select "工号" as userid from "工作人员" where "登录名" = :username and "密码" = crypt(:password, "密码")

-- statement: test.echo
select :i as i, :f as f, :s as s, :d as d, :c as c, :b as b

-- statement: test.echo_arrays
-- outputs: ia, fa, sa, da, ca, ba
select :ia as ia, :fa as fa, :sa as sa, :da as da, :ca as ca, :ba as ba

-- statement: test.add_items
-- outputs: ids
with added as (insert into items (name) select unnest(:names) returning id)
select array_agg(id order by id) as ids from added

-- statement: test.add_item
-- outputs: id
insert into items (name, qty) values (:name, :qty) returning id

-- statement: test.item
select id, name, qty from items where id = :id

-- statement: test.lock_item
select id from items where id = :id for update nowait

-- statement: test.set_qty
update items set qty = :qty where id = :id

-- statement: test.series
select g as n, 'row ' || g as label from generate_series(1, :count) g

-- statement: test.put_doc
insert into docs (id, data) values (:id, :data)

-- statement: test.doc
select data from docs where id = :id

-- statement: test.raise
select raise_app(:message) as r

-- statement: test.two_binds
select :a as a, :b as b

-- statement: test.sleep
select pg_sleep(:seconds) as slept

-- statement: test.shapes
select * from shapes
)"_s;

// Drops the shared server at the end of the program, so that its clean exit is checked.
class SharedServerRelease final : public ::testing::Environment
{
public:
    void TearDown() override { TestServer::release(); }
};

// Registered during static initialisation, before the tests run. gtest takes ownership of the
// environment and calls its TearDown after the last test.
[[maybe_unused]] ::testing::Environment *const kRelease = ::testing::AddGlobalTestEnvironment(new SharedServerRelease);

std::unique_ptr<TestServer> &sharedInstance()
{
    // Holds the environment from the first shared() call until release(). The reset in release
    // runs the destructors, which stop the server.
    static std::unique_ptr<TestServer> instance;
    return instance;
}

} // namespace

TestServer &TestServer::shared()
{
    std::unique_ptr<TestServer> &instance = sharedInstance();
    if (!instance)
        instance.reset(new TestServer);
    return *instance;
}

void TestServer::release()
{
    sharedInstance().reset();
}

TestServer::TestServer()
{
    // The schema is built first, as a member. Any error stops the steps after it, and m_error
    // keeps the first failure.
    m_error = m_database.error();
    if (!m_error.isEmpty() || !writeCatalogue() || !makeCertificate())
        return;
    m_options.connection = m_database.serverConnection();
    m_options.catalogueFolder = m_folder.filePath(u"catalogue"_s);
    // A 2 s request timeout applies to the shared server and to every server that a test starts
    // from options().
    m_options.requestTimeoutSeconds = 2;
    m_options.certificateFile = m_folder.filePath(u"cert.pem"_s);
    m_options.privateKeyFile = m_folder.filePath(u"key.pem"_s);
    // m_server stays null when an earlier step failed, so server() must not be used while error()
    // is non-empty.
    m_server = std::make_unique<MiddlewareProcess>(m_options);
    m_error = m_server->error();
}

bool TestServer::writeCatalogue()
{
    // The server is pointed at the catalogue folder, so the statements go in a file of their own
    // inside it.
    QDir(m_folder.path()).mkdir(u"catalogue"_s);
    QFile file(m_folder.filePath(u"catalogue/test.sql"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(kCatalogue.toUtf8()) < 0) {
        m_error = u"cannot write the test catalogue"_s;
        return false;
    }
    return true;
}

bool TestServer::makeCertificate()
{
    QProcess openssl;
    // The channels are merged so the failure text carries whatever openssl printed on either
    // stream.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                   u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                   u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s, m_folder.filePath(u"key.pem"_s),
                   u"-out"_s, m_folder.filePath(u"cert.pem"_s)});
    if (!openssl.waitForFinished(kOpensslTimeoutMs) || openssl.exitCode() != 0) {
        m_error = u"openssl could not make a certificate: "_s + QString::fromUtf8(openssl.readAll());
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_folder.filePath(u"cert.pem"_s));
    if (certificates.isEmpty()) {
        m_error = u"the certificate cannot be read"_s;
        return false;
    }
    // Kept so that test clients can pass it as their authority when connecting over TLS or HTTPS.
    m_certificate = certificates.front();
    return true;
}

void ServerTest::SetUp()
{
    // An ASSERT in SetUp skips the test body when the shared environment is broken, and prints the
    // reason.
    ASSERT_TRUE(m_env.error().isEmpty()) << m_env.error().toStdString();
}

void ServerTest::TearDown()
{
    // The log is printed only when the environment is sound, since otherwise server() may
    // dereference a server that does not exist.
    if (HasFailure() && m_env.error().isEmpty())
        std::cerr << "---- lectern-server log ----\n" << m_env.server().log().toStdString() << "----\n";
}

QString ServerTest::unique(const QString &name)
{
    // The counter never resets within the process, so across repeated runs the names go on as
    // name-1, name-2 and so on, without repeating in the shared schema.
    static int made = 0;
    return name + u'-' + QString::number(++made);
}

std::unique_ptr<FrameTestClient> ServerTest::loggedOn()
{
    // Uses EXPECT rather than ASSERT because ASSERT works only in functions returning void. The
    // client is returned even when the logon failed.
    auto client = std::make_unique<FrameTestClient>(port(u"tcp"_s));
    const std::optional<WireResponse> answer = client->logOn(TestServer::kUser, TestServer::kPassword);
    EXPECT_TRUE(answer && answer->kind == WireResponse::Kind::Text) << describe(answer).toStdString();
    return client;
}
