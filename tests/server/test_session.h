#pragma once

#include "support/test_helpers.h"
#include "wire/wire_message.h"

#include <QSslCertificate>

#include <gtest/gtest.h>
#include <QTcpSocket>

#include <memory>
#include <optional>

// What the tests need of a client session, on either transport: requests, the session
// commands, statements and the logon exchange, written from the protocol document.
class TestSession
{
public:
    static constexpr int kTimeoutMs = 30'000;
    static constexpr int kDefaultPrefetchRows = 100;

    enum class Verification { Right, Wrong, WithoutKey };

    virtual ~TestSession() = default;

    // Nothing when the connection closed before the answer.
    virtual std::optional<WireResponse> call(const WireRequest &request) = 0;

    std::optional<WireResponse> command(const QString &text);
    std::optional<WireResponse> execute(const QString &key, const QList<WireBind> &binds = {},
                                        int prefetchRows = kDefaultPrefetchRows);
    std::optional<WireResponse> fetch(qint64 cursor, int rows);
    std::optional<WireResponse> closeCursor(qint64 cursor);
    std::optional<WireResponse> lobCreate(WireType type);
    std::optional<WireResponse> lobWrite(qint64 handle, const QByteArray &data);
    std::optional<WireResponse> lobRead(qint64 handle, qint64 offset, qint32 count);
    std::optional<WireResponse> lobFree(qint64 handle);
    // The logon exchange; remembers the AUDSID of an accepted logon.
    std::optional<WireResponse> logOn(const QString &user, const QString &password,
                                      Verification verification = Verification::Right);
    // A session command that names this session: "[SESSION_COMMIT]" becomes
    // "[SESSION_COMMIT][AUDSID=n]" followed by the extra fields.
    std::optional<WireResponse> sessionCommand(const QString &name, const QString &extraFields = {});

    const QString &audsid() const { return m_audsid; }

private:
    QString m_audsid;
};

// A TCP or TLS connection as made by the tests; the error when it could not be made.
std::unique_ptr<QTcpSocket> connectTo(quint16 port, const QSslCertificate *authority, QString *error);

// True once the peer has closed the connection (or there was none).
bool waitUntilClosed(QTcpSocket *socket);

// Binds and answers as the tests write and compare them.
WireBind scalar(const QString &name, const WireValue &value);
WireBind array(const QString &name, WireType type, const QList<WireValue> &values);
// Whether the answer is a statement result, with what came instead when not.
::testing::AssertionResult isResult(const std::optional<WireResponse> &response);
// "text" for Text, "error: text" for Error, "ok", "closed" when no answer came.
QString describe(const std::optional<WireResponse> &response);
