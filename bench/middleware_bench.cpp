// Round trips of one small catalogue select through lectern-server, against the same
// statement sent straight to PostgreSQL with libpq; one session, then 50 and 200 at once.
//
//   middleware_bench [--connection <libpq conninfo>] [--server <host:port>]
//                    [--user <name>] [--password <password>] [--statement <catalogue key>]
//                    [--bind <name>=<value>]... [--iterations <n>] [--per-session <n>]
//                    [--stream-format ZIPPED|BINARY]
//
// Without options: LECTERN_PG_CONNECTION, LECTERN_SERVER_ADDRESS (127.0.0.1:8661),
// LECTERN_BENCH_USER and LECTERN_BENCH_PASSWORD (the demo teacher), users.load with userid=1.

#include "app/cipher/cipher_keys.h"
#include "app/cipher/md5.h"
#include "app/cipher/scrambler.h"
#include "platform/dbwire/wire_frame.h"
#include "platform/dbwire/wire_message.h"
#include "platform/gbk.h"
#include "storage/catalogue/statement_catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <libpq-fe.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 30'000;
constexpr int kDefaultIterations = 2000;
constexpr int kDefaultPerSession = 50;
constexpr int kConcurrentSessions[] = {50, 200};
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;

struct Settings
{
    QString connection;
    QString host;
    quint16 port = 8661;
    QString user;
    QString password;
    QString statement;
    QList<WireBind> binds;
    int iterations = kDefaultIterations;
    int perSession = kDefaultPerSession;
    WireFrame::Format format = WireFrame::Format::Zipped;
};

// One way of running the statement once per call; false when it failed.
class Runner
{
public:
    virtual ~Runner() = default;
    virtual bool runOnce() = 0;
};

class DirectRunner final : public Runner
{
public:
    DirectRunner(const Settings &settings, const CatalogueStatement &statement)
        : m_connection(PQconnectdb(settings.connection.toUtf8().constData())), m_sql(statement.positionalSql().toUtf8())
    {
        for (const QString &name : statement.bindNames()) {
            const auto bind = std::find_if(settings.binds.begin(), settings.binds.end(),
                                           [&](const WireBind &b) { return b.name == name; });
            const bool integer = bind != settings.binds.end() && bind->type == WireType::Integer;
            m_types.push_back(integer ? kInt8 : kText);
            m_values.push_back(bind == settings.binds.end() ? QByteArray() : bind->values.front().toString().toUtf8());
        }
    }
    ~DirectRunner() override { PQfinish(m_connection); }

    bool connected() const { return PQstatus(m_connection) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_connection)).trimmed(); }

    bool runOnce() override
    {
        std::vector<const char *> values;
        for (const QByteArray &value : m_values)
            values.push_back(value.isNull() ? nullptr : value.constData());
        PGresult *result = PQexecParams(m_connection, m_sql.constData(), int(values.size()), m_types.data(),
                                        values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

private:
    PGconn *m_connection;
    QByteArray m_sql;
    std::vector<Oid> m_types;
    QList<QByteArray> m_values;
};

class ServerRunner final : public Runner
{
public:
    explicit ServerRunner(const Settings &settings) : m_settings(settings)
    {
        m_socket.connectToHost(settings.host, settings.port);
        if (!m_socket.waitForConnected(kTimeoutMs)) {
            m_error = m_socket.errorString();
            return;
        }
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_error = logOn();
    }

    const QString &error() const { return m_error; }

    bool runOnce() override
    {
        WireRequest request;
        request.kind = WireRequest::Kind::Execute;
        request.text = m_settings.statement;
        request.binds = m_settings.binds;
        request.prefetchRows = 100;
        const std::optional<WireResponse> answer = call(request);
        return answer && answer->kind == WireResponse::Kind::Result;
    }

private:
    std::optional<WireResponse> command(const QString &text)
    {
        WireRequest request;
        request.text = text;
        return call(request);
    }

    QString logOn()
    {
        const CipherKeys &keys = cipherKeys();
        const std::optional<WireResponse> key = command(u"[SESSION_CLIETLOGIN_KEY]"_s);
        if (!key || key->kind != WireResponse::Kind::Text)
            return u"no logon key: "_s + (key ? key->text : u"connection closed"_s);
        const QByteArray name = Gbk::encode(m_settings.user);
        const QString text = u"[SESSION_LOGON][USERNAME=%1][PASSWORD=%2][MACHINENAME=bench][WINDOWSUSER=bench]"
                             "[APPNAME=middleware_bench][DOAVER=5.44][CLIENTTYPEVERIFY=%3]"_s
                                 .arg(QString::fromLatin1(Scramble(name, keys.sessionUserNameKey, keys.sessionPair)),
                                      QString::fromLatin1(Scramble(Gbk::encode(m_settings.password), TextKey(name),
                                                                   keys.sessionPair)),
                                      QString::fromLatin1(Md5Hex(keys.clientCode + keys.clientVerifyText
                                                                 + key->text.toLatin1())));
        const std::optional<WireResponse> answer = command(text);
        if (!answer || answer->kind != WireResponse::Kind::Text)
            return u"logon refused: "_s + (answer ? answer->text : u"connection closed"_s);
        return {};
    }

    std::optional<WireResponse> call(const WireRequest &request)
    {
        m_socket.write(WireFrame::encode(WireCodec::encode(request), m_settings.format));
        const QDeadlineTimer deadline(kTimeoutMs);
        while (true) {
            const WireFrame::TakeResult taken = WireFrame::take(m_buffer);
            if (taken.payload)
                return WireCodec::parseResponse(*taken.payload).message;
            if (!taken.needMore || !m_socket.waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
            m_buffer += m_socket.readAll();
        }
    }

    const Settings &m_settings;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QString m_error;
};

struct Figures
{
    double medianMicroseconds = 0;
    double perSecond = 0;
    int failures = 0;
};

using RunnerFactory = std::function<std::unique_ptr<Runner>(QString *error)>;

// Runs sessions at once, each opened and run on a thread of its own; the clock starts once
// all are open, so that connecting and logging on are not timed.
Figures measure(int sessions, int rounds, const RunnerFactory &makeRunner)
{
    std::mutex mutex;
    std::vector<double> latencies;
    int failures = 0;
    QString firstError;
    std::barrier opened(sessions + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < sessions; ++i) {
        threads.emplace_back([&] {
            QString error;
            const std::unique_ptr<Runner> runner = makeRunner(&error);
            opened.arrive_and_wait();
            std::vector<double> own;
            int ownFailures = runner ? 0 : rounds;
            for (int round = 0; runner && round < rounds; ++round) {
                const Clock::time_point before = Clock::now();
                if (!runner->runOnce())
                    ++ownFailures;
                own.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            }
            const std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), own.begin(), own.end());
            failures += ownFailures;
            if (!runner && firstError.isEmpty())
                firstError = error;
        });
    }
    opened.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!firstError.isEmpty())
        std::fprintf(stderr, "a session could not start: %s\n", firstError.toLocal8Bit().constData());

    std::sort(latencies.begin(), latencies.end());
    Figures figures;
    figures.medianMicroseconds = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    figures.perSecond = seconds > 0 ? double(latencies.size()) / seconds : 0;
    figures.failures = failures;
    return figures;
}

void print(const char *what, int sessions, const Figures &figures, const Figures *direct)
{
    std::printf("%-16s %5d sessions  median %9.1f us  %10.0f round trips/s", what, sessions,
                figures.medianMicroseconds, figures.perSecond);
    if (direct && direct->medianMicroseconds > 0 && figures.perSecond > 0) {
        std::printf("  x%.2f the direct median, x%.2f its throughput",
                    figures.medianMicroseconds / direct->medianMicroseconds, figures.perSecond / direct->perSecond);
    }
    if (figures.failures)
        std::printf("  (%d failed)", figures.failures);
    std::printf("\n");
}

std::optional<Settings> parseSettings(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption connection(u"connection"_s, u"libpq conninfo of the database"_s, u"conninfo"_s,
                                        qEnvironmentVariable("LECTERN_PG_CONNECTION"));
    const QCommandLineOption server(u"server"_s, u"lectern-server address"_s, u"host:port"_s,
                                    qEnvironmentVariable("LECTERN_SERVER_ADDRESS", u"127.0.0.1:8661"_s));
    const QCommandLineOption user(u"user"_s, u"staff login name"_s, u"name"_s,
                                  qEnvironmentVariable("LECTERN_BENCH_USER", u"teacher"_s));
    const QCommandLineOption password(u"password"_s, u"staff password"_s, u"password"_s,
                                      qEnvironmentVariable("LECTERN_BENCH_PASSWORD", u"lectern"_s));
    const QCommandLineOption statement(u"statement"_s, u"catalogue key of a small select"_s, u"key"_s,
                                       u"users.load"_s);
    const QCommandLineOption bind(u"bind"_s, u"a bind of the statement; integers are sent as Integer"_s,
                                  u"name=value"_s);
    const QCommandLineOption iterations(u"iterations"_s, u"round trips of the single session"_s, u"n"_s,
                                        QString::number(kDefaultIterations));
    const QCommandLineOption perSession(u"per-session"_s, u"round trips of each concurrent session"_s, u"n"_s,
                                        QString::number(kDefaultPerSession));
    const QCommandLineOption format(u"stream-format"_s, u"the client's stream format"_s, u"ZIPPED|BINARY"_s,
                                    u"ZIPPED"_s);
    parser.addOptions({connection, server, user, password, statement, bind, iterations, perSession, format});
    parser.process(app);

    Settings settings;
    settings.connection = parser.value(connection);
    const QString address = parser.value(server);
    settings.host = address.section(u':', 0, 0);
    settings.port = quint16(address.section(u':', 1, 1).toUInt());
    settings.user = parser.value(user);
    settings.password = parser.value(password);
    settings.statement = parser.value(statement);
    settings.iterations = std::max(1, parser.value(iterations).toInt());
    settings.perSession = std::max(1, parser.value(perSession).toInt());
    settings.format = WireFrame::formatFromName(parser.value(format));
    const QStringList binds = parser.isSet(bind) ? parser.values(bind) : QStringList{u"userid=1"_s};
    for (const QString &text : binds) {
        const QString name = text.section(u'=', 0, 0).toLower();
        const QString value = text.section(u'=', 1);
        bool integer = false;
        const qint64 number = value.toLongLong(&integer);
        const WireValue wire = integer ? WireValue::integer(number) : WireValue::string(value);
        settings.binds.append({name, wire.type(), WireBind::Direction::In, false, {wire}});
    }
    if (settings.connection.isEmpty() || settings.port == 0) {
        std::fprintf(stderr, "middleware_bench: give --connection and --server (or LECTERN_PG_CONNECTION)\n");
        return std::nullopt;
    }
    return settings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Settings> settings = parseSettings(app);
    if (!settings)
        return 2;
    const CatalogueStatement *statement = StatementCatalogue::builtIn().find(settings->statement);
    if (!statement) {
        std::fprintf(stderr, "middleware_bench: %s is not in the built-in catalogue\n",
                     settings->statement.toUtf8().constData());
        return 2;
    }

    auto direct = [&](QString *error) -> std::unique_ptr<Runner> {
        auto runner = std::make_unique<DirectRunner>(*settings, *statement);
        if (!runner->connected()) {
            *error = runner->error();
            return nullptr;
        }
        return runner;
    };
    auto viaServer = [&](QString *error) -> std::unique_ptr<Runner> {
        auto runner = std::make_unique<ServerRunner>(*settings);
        if (!runner->error().isEmpty()) {
            *error = runner->error();
            return nullptr;
        }
        return runner;
    };

    std::printf("%s: %d round trips in one session, %d in each concurrent session, %s frames\n",
                settings->statement.toUtf8().constData(), settings->iterations, settings->perSession,
                settings->format == WireFrame::Format::Zipped ? "zipped" : "binary");
    const Figures directOne = measure(1, settings->iterations, direct);
    print("libpq direct", 1, directOne, nullptr);
    print("lectern-server", 1, measure(1, settings->iterations, viaServer), &directOne);
    for (const int sessions : kConcurrentSessions) {
        const Figures directMany = measure(sessions, settings->perSession, direct);
        print("libpq direct", sessions, directMany, nullptr);
        print("lectern-server", sessions, measure(sessions, settings->perSession, viaServer), &directMany);
    }
    return 0;
}
