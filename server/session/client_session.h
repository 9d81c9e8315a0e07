#pragma once

#include "server/session/client_verifier.h"
#include "server/session/cursor_table.h"
#include "server/session/lob_store.h"
#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <memory>

class PgCancelSlot;
class PgConnection;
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
};

// One client session: the logon exchange, the session commands, the statements and the
// large objects, over a database connection of its own that the logon opens. Used by one
// thread at a time; its calls block while the database works.
class ClientSession
{
public:
    static constexpr int kMaxFailedLogons = 3;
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

private:
    WireResponse handle(const WireRequest &request);
    WireResponse dispatch(const WireRequest &request);
    WireResponse command(const QString &text);
    WireResponse logOn(const SessionCommand &command);
    WireResponse transactionCommand(const SessionCommand &command);
    WireResponse failed(const QString &context, const QString &error);

    SessionSettings m_settings;
    ServerLog &m_log;
    quint64 m_audsid = 0;
    std::shared_ptr<PgCancelSlot> m_cancelSlot;
    std::unique_ptr<PgConnection> m_connection;
    std::unique_ptr<SessionTransaction> m_transaction;
    std::unique_ptr<StatementRunner> m_statements;
    LobStore m_lobs;
    CursorTable m_cursors;
    ClientVerifier m_verifier;
    QString m_userName;
    int m_failedLogons = 0;
    bool m_loggedOn = false;
    bool m_ended = false;
};
