// Round trips of one small catalogue select through lectern-server, against the same
// statement sent straight to PostgreSQL with libpq; one session, then 50 and 200 at once.
// Then the upload of an activity's answers in batches of answers.batch, against a COPY of the
// same rows through libpq as the physical reference; both are rolled back.
//
//   middleware_bench [--connection <libpq conninfo>] [--server <host:port>]
//                    [--user <name>] [--password <password>] [--statement <catalogue key>]
//                    [--bind <name>=<value>]... [--iterations <n>] [--seconds <s>]
//                    [--stream-format ZIPPED|BINARY] [--answers <n>] [--sheet <id>] [--class <id>]
//                    [--single]
//
// Without options: LECTERN_PG_CONNECTION, LECTERN_SERVER_ADDRESS (127.0.0.1:8661),
// LECTERN_BENCH_USER and LECTERN_BENCH_PASSWORD (the demo teacher), users.load with userid=1001
// (the demo teacher: one row), 12000 answers of a new activity of the demo sheet 1 and
// class 1.

#include "answer_copy.h"
#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/ole_date.h"
#include "wire/logon_verification.h"
#include "wire/statement_catalogue.h"
#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds connecting and, through a QDeadlineTimer, the whole send and receive of each call.
constexpr int kTimeoutMs = 30'000;
constexpr int kDefaultIterations = 2000;
constexpr int kDefaultSeconds = 3; // of each run with concurrent sessions
constexpr int kMillisecondsPerSecond = 1000;
// Each count gets one direct run and one server run of the given duration.
constexpr int kConcurrentSessions[] = {50, 200};
// Untimed round trips of every session before the clock starts: connections, plans and
// caches are warm on both paths.
constexpr int kWarmUpRounds = 20;
// Enough for the whole answer of a small select to come with the first reply.
constexpr int kPrefetchRows = 100;
// PostgreSQL type OIDs of bigint and text, passed to PQprepare as the parameter types.
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
constexpr int kDefaultAnswers = 12'000;
// Rows of one answers.batch, as the program sends them.
constexpr int kAnswerBatchRows = 50;
// Ids of the made-up questions of the upload, far above the demo's.
constexpr qint64 kFirstAnswerQuestion = 900'000'000;

// Filled once by parseSettings and then only read. Every runner on every thread holds a reference
// to it, so it must outlive them all.
struct Settings
{
    QString connection;
    QString host;
    quint16 port = 8661;
    QString user;
    QString password;
    QString statement;
    // Each bind holds a single value. Names are lowercased on parsing.
    QList<WireBind> binds;
    int iterations = kDefaultIterations;
    int seconds = kDefaultSeconds;
    WireFrame::Format format = WireFrame::Format::Zipped;
    int answers = kDefaultAnswers;
    qint64 sheet = 1;
    qint64 schoolClass = 1;
    bool singleOnly = false; // the single session's round trips, nothing else
};

// One way of running the statement once per call; the rows it answered, -1 when it failed.
class Runner
{
public:
    virtual ~Runner() = default;
    virtual int runOnce() = 0;
};

// Runs the statement as lectern-server does: the same text and parameter types, over the
// extended protocol, as a statement the connection prepares once.
class DirectRunner final : public Runner
{
public:
    // For each bind name the statement asks for, in order, looks up the bind of the same name.
    // Integer binds are typed int8 and all others text. Values are kept as UTF-8 text because they
    // are sent in text format. A name with no bind gets a null QByteArray, which runOnce sends as
    // SQL NULL. The default userid=1001 gives one int8 parameter "1001".
    DirectRunner(const Settings &settings, const CatalogueStatement &statement)
        : m_connection(PQconnectdb(settings.connection.toUtf8().constData()))
    {
        std::vector<Oid> types;
        for (const QString &name : statement.bindNames()) {
            const auto bind = std::find_if(settings.binds.begin(), settings.binds.end(),
                                           [&](const WireBind &b) { return b.name == name; });
            const bool integer = bind != settings.binds.end() && bind->type == WireType::Integer;
            types.push_back(integer ? kInt8 : kText);
            m_values.push_back(bind == settings.binds.end() ? QByteArray() : bind->values.front().toString().toUtf8());
        }
        // On a failed connection nothing is prepared, m_prepared stays false, and ready() reports
        // the failure.
        if (!connected())
            return;
        PGresult *prepared = PQprepare(m_connection, kStatementName, statement.positionalSql().toUtf8().constData(),
                                       int(types.size()), types.data());
        m_prepared = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
    }
    // PQfinish runs whether or not the connection succeeded, freeing what PQconnectdb returned.
    ~DirectRunner() override { PQfinish(m_connection); }

    bool ready() const { return connected() && m_prepared; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_connection)).trimmed(); }

    // Rebuilds the array of value pointers on each call, so null values stay null pointers. The
    // result is asked for in text format. A command status gives PQntuples, 0 for a command; any
    // other status gives -1.
    int runOnce() override
    {
        std::vector<const char *> values;
        for (const QByteArray &value : m_values)
            values.push_back(value.isNull() ? nullptr : value.constData());
        PGresult *result = PQexecPrepared(m_connection, kStatementName, int(values.size()), values.data(), nullptr,
                                          nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const int rows = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? PQntuples(result) : -1;
        PQclear(result);
        return rows;
    }

private:
    // Prepared statement names are per connection, so each runner prepares its own copy under this
    // name.
    static constexpr const char *kStatementName = "bench";

    bool connected() const { return PQstatus(m_connection) == CONNECTION_OK; }

    PGconn *m_connection;
    QList<QByteArray> m_values;
    bool m_prepared = false;
};

// Connects and logs on in the constructor; an empty error() means the session is ready. After
// that, calls use send, recv and poll on the socket's descriptor directly, so the runner needs no
// event loop on its thread.
class ServerRunner final : public Runner
{
public:
    // Keeps only a reference to settings, which must outlive the runner.
    explicit ServerRunner(const Settings &settings) : m_settings(settings)
    {
        m_socket.connectToHost(settings.host, settings.port);
        if (!m_socket.waitForConnected(kTimeoutMs)) {
            m_error = m_socket.errorString();
            return;
        }
        // Turns off delayed sending so that each small frame goes out at once.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_error = logOn();
    }

    const QString &error() const { return m_error; }
    const QString &audsid() const { return m_audsid; }

    // Counts as a success only a Result whose endOfRows is set, so the statement's rows must all
    // come within kPrefetchRows in the first reply. Anything else returns -1.
    int runOnce() override
    {
        WireRequest request;
        request.kind = WireRequest::Kind::Execute;
        request.text = m_settings.statement;
        request.binds = m_settings.binds;
        request.prefetchRows = kPrefetchRows;
        const std::optional<WireResponse> answer = call(request);
        return answer && answer->kind == WireResponse::Kind::Result && answer->endOfRows ? int(answer->rows.size())
                                                                                         : -1;
    }

    // Sends a request of the default kind carrying only text; it is used for the bracketed session
    // commands.
    std::optional<WireResponse> command(const QString &text)
    {
        WireRequest request;
        request.text = text;
        return call(request);
    }

private:
    // Logs on in two steps: it fetches the logon key, then sends the scrambled user name and
    // password along with a digest of that key. The first ';'-separated field of the reply is kept
    // as the audsid, which uploadThroughServer later uses for the rollback. Returns an empty
    // string on success and a message otherwise.
    QString logOn()
    {
        const CipherKeys &keys = cipherKeys();
        const std::optional<WireResponse> key = command(u"[SESSION_CLIETLOGIN_KEY]"_s);
        if (!key || key->kind != WireResponse::Kind::Text)
            return u"no logon key: "_s + (key ? key->text : u"connection closed"_s);
        // The GBK-encoded name is scrambled as the user name, and it also keys the password's
        // scrambling through TextKey.
        const QByteArray name = Gbk::encode(m_settings.user);
        const QString text =
            u"[SESSION_LOGON][USERNAME=%1][PASSWORD=%2][MACHINENAME=bench][WINDOWSUSER=bench]"
            "[APPNAME=middleware_bench][DOAVER=5.44][CLIENTTYPEVERIFY=%3]"_s.arg(
                QString::fromLatin1(Scramble(name, keys.sessionUserNameKey, keys.sessionPair)),
                QString::fromLatin1(Scramble(Gbk::encode(m_settings.password), TextKey(name), keys.sessionPair)),
                QString::fromLatin1(LogonVerification::digest(keys, key->text.toLatin1())));
        const std::optional<WireResponse> answer = command(text);
        if (!answer || answer->kind != WireResponse::Kind::Text)
            return u"logon refused: "_s + (answer ? answer->text : u"connection closed"_s);
        // For a reply such as "123;x", the audsid becomes "123".
        m_audsid = answer->text.section(u';', 0, 0);
        return {};
    }

public:
    // Socket calls as libpq makes them for the direct runner: one send, then a wait and a
    // read for each piece of the answer.
    std::optional<WireResponse> call(const WireRequest &request)
    {
        // The request is encoded, then framed in the format chosen on the command line.
        const QByteArray frame = WireFrame::encode(WireCodec::encode(request), m_settings.format);
        const int descriptor = int(m_socket.socketDescriptor());
        const QDeadlineTimer deadline(kTimeoutMs);
        // Sends until the whole frame is out. Partial sends advance the offset, and EAGAIN waits
        // for writability within the deadline. A zero write, any other error or a timeout returns
        // nothing. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
        for (qsizetype sent = 0; sent < frame.size();) {
            const ssize_t written = ::send(descriptor, frame.constData() + sent, size_t(frame.size() - sent),
                                           MSG_NOSIGNAL);
            if (written > 0)
                sent += written;
            else if (written < 0 && errno == EAGAIN && wait(descriptor, POLLOUT, deadline))
                continue;
            else
                return std::nullopt;
        }
        // Bytes left in m_buffer from earlier reads are tried first, so a read that brought more
        // than one frame also serves the next call. The loop waits and reads only while take
        // reports needMore. A frame that is neither complete nor in need of more bytes ends the
        // call with nothing.
        while (true) {
            const WireFrame::TakeResult taken = WireFrame::take(m_buffer);
            if (taken.payload)
                return WireCodec::parseResponse(*taken.payload).message;
            if (!taken.needMore || !wait(descriptor, POLLIN, deadline))
                return std::nullopt;
            char piece[kReceiveBytes];
            const ssize_t received = ::recv(descriptor, piece, sizeof piece, 0);
            // A read of 0 means the peer closed, and a negative result other than EAGAIN is an
            // error. EAGAIN loops back to poll.
            if (received <= 0 && !(received < 0 && errno == EAGAIN))
                return std::nullopt;
            if (received > 0)
                m_buffer.append(piece, received);
        }
    }

private:
    // Polls for the event with the time left on the deadline. Returns true only when the
    // descriptor became ready, and false on timeout or error.
    static bool wait(int descriptor, short events, const QDeadlineTimer &deadline)
    {
        pollfd wanted{descriptor, events, 0};
        return ::poll(&wanted, 1, int(deadline.remainingTime())) == 1;
    }

    static constexpr int kReceiveBytes = 16384;

    const Settings &m_settings;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QString m_error;
    QString m_audsid;
};

// The outcome of one measure run, printed by print.
struct Figures
{
    double medianMicroseconds = 0;
    double perSecond = 0;
    int failures = 0;
    int rows = -1; // per round trip; -1 when no round trip succeeded or they differed
};

using RunnerFactory = std::function<std::unique_ptr<Runner>(QString *error)>;

// Runs sessions at once, each opened, warmed up and run on a thread of its own. The clock
// starts once all are ready, so that connecting and logging on are not timed, and stops
// after the given time or when the first session has done its rounds: every round trip
// counted ran while all the sessions were at work, none in a tail where the last few have
// the machine to themselves.
Figures measure(int sessions, int rounds, std::optional<std::chrono::milliseconds> duration,
                const RunnerFactory &makeRunner)
{
    // Shared results, guarded by the mutex. Each thread merges its own results into them once, at
    // its end.
    std::mutex mutex;
    std::vector<double> latencies;
    int failures = 0;
    std::optional<int> rows;
    bool rowsDiffer = false;
    QString firstError;
    Clock::time_point start;
    // The barrier counts every session plus the main thread. Its completion step runs once, when
    // the last of them arrives, so start is set before any thread leaves the barrier.
    std::barrier opened(sessions + 1, [&start]() noexcept { start = Clock::now(); });
    // Whoever first sets ended also records end. The exchange leaves exactly one writer of end.
    std::atomic_bool ended = false;
    Clock::time_point end;
    std::vector<std::thread> threads;
    for (int i = 0; i < sessions; ++i) {
        // The lambda captures locals by reference. This holds because every thread is joined
        // before measure returns.
        threads.emplace_back([&] {
            QString error;
            const std::unique_ptr<Runner> runner = makeRunner(&error);
            // Warm-up round trips are neither timed nor checked.
            for (int round = 0; runner && round < kWarmUpRounds; ++round)
                runner->runOnce();
            // A session whose runner failed still arrives here; without it the barrier would never
            // complete.
            opened.arrive_and_wait();
            std::vector<double> own;
            // A session that could not start counts all of its rounds as failures.
            int ownFailures = runner ? 0 : rounds;
            std::optional<int> ownRows;
            bool ownRowsDiffer = false;
            for (int round = 0; runner && round < rounds && !ended; ++round) {
                const Clock::time_point before = Clock::now();
                const int answered = runner->runOnce();
                const Clock::time_point after = Clock::now();
                // A round trip that finishes after the window closed is dropped, so every latency
                // counted lies inside the timed window.
                if (ended)
                    break;
                own.push_back(std::chrono::duration<double, std::micro>(after - before).count());
                if (answered < 0) {
                    ++ownFailures;
                    continue;
                }
                // Rows are marked as differing once any successful round trip answers a different
                // count from the one before.
                ownRowsDiffer = ownRowsDiffer || (ownRows && *ownRows != answered);
                ownRows = answered;
            }
            // The first session to finish its rounds closes the window for all. A session without
            // a runner never closes it.
            if (runner && !ended.exchange(true))
                end = Clock::now();
            const std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), own.begin(), own.end());
            failures += ownFailures;
            // Counts also differ when two threads each saw a steady count but not the same one.
            rowsDiffer = rowsDiffer || ownRowsDiffer || (rows && ownRows && *rows != *ownRows);
            if (ownRows)
                rows = ownRows;
            if (!runner && firstError.isEmpty())
                firstError = error;
        });
    }
    opened.arrive_and_wait();
    // With a duration, the main thread closes the window at start plus duration unless a session
    // already has. Without one, the first session to finish its rounds closes it.
    if (duration) {
        std::this_thread::sleep_until(start + *duration);
        if (!ended.exchange(true))
            end = Clock::now();
    }
    for (std::thread &thread : threads)
        thread.join();
    // seconds stays 0 only when nothing closed the window, that is, with no duration and no runner
    // started.
    const double seconds = ended ? std::chrono::duration<double>(end - start).count() : 0;
    if (!firstError.isEmpty())
        std::fprintf(stderr, "a session could not start: %s\n", firstError.toLocal8Bit().constData());

    std::sort(latencies.begin(), latencies.end());
    Figures figures;
    // Takes the upper middle: of 4 sorted latencies it takes index 2.
    figures.medianMicroseconds = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    // Failed round trips are counted too, since their latency is recorded. For example, 30000
    // latencies over 3.0 s give 10000 per second.
    figures.perSecond = seconds > 0 ? double(latencies.size()) / seconds : 0;
    figures.failures = failures;
    figures.rows = rows && !rowsDiffer ? *rows : -1;
    return figures;
}

// With a direct figure given, the ratios are printed only when both sides have data. A median
// ratio above 1 means slower than direct, and a throughput ratio below 1 means fewer round trips.
void print(const char *what, int sessions, const Figures &figures, const Figures *direct)
{
    std::printf("%-16s %5d sessions  %3d rows  median %9.1f us  %10.0f round trips/s", what, sessions, figures.rows,
                figures.medianMicroseconds, figures.perSecond);
    if (direct && direct->medianMicroseconds > 0 && figures.perSecond > 0) {
        std::printf("  x%.2f the direct median, x%.2f its throughput",
                    figures.medianMicroseconds / direct->medianMicroseconds, figures.perSecond / direct->perSecond);
    }
    if (figures.failures)
        std::printf("  (%d failed)", figures.failures);
    if (direct && figures.rows != direct->rows)
        std::printf("  (rows differ: %d here, %d direct)", figures.rows, direct->rows);
    std::printf("\n");
}

// The connection for the reference COPY and for preparing and clearing away the uploads.
class Database
{
public:
    explicit Database(const QString &conninfo) : m_connection(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~Database() { PQfinish(m_connection); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString error() const { return QString::fromUtf8(PQerrorMessage(m_connection)).trimmed(); }
    PGconn *connection() const { return m_connection; }

    // The first column of every row; nothing when the statement failed.
    std::optional<QStringList> column(const char *sql, const QStringList &params = {}) const
    {
        // All texts are built before any pointer is taken, so growing the vector cannot move bytes
        // already pointed to.
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const QString &param : params)
            texts.push_back(param.toUtf8());
        for (const QByteArray &text : texts)
            values.push_back(text.constData());
        // Parameters are sent as text with no types given, so the database infers them from the
        // statement.
        PGresult *result =
            PQexecParams(m_connection, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        std::optional<QStringList> rows;
        const ExecStatusType status = PQresultStatus(result);
        // A command such as "begin" yields an empty list rather than nothing; only a failure
        // yields nothing.
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            rows.emplace();
            for (int row = 0; row < PQntuples(result); ++row)
                rows->append(QString::fromUtf8(PQgetvalue(result, row, 0)));
        }
        PQclear(result);
        return rows;
    }

private:
    PGconn *m_connection;
};

// One answer of the upload: every student of the class answers one question after the
// other, as a session saves them.
struct AnswerRow
{
    qint64 question = 0;
    qint64 student = 0;
    bool right = false;
};

// Fills the rows question by question, with every student in turn, until count is reached. With 3
// students and count 7: 3 answers to question 900000000, 3 to 900000001 and 1 to 900000002.
// Students at even positions answer right. With no students the result is empty, and the guard
// keeps the loop from running forever.
std::vector<AnswerRow> answerRows(const QStringList &students, int count)
{
    std::vector<AnswerRow> rows;
    for (qint64 question = kFirstAnswerQuestion; !students.isEmpty() && int(rows.size()) < count; ++question) {
        for (qsizetype i = 0; i < students.size() && int(rows.size()) < count; ++i)
            rows.push_back({question, students[i].toLongLong(), i % 2 == 0});
    }
    return rows;
}

// seconds and stored describe one upload; error holds the reason when fewer rows were stored.
struct Upload
{
    double seconds = 0;
    int stored = 0;
    QString error;
};

WireBind arrayBind(const QString &name, WireType type, QList<WireValue> values)
{
    // The fourth field is true here, while parseSettings passes false for its single-valued binds.
    return {name, type, WireBind::Direction::In, true, std::move(values)};
}

// Builds the batch column by column: one array per bind, with one element per row, so every array
// has the same length. A right row answers A with isright 1 and score 5; the others answer B with
// 0 and 0. res_id goes in as 0 for each row. The same time fills both answer times and createdate.
WireRequest answerBatch(qint64 activity, std::span<const AnswerRow> rows, const WireValue &now)
{
    QList<WireValue> ids, levels, questions, students, activities, answers, times, counts, right, scores, nulls,
        orgs, creators;
    for (const AnswerRow &row : rows) {
        ids.append(WireValue::integer(0));
        levels.append(WireValue::integer(1));
        questions.append(WireValue::integer(row.question));
        students.append(WireValue::integer(row.student));
        activities.append(WireValue::integer(activity));
        answers.append(WireValue::string(row.right ? u"A"_s : u"B"_s));
        times.append(now);
        counts.append(WireValue::integer(1));
        right.append(WireValue::integer(row.right ? 1 : 0));
        scores.append(WireValue::number(row.right ? 5 : 0));
        nulls.append(WireValue::null(WireType::String));
        orgs.append(WireValue::integer(100));
        creators.append(WireValue::integer(1001));
    }
    WireRequest request;
    request.kind = WireRequest::Kind::Execute;
    request.text = u"answers.batch"_s;
    request.binds = {arrayBind(u"res_id"_s, WireType::Integer, ids),
                     arrayBind(u"datalevel"_s, WireType::Integer, levels),
                     arrayBind(u"questionid"_s, WireType::Integer, questions),
                     arrayBind(u"studentid"_s, WireType::Integer, students),
                     arrayBind(u"activetestid"_s, WireType::Integer, activities),
                     arrayBind(u"answer"_s, WireType::String, answers),
                     arrayBind(u"firstanstime"_s, WireType::Date, times),
                     arrayBind(u"lastanstime"_s, WireType::Date, times),
                     arrayBind(u"anscount"_s, WireType::Integer, counts),
                     arrayBind(u"isright"_s, WireType::Integer, right),
                     arrayBind(u"score"_s, WireType::Float, scores),
                     arrayBind(u"memo"_s, WireType::String, nulls),
                     arrayBind(u"orgid"_s, WireType::Integer, orgs),
                     arrayBind(u"creator"_s, WireType::Integer, creators),
                     arrayBind(u"createdate"_s, WireType::Date, times)};
    request.prefetchRows = kPrefetchRows;
    return request;
}

// The answers in batches of answers.batch through lectern-server in one transaction, timed
// from the first batch to the answer to the last; rolled back afterwards.
Upload uploadThroughServer(const Settings &settings, qint64 activity, const std::vector<AnswerRow> &rows)
{
    // Opens a session of its own; if connecting or logging on fails, the error is returned with
    // nothing stored.
    Upload upload;
    ServerRunner server(settings);
    if (!server.error().isEmpty()) {
        upload.error = server.error();
        return upload;
    }
    const WireValue now = WireValue::date(OleDate::fromDateTime(QDateTime::currentDateTime()));
    const Clock::time_point start = Clock::now();
    // Sends batches of 50: 12000 rows make 240 batches, and 12010 make 241, the last holding 10.
    // Sending stops at the first error.
    for (size_t first = 0; first < rows.size() && upload.error.isEmpty(); first += kAnswerBatchRows) {
        const std::span<const AnswerRow> batch(rows.data() + first, std::min<size_t>(kAnswerBatchRows, rows.size() - first));
        const std::optional<WireResponse> answer = server.call(answerBatch(activity, batch, now));
        if (!answer || answer->kind != WireResponse::Kind::Result) {
            upload.error = answer ? answer->text : u"connection closed"_s;
            break;
        }
        // stored counts the non-null res_id values the server hands back, not the rows sent.
        for (const WireBind &output : answer->outputs) {
            for (const WireValue &id : output.values)
                upload.stored += output.name == u"res_id"_s && !id.isNull() ? 1 : 0;
        }
    }
    upload.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The rollback comes after the timing stops, and its answer is not checked.
    server.command(u"[SESSION_ROLLBACK][AUDSID=%1]"_s.arg(server.audsid()));
    return upload;
}

// The same rows with COPY straight into the answer table, in one transaction rolled back
// afterwards: what the disk and the table's index take at the least.
Upload copyThroughLibpq(const Database &database, qint64 activity, const std::vector<AnswerRow> &rows)
{
    Upload upload;
    // COPY gets the time as text, while the server path sends it as an OLE date.
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    QByteArray data;
    for (const AnswerRow &row : rows) {
        // One tab-separated line per row, in the column order of copyAnswerRows. The two-string
        // arg fills %4 with the answer and every %5 with the time, which serves as both answer
        // times and createdate. For a right answer of student 5 to question 900000000 in activity
        // 7 it gives "900000000 5 7 A t t 1 1 5 100 1001 t 0" with tabs between the fields.
        data += u"%1\t%2\t%3\t%4\t%5\t%5\t1\t%6\t%7\t100\t1001\t%5\t0\n"_s
                    .arg(row.question)
                    .arg(row.student)
                    .arg(activity)
                    .arg(row.right ? u"A"_s : u"B"_s, now)
                    .arg(row.right ? 1 : 0)
                    .arg(row.right ? 5 : 0)
                    .toUtf8();
    }
    PGconn *connection = database.connection();
    // Opening the transaction before COPY lets the rollback undo it; the begin is not timed.
    database.column("begin");
    const Clock::time_point start = Clock::now();
    upload.stored = copyAnswerRows(connection, data);
    upload.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The connection's error is read only when fewer rows were stored than sent.
    if (upload.stored != int(rows.size()))
        upload.error = database.error();
    database.column("rollback");
    return upload;
}

void printUpload(const char *what, const Upload &upload, int answers, const Upload *reference)
{
    std::printf("%-16s %6d answers  %8.3f s  %10.0f answers/s", what, upload.stored, upload.seconds,
                upload.seconds > 0 ? upload.stored / upload.seconds : 0.0);
    if (reference && reference->seconds > 0 && upload.seconds > 0)
        std::printf("  x%.1f the time of the COPY", upload.seconds / reference->seconds);
    if (upload.stored != answers)
        std::printf("  (%d of %d stored: %s)", upload.stored, answers, upload.error.toLocal8Bit().constData());
    std::printf("\n");
}

// An activity's answers uploaded through lectern-server against the COPY of the same rows.
// The activity is the demo teacher's, as the signed-in session may write only its own.
int benchAnswerUpload(const Settings &settings)
{
    const Database database(settings.connection);
    // Ordering by id gives the same students, in the same order, on every run.
    const std::optional<QStringList> students = database.column(
        "select id from ct_jg_student where classid = $1 and datalevel = 0 order by id",
        {QString::number(settings.schoolClass)});
    // Inserts a new activity on every run. The activity is not rolled back; it is marked datalevel
    // -1 at the end instead.
    const std::optional<QStringList> activity = database.column(
        "insert into ct_jg_q8examtest (sheetid, classid, caption, typename, memo, examstatus, datalevel, creator, "
        "orgid) values ($1, $2, 'middleware_bench', '随堂测试', gen_random_uuid()::text, 0, 0, 1001, 100) returning id",
        {QString::number(settings.sheet), QString::number(settings.schoolClass)});
    // A failed or empty result from either query stops the upload with exit status 1.
    if (!students || students->isEmpty() || !activity || activity->isEmpty()) {
        std::fprintf(stderr, "middleware_bench: no class %lld to upload answers for: %s\n",
                     static_cast<long long>(settings.schoolClass), database.error().toLocal8Bit().constData());
        return 1;
    }
    const qint64 activityId = activity->front().toLongLong();
    const std::vector<AnswerRow> rows = answerRows(*students, settings.answers);
    std::printf("answer upload: %d answers of one activity (%lld students), answers.batch of %d rows\n",
                int(rows.size()), static_cast<long long>(students->size()), kAnswerBatchRows);
    // The COPY runs and rolls back first, so the server upload goes into a table without its rows.
    const Upload copy = copyThroughLibpq(database, activityId, rows);
    printUpload("libpq COPY", copy, int(rows.size()), nullptr);
    printUpload("lectern-server", uploadThroughServer(settings, activityId, rows), int(rows.size()), &copy);
    database.column("update ct_jg_q8examtest set datalevel = -1 where id = $1", {QString::number(activityId)});
    return 0;
}

std::optional<Settings> parseSettings(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Round trips of a catalogue select through lectern-server against libpq, then an activity's answers "
        "uploaded in batches of answers.batch against a COPY of the same rows.\n"
        "The database: --connection, else LECTERN_PG_CONNECTION (scripts/server-up writes it to var/pg/connection).\n"
        "lectern-server: --server, else LECTERN_SERVER_ADDRESS, else 127.0.0.1:8661; it must run against the same "
        "database (LECTERN_SERVER_BIN=... scripts/server-up starts one). The user: --user/--password, else "
        "LECTERN_BENCH_USER and LECTERN_BENCH_PASSWORD, else the demo teacher."_s);
    parser.addHelpOption();
    // Environment variables only set the defaults; an option given on the command line overrides
    // them.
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
    const QCommandLineOption seconds(u"seconds"_s, u"duration of each run with concurrent sessions"_s, u"s"_s,
                                     QString::number(kDefaultSeconds));
    const QCommandLineOption format(u"stream-format"_s, u"the client's stream format"_s, u"ZIPPED|BINARY"_s,
                                    u"ZIPPED"_s);
    const QCommandLineOption answers(u"answers"_s, u"answers of the upload"_s, u"n"_s,
                                     QString::number(kDefaultAnswers));
    const QCommandLineOption sheet(u"sheet"_s, u"sheet of the upload's activity"_s, u"id"_s, u"1"_s);
    const QCommandLineOption schoolClass(u"class"_s, u"class of the upload's activity"_s, u"id"_s, u"1"_s);
    const QCommandLineOption single(u"single"_s, u"only the round trips of the single session"_s);
    parser.addOptions({connection, server, user, password, statement, bind, iterations, seconds, format, answers, sheet,
                       schoolClass, single});
    parser.process(app);

    Settings settings;
    settings.connection = parser.value(connection);
    const QString address = parser.value(server);
    settings.host = address.section(u':', 0, 0);
    settings.port = quint16(address.section(u':', 1, 1).toUInt());
    settings.user = parser.value(user);
    settings.password = parser.value(password);
    settings.statement = parser.value(statement);
    // Counts are clamped to at least 1; the sheet and class ids are not.
    settings.iterations = std::max(1, parser.value(iterations).toInt());
    settings.seconds = std::max(1, parser.value(seconds).toInt());
    settings.format = WireFrame::formatFromName(parser.value(format));
    settings.answers = std::max(1, parser.value(answers).toInt());
    settings.sheet = parser.value(sheet).toLongLong();
    settings.schoolClass = parser.value(schoolClass).toLongLong();
    settings.singleOnly = parser.isSet(single);
    const QStringList binds = parser.isSet(bind) ? parser.values(bind) : QStringList{u"userid=1001"_s};
    for (const QString &text : binds) {
        // The value is everything after the first '=', so "memo=a=b" binds "a=b". A value that
        // parses as a whole integer becomes Integer, and anything else, the empty value included,
        // becomes String.
        const QString name = text.section(u'=', 0, 0).toLower();
        const QString value = text.section(u'=', 1);
        bool integer = false;
        const qint64 number = value.toLongLong(&integer);
        const WireValue wire = integer ? WireValue::integer(number) : WireValue::string(value);
        settings.binds.append({name, wire.type(), WireBind::Direction::In, false, {wire}});
    }
    // main turns the missing result into exit status 2.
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
    // The statement must be in the built-in catalogue, because the direct runner needs its SQL
    // text; the server is sent only the key.
    const CatalogueStatement *statement = StatementCatalogue::builtIn().find(settings->statement);
    if (!statement) {
        std::fprintf(stderr, "middleware_bench: %s is not in the built-in catalogue\n",
                     settings->statement.toUtf8().constData());
        return 2;
    }

    // Both factories run on the session threads, so every session gets a connection of its own. A
    // failed runner is dropped after its error is passed on.
    auto direct = [&](QString *error) -> std::unique_ptr<Runner> {
        auto runner = std::make_unique<DirectRunner>(*settings, *statement);
        if (!runner->ready()) {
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

    std::printf("%s: %d round trips in one session, %d s of each number of concurrent sessions, %s frames\n",
                settings->statement.toUtf8().constData(), settings->iterations, settings->seconds,
                settings->format == WireFrame::Format::Zipped ? "zipped" : "binary");
    // The single session has no duration: it runs its fixed number of round trips, and the window
    // closes when it is done.
    const Figures directOne = measure(1, settings->iterations, std::nullopt, direct);
    print("libpq direct", 1, directOne, nullptr);
    print("lectern-server", 1, measure(1, settings->iterations, std::nullopt, viaServer), &directOne);
    if (settings->singleOnly)
        return 0;
    const std::chrono::milliseconds duration(settings->seconds * kMillisecondsPerSecond);
    for (const int sessions : kConcurrentSessions) {
        // Concurrent runs have no round limit; the duration alone closes the window.
        const Figures directMany = measure(sessions, std::numeric_limits<int>::max(), duration, direct);
        print("libpq direct", sessions, directMany, nullptr);
        print("lectern-server", sessions, measure(sessions, std::numeric_limits<int>::max(), duration, viaServer),
              &directMany);
    }
    // The answer upload's result becomes the exit status.
    return benchAnswerUpload(*settings);
}
