#pragma once

#include "server/session/client_verifier.h"
#include "server/session/cursor_table.h"
#include "server/session/lob_store.h"
#include "server/session/session_identity.h"
#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <memory>
#include <optional>

class LogonChecker;
class OwnTransaction;
class PgCancelSlot;
class PgConnection;
class SessionLimits;
class SharedConnection;
class ServerLog;
class SessionCommand;
class SessionTransaction;
class StatementCatalogue;
class StatementRunner;

struct SessionSettings
{
    QString connection; // libpq conninfo
    QString version;    // the server version the logon answer names
    const StatementCatalogue *catalogue = nullptr;
    // The database role a logged-on session's connection switches to: bound by the
    // row-level policies, with the account's identity set.
    QString sessionRole;
    std::shared_ptr<LogonChecker> logons;
    std::shared_ptr<SessionLimits> limits;
    // Where statements that must not touch the session's transaction run, each in one of its own.
    std::shared_ptr<SharedConnection> ownTransactions;
    // Test-only: running this statement fails as if memory ran out (empty: never).
    QString allocationFailureStatement;
};

// One client session: the logon exchange, the session commands, the statements and the
// large objects, over a database connection of its own that the logon opens. Used by one
// thread at a time; its calls block while the database works.
class ClientSession
{
public:
    static constexpr int kMaxFailedLogons = 3;
    // Before the logon a request is at most this long, and only a session command is read.
    static constexpr qsizetype kMaxRequestBytesBeforeLogon = 4 * 1024;
    // What the values of one request may take in memory once decoded.
    static constexpr qsizetype kMaxRequestMemoryBytes = 32 * 1024 * 1024;
    // Answers smaller than this go plain whatever the request's format: setting up zlib
    // costs more than it saves on them, and the frame header tells the client either way.
    static constexpr qsizetype kPlainAnswerBytes = 1024;
    // The catalogue statement that checks a logon; clients cannot run it.
    static const QString kLogonStatement;

    struct Answer
    {
        QByteArray frame;
        bool ended = false;
        bool loggedOn = false;
    };

    ClientSession(SessionSettings settings, ServerLog &log, quint64 audsid, std::shared_ptr<PgCancelSlot> cancelSlot);
    ~ClientSession();

    // Answers one request frame's payload with a frame in the request's format.
    Answer answer(const QByteArray &payload, WireFrame::Format format);
    // Ends a transaction that changed nothing; called once the session has been quiet for
    // a moment.
    void tidy();
    // Rolls back, disconnects and frees everything; the session answers nothing more.
    void close(const QString &reason);

    quint64 audsid() const { return m_audsid; }
    bool isLoggedOn() const { return m_loggedOn; }
    // The client's address, which logon attempts are counted against.
    void setPeerAddress(const QString &address) { m_peerAddress = address; }

private:
    WireResponse handle(const WireRequest &request);
    WireResponse dispatch(const WireRequest &request);
    WireResponse command(const QString &text);
    WireResponse logOn(const SessionCommand &command);
    WireResponse transactionCommand(const SessionCommand &command);
    WireResponse failed(const QString &context, const QString &error);
    // Opens the session's own connection, bound to the account; false when it cannot be.
    bool connect(const SessionIdentity &identity, QString *error);
    std::optional<WireRequest> parse(const QByteArray &payload, WireResponse *refusal);

    SessionSettings m_settings;
    ServerLog &m_log;
    quint64 m_audsid = 0;
    std::shared_ptr<PgCancelSlot> m_cancelSlot;
    std::unique_ptr<PgConnection> m_connection;
    std::unique_ptr<SessionTransaction> m_transaction;
    std::unique_ptr<OwnTransaction> m_ownTransactions;
    std::unique_ptr<StatementRunner> m_statements;
    LobStore m_lobs;
    CursorTable m_cursors;
    ClientVerifier m_verifier;
    QString m_userName;
    QString m_peerAddress;
    QString m_account; // the staff id holding a slot of the session limits
    int m_failedLogons = 0;
    bool m_loggedOn = false;
    bool m_ended = false;
};
