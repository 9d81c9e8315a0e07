/*
 * Holds one logged-on middleware session and serialises its server traffic through a session
 * token. LogOn resolves and parses the address, opens the connection, asks for a key, sends the
 * scrambled logon and checks the server version, running its hooks outside the token. Each later
 * call goes through request, which checks the logged-on flag, sends through the connection and
 * drops the session when the middleware reports that it ended. A state mutex guards the logon
 * settings and the answers that other threads read.
 */
#include "dbclient/oracle_session.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "dbclient/http_name_server_fetcher.h"
#include "dbclient/logon_exchange.h"
#include "dbclient/oracle_query.h"
#include "dbclient/wire_transport.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kVersionTooOld = u"对不起，程序版本太低无法连接。"_s;
// The middleware's answer when it lost its database connection; it ends the session then.
const QString kDatabaseConnectionLost = u"ORA-03113"_s;
const QString kStateLost = u"State lost."_s;

bool endsServerSession(const QString &error)
{
    // These answers mean the server session is gone, so request drops the local one too. ORA-03113
    // matches as a prefix; the others must match exactly.
    return error.startsWith(kDatabaseConnectionLost) || error == TOracleSession::kSessionDisconnected
        || error == kStateLost;
}

WireRequest commandRequest(const QString &text)
{
    WireRequest request;
    request.kind = WireRequest::Kind::Command;
    request.text = text;
    return request;
}

} // namespace

// The token for the span of one operation: taken unless this thread holds it already,
// by the user-interface thread without blocking its events.
class TOracleSession::TokenHold
{
public:
    explicit TokenHold(SessionToken &token) : m_token(token)
    {
        // The main thread takes the token through acquireOnMainThread; other threads wait without
        // a time limit.
        if (SessionToken::onMainThread())
            m_token.acquireOnMainThread();
        else
            m_token.acquire(SessionToken::kWaitForever);
    }
    ~TokenHold() { release(); }
    TokenHold(const TokenHold &) = delete;
    TokenHold &operator=(const TokenHold &) = delete;

    // Releases only once, so a hold can end early and its destructor then does nothing.
    void release()
    {
        if (std::exchange(m_held, false))
            m_token.release();
    }

private:
    SessionToken &m_token;
    bool m_held = true;
};

TOracleSession::TOracleSession(Dialogs &dialogs)
    : m_claim(dialogs),
      m_fetcher(std::make_unique<HttpNameServerFetcher>()),
      m_clientGuid(QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
{
    // The braced, upper-case GUID ties the keep-alive command to this client.
    m_connect.setKeepAliveCommand(u"[SESSION_KEEPTRACE][GUID=%1]"_s.arg(m_clientGuid));
}

TOracleSession::~TOracleSession()
{
    if (m_loggedOn)
        LogOff();
}

QString TOracleSession::logonUsername() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_userName;
}

void TOracleSession::setLogonUsername(const QString &userName)
{
    QMutexLocker lock(&m_stateMutex);
    m_userName = userName;
}

void TOracleSession::setLogonPassword(const QString &password)
{
    QMutexLocker lock(&m_stateMutex);
    m_password = password;
}

QString TOracleSession::logonDatabase() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_database;
}

void TOracleSession::setLogonDatabase(const QString &address)
{
    QMutexLocker lock(&m_stateMutex);
    m_database = address;
}

void TOracleSession::setBeforeLogon(Hook hook)
{
    QMutexLocker lock(&m_stateMutex);
    m_beforeLogon = std::move(hook);
}

void TOracleSession::setAfterLogon(Hook hook)
{
    QMutexLocker lock(&m_stateMutex);
    m_afterLogon = std::move(hook);
}

void TOracleSession::setNameServerFetcher(std::unique_ptr<NameServerFetcher> fetcher)
{
    TokenHold hold(m_token);
    m_fetcher = std::move(fetcher);
}

QString TOracleSession::sessionAnswer() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_sessionAnswer;
}

QString TOracleSession::serverVersion() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_serverVersion;
}

void TOracleSession::LogOn()
{
    // The hooks are copied under the mutex and run outside the token. The before hook runs ahead
    // of any logon work. The after hook runs only on success, once the token has been released. A
    // failure is logged and rethrown.
    Hook before;
    Hook after;
    {
        QMutexLocker lock(&m_stateMutex);
        before = m_beforeLogon;
        after = m_afterLogon;
    }
    if (before)
        before(*this);
    TokenHold hold(m_token);
    try {
        logOnHoldingToken();
    } catch (const LecternError &error) {
        WriteLog(u"Database logon failed: "_s + error.text());
        throw;
    }
    hold.release();
    if (after)
        after(*this);
}

void TOracleSession::logOnHoldingToken()
{
    // Logging on again first logs the old session off.
    if (m_loggedOn)
        LogOff();
    QString userName;
    QString password;
    QString database;
    {
        QMutexLocker lock(&m_stateMutex);
        userName = m_userName;
        password = m_password;
        database = m_database;
    }
    const QString resolved = LogonAddress::resolveNameServer(database, *m_fetcher);
    // A resolved name-server address replaces the stored database text, so later logons use it
    // without fetching the list again.
    if (resolved != database) {
        QMutexLocker lock(&m_stateMutex);
        m_database = resolved;
    }
    const LogonAddress address = LogonAddress::parse(resolved);
    m_connect.setAddress(address);
    m_connect.open();

    LogonExchange::Reply reply;
    try {
        // command is used rather than request because m_loggedOn is still false here, and request
        // would refuse.
        const QString key = command(LogonExchange::kKeyCommand);
        const LogonExchange::Identity identity = LogonExchange::Identity::ofThisProcess(userName, password);
        const QString verification = LogonExchange::verification(key);
        reply = LogonExchange::Reply::parse(command(LogonExchange::logonCommand(identity, verification)));
        if (!reply.versionAccepted())
            throw LecternError(kVersionTooOld);
    } catch (const LecternError &) {
        // A failed exchange closes the connection, so no half-logged-on connection stays open, and
        // m_loggedOn stays false.
        m_connect.close();
        throw;
    }
    {
        QMutexLocker lock(&m_stateMutex);
        m_sessionAnswer = reply.sessionAnswer;
        m_serverVersion = reply.serverVersion;
    }
    ++m_logonCount;
    m_loggedOn = true;
    WriteLog(u"Logged on to the database at %1 as %2 (session %3, server %4)"_s.arg(
        address.describe(), userName, reply.sessionAnswer, reply.serverVersion));
}

void TOracleSession::LogOff()
{
    TokenHold hold(m_token);
    // SESSION_LOGOFF is tried only on a live connection. Its failure is logged, not thrown, so the
    // session is dropped either way.
    if (connected()) {
        try {
            sessionCommand(u"SESSION_LOGOFF"_s);
        } catch (const LecternError &error) {
            WriteLog(u"Database logoff failed: "_s + error.text());
        }
    }
    dropSession();
}

void TOracleSession::dropSession()
{
    m_loggedOn = false;
    m_connect.close();
}

bool TOracleSession::connected() const
{
    return m_loggedOn && m_connect.isConnected();
}

int TOracleSession::CheckConnection(bool reconnect)
{
    {
        // Answers kConnectionAlive when the keep-alive command gets a non-empty answer. Otherwise
        // the session is dropped; with reconnect, a new logon follows once this hold is released,
        // and LogOn's failure reaches the caller.
        TokenHold hold(m_token);
        if (connected()) {
            try {
                if (!command(u"[SESSION_KEEPTRACE][GUID=%1]"_s.arg(m_clientGuid)).isEmpty())
                    return kConnectionAlive;
                WriteLog(u"Database connection check got an empty answer"_s);
            } catch (const LecternError &error) {
                WriteLog(u"Database connection check failed: "_s + error.text());
            }
        }
        dropSession();
    }
    if (!reconnect)
        return kConnectionLost;
    LogOn();
    return kConnectionRestored;
}

void TOracleSession::Commit()
{
    sessionCommand(u"SESSION_COMMIT"_s);
}

void TOracleSession::Rollback()
{
    sessionCommand(u"SESSION_ROLLBACK"_s);
}

void TOracleSession::Savepoint(const QString &name)
{
    sessionCommand(u"SESSION_SAVEPOINT"_s, u"[POINTNAME=%1]"_s.arg(name));
}

void TOracleSession::RollbackToSavepoint(const QString &name)
{
    sessionCommand(u"SESSION_ROLLBACKTOSAVEPOINT"_s, u"[POINTNAME=%1]"_s.arg(name));
}

bool TOracleSession::InTransaction()
{
    // The server answers "1" inside a transaction; any other text means false.
    return sessionCommand(u"SESSION_IS_INTRANS"_s).trimmed() == u"1"_s;
}

bool TOracleSession::ClaimForBusiness(QObject *window, const QString &caption, bool ask)
{
    return m_claim.claim(window, caption, ask);
}

std::unique_ptr<OracleQuery> TOracleSession::NewQuery(bool connect)
{
    // With connect, a query on a dropped session logs on first. Otherwise the query is made
    // anyway, and its requests fail until a logon.
    if (connect && !connected())
        LogOn();
    return std::make_unique<OracleQuery>(*this);
}

WireResponse TOracleSession::execute(const QString &statementKey, const QList<WireBind> &binds, int prefetchRows)
{
    WireRequest request;
    request.kind = WireRequest::Kind::Execute;
    request.text = statementKey;
    request.binds = binds;
    request.prefetchRows = prefetchRows;
    return this->request(request, WireResponse::Kind::Result);
}

WireResponse TOracleSession::fetch(qint64 cursor, int rows)
{
    WireRequest request;
    request.kind = WireRequest::Kind::Fetch;
    request.handle = cursor;
    request.prefetchRows = rows;
    return this->request(request, WireResponse::Kind::Rows);
}

void TOracleSession::closeCursor(qint64 cursor)
{
    WireRequest request;
    request.kind = WireRequest::Kind::CloseCursor;
    request.handle = cursor;
    // No answer kind is expected, so any response is accepted.
    this->request(request, std::nullopt);
}

qint64 TOracleSession::createLob(WireType type)
{
    WireRequest request;
    request.kind = WireRequest::Kind::LobCreate;
    request.lobType = type;
    return this->request(request, WireResponse::Kind::Lob).handle;
}

void TOracleSession::appendLob(qint64 handle, const QByteArray &data)
{
    WireRequest request;
    request.kind = WireRequest::Kind::LobWrite;
    request.handle = handle;
    request.data = data;
    this->request(request, std::nullopt);
}

QByteArray TOracleSession::readLob(qint64 handle, qint64 offset, int count)
{
    WireRequest request;
    request.kind = WireRequest::Kind::LobRead;
    request.handle = handle;
    request.offset = offset;
    request.count = count;
    return this->request(request, WireResponse::Kind::Data).data;
}

void TOracleSession::freeLob(qint64 handle)
{
    WireRequest request;
    request.kind = WireRequest::Kind::LobFree;
    request.handle = handle;
    this->request(request, std::nullopt);
}

QString TOracleSession::command(const QString &text)
{
    // Goes straight to the connection, skipping the logged-on check and the session-ending
    // handling of request. Logon and the connection check use it.
    const WireResponse response = m_connect.request(commandRequest(text));
    if (response.kind != WireResponse::Kind::Text)
        throw LecternError(u"Unexpected answer from the middleware"_s);
    return response.text;
}

QString TOracleSession::sessionCommand(const QString &name, const QString &extra)
{
    // Each session command carries the logon's session answer as AUDSID, and the extra text
    // follows it. For example, Savepoint("a") sends
    // "[SESSION_SAVEPOINT][AUDSID=<answer>][POINTNAME=a]".
    return request(commandRequest(u"[%1][AUDSID=%2]"_s.arg(name, sessionAnswer()) + extra), WireResponse::Kind::Text)
        .text;
}

WireResponse TOracleSession::request(const WireRequest &request, std::optional<WireResponse::Kind> expected)
{
    TokenHold hold(m_token);
    // Once the session has been dropped, requests fail at once until LogOn succeeds.
    if (!m_loggedOn)
        throw LecternError(kSessionDisconnected);
    WireResponse response;
    try {
        response = m_connect.request(request);
    } catch (const LecternError &error) {
        if (!endsServerSession(error.text()))
            throw;
        // Whatever the session had open on the server is gone with it.
        WriteLog(u"The middleware ended the database session: "_s + error.text());
        dropSession();
        // ORA-03113 is reported as the general connection-lost error; the other session-ending
        // answers are rethrown unchanged.
        if (error.text().startsWith(kDatabaseConnectionLost))
            throw LecternError(::kConnectionLost);
        throw;
    }
    // A response of a different kind than expected fails even though it arrived.
    if (expected && response.kind != *expected)
        throw LecternError(u"Unexpected answer from the middleware"_s);
    return response;
}
