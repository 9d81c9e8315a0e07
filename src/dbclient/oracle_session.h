#pragma once

#include "core/lectern_error.h"
#include "dbclient/business_claim.h"
#include "dbclient/doa_remote_connect.h"
#include "dbclient/name_server_fetcher.h"
#include "dbclient/session_token.h"
#include "wire/wire_message.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class OracleQuery;

// Thrown by a before-logon hook when the teacher cancelled the logon: an error without a
// text, which is neither logged nor shown.
class LogonCancelled : public LecternError
{
public:
    LogonCancelled() : LecternError(QString()) { }
};

// The program's one database session with the middleware. The user-interface thread and
// worker threads share it: each request waits for the exclusive-use token (taken per
// request unless the thread already holds it) and then for its answer. Queries and large
// objects made on it must not outlive it.
class TOracleSession
{
public:
    enum ConnectionCheck : int { kConnectionAlive = 0, kConnectionLost = 1, kConnectionRestored = 2 };
    // The error of a request while not logged on.
    static inline const QString kSessionDisconnected = QStringLiteral("Session disconnected");
    using Hook = std::function<void(TOracleSession &)>;

    explicit TOracleSession(Dialogs &dialogs);
    ~TOracleSession();
    TOracleSession(const TOracleSession &) = delete;
    TOracleSession &operator=(const TOracleSession &) = delete;

    QString logonUsername() const;
    void setLogonUsername(const QString &userName);
    void setLogonPassword(const QString &password);
    // The address text; LogOn replaces a name server entry by the address it names.
    QString logonDatabase() const;
    void setLogonDatabase(const QString &address);
    void setBeforeLogon(Hook hook);
    void setAfterLogon(Hook hook);
    void setNameServerFetcher(std::unique_ptr<NameServerFetcher> fetcher);
    // Transport settings: stream format, TLS, time-outs, keep-alive timing, port choice.
    TDoaRemoteConnect &connection() { return m_connect; }

    void LogOn();
    void LogOff();
    // True while logged on over a live connection.
    bool connected() const;
    // Counts the successful logons: work begun on one logon is gone once this has moved on,
    // since every logon starts a new server session with a transaction of its own.
    quint64 logonCount() const { return m_logonCount; }
    // Asks the middleware whether the session lives. A lost session is dropped; with
    // reconnect it is logged on again, and a failing logon raises its error.
    int CheckConnection(bool reconnect);

    QString sessionAnswer() const; // the AUDSID
    QString serverVersion() const;
    QString clientGuid() const { return m_clientGuid; }

    void Commit();
    void Rollback();
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    bool InTransaction();

    bool AcquireToken(int timeoutMs) { return m_token.acquire(timeoutMs); }
    void ReleaseToken() { m_token.release(); }
    // Throws when called from another thread than the user-interface thread.
    void AcquireTokenOnMainThread() { m_token.acquireOnMainThread(); }

    bool ClaimForBusiness(QObject *window, const QString &caption, bool ask);
    void ReleaseBusiness(QObject *window) { m_claim.release(window); }
    BusinessClaim &businessClaim() { return m_claim; }

    // A statement on this session; with connect, logs on first when not connected.
    std::unique_ptr<OracleQuery> NewQuery(bool connect);

    // The requests behind queries and large objects.
    WireResponse execute(const QString &statementKey, const QList<WireBind> &binds, int prefetchRows);
    WireResponse fetch(qint64 cursor, int rows);
    void closeCursor(qint64 cursor);
    qint64 createLob(WireType type);
    void appendLob(qint64 handle, const QByteArray &data);
    QByteArray readLob(qint64 handle, qint64 offset, int count);
    void freeLob(qint64 handle);

private:
    class TokenHold;

    void logOnHoldingToken();
    void dropSession();
    QString command(const QString &text);
    QString sessionCommand(const QString &name, const QString &extra = {});
    // Any kind of answer when nothing is expected.
    WireResponse request(const WireRequest &request, std::optional<WireResponse::Kind> expected);

    TDoaRemoteConnect m_connect;
    SessionToken m_token;
    BusinessClaim m_claim;
    std::unique_ptr<NameServerFetcher> m_fetcher;
    const QString m_clientGuid;

    mutable QMutex m_stateMutex; // guards the texts below
    QString m_userName;
    QString m_password;
    QString m_database;
    QString m_sessionAnswer;
    QString m_serverVersion;
    Hook m_beforeLogon;
    Hook m_afterLogon;
    std::atomic<bool> m_loggedOn = false;
    std::atomic<quint64> m_logonCount = 0;
};
