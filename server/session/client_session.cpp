/*
 * Runs one client session's protocol. answer takes a request payload: parse applies the tighter
 * limits that hold before logon, handle runs dispatch and turns the exceptions it throws into
 * error responses, and the response is encoded into a frame. Before logon only session commands
 * get through; a successful SESSION_LOGON opens the session's own connection and builds the
 * transaction, statement runner and own-transaction objects on it. close is guarded by m_ended,
 * tears everything down in dependency order, and also runs from the destructor. Each Answer
 * reports whether the session has ended, so the caller can drop the client.
 */
#include "server/session/client_session.h"

#include "core/lectern_error.h"
#include "server/database/oracle_error.h"
#include "server/database/pg_cancel_slot.h"
#include "server/database/pg_connection.h"
#include "server/server_log.h"
#include "server/session/logon_checker.h"
#include "server/session/logon_request.h"
#include "server/session/own_transaction.h"
#include "server/session/session_command.h"
#include "server/session/session_errors.h"
#include "server/session/session_limits.h"
#include "server/session/session_transaction.h"
#include "server/session/statement_runner.h"
#include "wire/statement_catalogue.h"

using namespace Qt::Literals::StringLiterals;

const QString ClientSession::kLogonStatement = u"middleware.logon"_s;

namespace {

// A request the session cannot read: it is answered, then the session ends.
struct MalformedRequest
{
    // Thrown inside dispatch and command and caught only in handle, which logs it and closes the
    // session.
    QString reason;
};

const QString kOk = u"OK"_s;

WireResponse text(const QString &value)
{
    WireResponse response;
    response.kind = WireResponse::Kind::Text;
    response.text = value;
    return response;
}

// A default WireResponse, used as the plain acknowledgement.
WireResponse ok()
{
    return WireResponse{};
}

} // namespace

ClientSession::ClientSession(SessionSettings settings, ServerLog &log, quint64 audsid,
                             std::shared_ptr<PgCancelSlot> cancelSlot)
    : m_settings(std::move(settings)), m_log(log), m_audsid(audsid), m_cancelSlot(std::move(cancelSlot))
{
}

ClientSession::~ClientSession()
{
    close(u"server stopped"_s);
}

// A parse failure leaves the refusal in response and skips handle.
ClientSession::Answer ClientSession::answer(const QByteArray &payload, WireFrame::Format format)
{
    WireResponse response;
    if (const std::optional<WireRequest> request = parse(payload, &response))
        response = handle(*request);
    QByteArray encoded = WireCodec::encode(response);
    // An answer too large for one frame is replaced by an error answer, so the client still gets a
    // frame.
    if (quint32(encoded.size()) > WireFrame::kMaxPayloadBytes)
        encoded = WireCodec::encode(failed(u"answer"_s, u"ORA-20999: the answer exceeds 64 MiB"_s));
    // Example: a 500-byte answer goes out as Binary even if the request came in another format.
    const WireFrame::Format answerFormat = encoded.size() < kPlainAnswerBytes ? WireFrame::Format::Binary : format;
    return {WireFrame::encode(encoded, answerFormat), m_ended, m_loggedOn};
}

std::optional<WireRequest> ClientSession::parse(const QByteArray &payload, WireResponse *refusal)
{
    // A first byte other than Command is refused without closing, while an oversized payload
    // closes the session.
    if (!m_loggedOn) {
        // Before the logon nothing but a short session command is read.
        if (payload.size() > kMaxRequestBytesBeforeLogon) {
            *refusal = WireResponse::error(SessionErrors::kMalformedPrefix + u"request too long before the logon"_s);
            m_log.write(m_audsid, refusal->text);
            close(u"malformed request"_s);
            return std::nullopt;
        }
        if (payload.isEmpty() || quint8(payload.front()) != quint8(WireRequest::Kind::Command)) {
            *refusal = WireResponse::error(SessionErrors::kSessionDisconnected);
            return std::nullopt;
        }
    }
    const WireCodec::Parsed<WireRequest> parsed = WireCodec::parseRequest(payload, kMaxRequestMemoryBytes);
    // Any payload the codec cannot read closes the session, whether or not it is logged on.
    if (!parsed.message) {
        *refusal = WireResponse::error(parsed.error);
        m_log.write(m_audsid, parsed.error);
        close(u"malformed request"_s);
    }
    return parsed.message;
}

WireResponse ClientSession::handle(const WireRequest &request)
{
    try {
        return dispatch(request);
    } catch (const MalformedRequest &malformed) {
        const QString error = SessionErrors::kMalformedPrefix + malformed.reason;
        m_log.write(m_audsid, error);
        close(u"malformed request"_s);
        return WireResponse::error(error);
    } catch (const LecternError &error) {
        const QString context = request.kind == WireRequest::Kind::Execute ? u"statement "_s + request.text
                                                                           : u"request"_s;
        // When the database connection itself is broken, the session cannot go on: the error is
        // logged, the session closes, and the client gets the connection-lost answer instead of
        // the database text. Other errors leave the session open.
        if (m_connection && m_connection->isBroken()) {
            failed(context, error.text());
            close(u"database connection lost"_s);
            return WireResponse::error(SessionErrors::kConnectionLost);
        }
        return failed(context, error.text());
    }
}

WireResponse ClientSession::dispatch(const WireRequest &request)
{
    // After close, every request gets the disconnected error, including commands.
    if (m_ended)
        throw LecternError(SessionErrors::kSessionDisconnected);
    // Commands are the only requests let through before logon; their own checks follow in command.
    if (request.kind == WireRequest::Kind::Command)
        return command(request.text);
    if (!m_loggedOn)
        throw LecternError(SessionErrors::kSessionDisconnected);

    switch (request.kind) {
    case WireRequest::Kind::Execute:
        return m_statements->execute(request);
    case WireRequest::Kind::Fetch:
        return m_statements->fetch(request);
    case WireRequest::Kind::CloseCursor:
        m_cursors.close(request.handle);
        return ok();
    case WireRequest::Kind::LobCreate: {
        WireResponse response;
        response.kind = WireResponse::Kind::Lob;
        response.handle = m_lobs.create();
        return response;
    }
    case WireRequest::Kind::LobWrite:
        m_lobs.append(request.handle, request.data);
        return ok();
    case WireRequest::Kind::LobRead: {
        WireResponse response;
        response.kind = WireResponse::Kind::Data;
        response.data = m_lobs.read(request.handle, request.offset, request.count);
        return response;
    }
    case WireRequest::Kind::LobFree:
        m_lobs.free(request.handle);
        return ok();
    case WireRequest::Kind::Command:
        break;
    }
    throw MalformedRequest{u"unknown request"_s};
}

WireResponse ClientSession::command(const QString &commandText)
{
    const SessionCommand::Parsed parsed = SessionCommand::parse(commandText);
    if (!parsed.command)
        throw MalformedRequest{parsed.error};
    const SessionCommand &command = *parsed.command;
    const QString &name = command.name();
    static const QStringList kTransactionCommands = {u"SESSION_COMMIT"_s,    u"SESSION_ROLLBACK"_s,
                                                     u"SESSION_SAVEPOINT"_s, u"SESSION_ROLLBACKTOSAVEPOINT"_s,
                                                     u"SESSION_IS_INTRANS"_s, u"SESSION_LOGOFF"_s};

    // The key request and the logon are handled before the logged-on check, since they are what
    // leads to logon.
    if (name == u"SESSION_CLIETLOGIN_KEY"_s)
        return text(QString::fromLatin1(m_verifier.issueKey()));
    if (name == u"SESSION_LOGON"_s)
        return logOn(command);
    // An unknown command name is malformed and ends the session, even before logon.
    if (name != u"SESSION_KEEPTRACE"_s && !kTransactionCommands.contains(name))
        throw MalformedRequest{u"unknown session command "_s + name};
    if (!m_loggedOn)
        throw LecternError(SessionErrors::kSessionDisconnected);
    if (name == u"SESSION_KEEPTRACE"_s)
        return text(kOk);
    // Transaction commands must carry this session's AUDSID as decimal text: session 42 needs
    // AUDSID=42.
    if (command.field(u"AUDSID"_s) != QString::number(m_audsid))
        throw LecternError(SessionErrors::kStateLost);
    return transactionCommand(command);
}

WireResponse ClientSession::transactionCommand(const SessionCommand &command)
{
    const QString &name = command.name();
    if (name == u"SESSION_COMMIT"_s) {
        m_transaction->commit();
    } else if (name == u"SESSION_ROLLBACK"_s) {
        m_transaction->rollback();
    } else if (name == u"SESSION_SAVEPOINT"_s) {
        m_transaction->savepoint(command.field(u"POINTNAME"_s));
    } else if (name == u"SESSION_ROLLBACKTOSAVEPOINT"_s) {
        m_transaction->rollbackTo(command.field(u"POINTNAME"_s));
    } else if (name == u"SESSION_IS_INTRANS"_s) {
        return text(m_transaction->hasChanges() ? u"1"_s : u"0"_s);
    } else {
        // Reached only for SESSION_LOGOFF, the last name left in the list. The session closes, yet
        // OK is still returned, and the Answer reports it as ended.
        close(u"log off"_s);
    }
    return text(kOk);
}

WireResponse ClientSession::logOn(const SessionCommand &command)
{
    if (m_loggedOn)
        throw LecternError(u"ORA-20999: the session is already logged on"_s);
    // The verification field is checked first, so its verdict exists before the name is read and
    // before any refusal.
    const ClientVerifier::Verdict verification = m_verifier.accept(command.field(u"CLIENTTYPEVERIFY"_s));
    const std::optional<LogonRequest> logon = LogonRequest::fromCommand(command);
    const QString who = u"logon of "_s + (logon ? logon->userName : u"(unreadable name)"_s) + u" from "_s
        + command.field(u"MACHINENAME"_s) + u" ("_s + m_peerAddress + u", "_s + command.field(u"WINDOWSUSER"_s)
        + u", "_s + command.field(u"APPNAME"_s) + u", client "_s + command.field(u"DOAVER"_s) + u"): "_s;
    // Returns WireResponse only so that each call can be written as a return; it always throws.
    // The third failed attempt closes the session, yet the error still goes back in that answer.
    auto refuse = [&](const QString &why, const QString &answer) -> WireResponse {
        m_log.write(m_audsid, who + why);
        if (++m_failedLogons >= kMaxFailedLogons)
            close(u"too many failed logons"_s);
        throw LecternError(answer);
    };
    // The per-address limit closes the session at once, without counting a failed logon.
    if (!m_settings.limits->admitLogon(m_peerAddress)) {
        m_log.write(m_audsid, who + u"refused, too many logons from the address this minute"_s);
        close(u"too many logons from the address"_s);
        throw LecternError(SessionErrors::kTooManyLogons);
    }
    if (verification == ClientVerifier::Verdict::NoKey)
        return refuse(u"refused, no client verification key asked for"_s, SessionErrors::kWrongClient);
    if (verification == ClientVerifier::Verdict::Mismatch)
        return refuse(u"refused, client verification failed"_s, SessionErrors::kOtherCipherKeys);
    if (!logon)
        return refuse(u"refused, name or password not scrambled"_s, SessionErrors::kWrongCredentials);

    const LogonChecker::Outcome outcome = m_settings.logons->check(*logon);
    if (outcome.verdict == LogonChecker::Verdict::Refused)
        return refuse(u"refused, "_s + outcome.reason, SessionErrors::kWrongCredentials);
    // A database outage is logged and reported but does not count as a failed logon.
    if (outcome.verdict == LogonChecker::Verdict::Unavailable) {
        m_log.write(m_audsid, who + outcome.reason);
        throw LecternError(SessionErrors::kDatabaseUnavailable);
    }
    const SessionIdentity &identity = outcome.identity;
    // A session slot is taken before the connection opens. On failure it is released at once and
    // m_account is emptied, so close does not release it again.
    if (!m_settings.limits->acquire(identity.staffId)) {
        m_log.write(m_audsid, who + u"refused, the server or the account has as many sessions as allowed"_s);
        throw LecternError(SessionErrors::kTooManySessions);
    }
    m_account = identity.staffId;
    QString error;
    if (!connect(identity, &error)) {
        m_settings.limits->release(std::exchange(m_account, {}));
        m_log.write(m_audsid, who + u"database unavailable: "_s + error);
        throw LecternError(SessionErrors::kDatabaseUnavailable);
    }
    m_userName = logon->userName;
    m_loggedOn = true;
    m_log.write(m_audsid, who + u"accepted, user id "_s + identity.staffId);
    // Example: session 42 with version 5.20 answers "42;VER:5.20".
    return text(QString::number(m_audsid) + u";VER:"_s + m_settings.version);
}

bool ClientSession::connect(const SessionIdentity &identity, QString *error)
{
    std::unique_ptr<PgConnection> connection = PgConnection::open(m_settings.connection, error);
    if (!connection)
        return false;
    // The new connection is first bound to the account and the session role; if this fails, it is
    // dropped and no member is changed.
    const PgResult bound = connection->run(identity.bindCommand(m_settings.sessionRole, false));
    if (!PgConnection::succeeded(bound.get())) {
        *error = u"cannot bind the connection to the account: "_s + OracleError::fromResult(bound.get());
        return false;
    }
    m_connection = std::move(connection);
    // The cancel slot gets the new connection's canceller only after the bind has succeeded.
    m_cancelSlot->set(m_connection->canceller());
    m_transaction = std::make_unique<SessionTransaction>(*m_connection);
    m_ownTransactions =
        std::make_unique<OwnTransaction>(m_settings.ownTransactions, m_settings.sessionRole, identity);
    // The runner holds references to the transaction, the own transactions, the LOB store and the
    // cursor table, so close destroys it first.
    m_statements = std::make_unique<StatementRunner>(*m_settings.catalogue, *m_transaction, *m_ownTransactions,
                                                     m_lobs, m_cursors, m_settings.allocationFailureStatement);
    return true;
}

WireResponse ClientSession::failed(const QString &context, const QString &error)
{
    m_log.write(m_audsid, context + u": "_s + error);
    return WireResponse::error(error);
}

// Does nothing before logon or after close, when there is no live transaction.
void ClientSession::tidy()
{
    if (m_transaction && !m_ended)
        m_transaction->endIfUnchanged();
}

void ClientSession::close(const QString &reason)
{
    if (m_ended)
        return;
    // Set first, so a nested call, for example from the destructor or from logOn's refusal,
    // returns at once.
    m_ended = true;
    m_loggedOn = false;
    m_statements.reset();
    if (m_transaction) {
        // A failed rollback is ignored, because closing the connection below ends the transaction
        // anyway.
        try {
            m_transaction->rollback();
        } catch (const LecternError &) {
            // Disconnecting rolls back as well.
        }
        m_transaction.reset();
    }
    m_ownTransactions.reset();
    // Cleared before the connection is destroyed, so the slot never holds the canceller of a
    // connection that is gone.
    m_cancelSlot->clear();
    m_connection.reset();
    if (!m_account.isEmpty())
        m_settings.limits->release(std::exchange(m_account, {}));
    // Cursors and LOBs are dropped last, after the runner that used them.
    m_cursors.clear();
    m_lobs.clear();
    m_log.write(m_audsid, u"session ended: "_s + reason + (m_userName.isEmpty() ? QString() : u", user "_s + m_userName));
}
