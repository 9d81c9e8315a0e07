#pragma once

#include "server/test_session.h"

#include <QHash>

// One HTTP answer as the tests read it.
struct HttpAnswer
{
    int status = 0; // 0: the connection closed without an answer
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A session over the HTTP(S) transport: each request a POST with one frame, the session
// token from the first answer sent back with every later request. Like the program's
// client, it connects again when the server has closed an idle connection.
class HttpTestClient final : public TestSession
{
public:
    static const QByteArray kPath;

    explicit HttpTestClient(quint16 port, const QSslCertificate *authority = nullptr);

    const QString &connectError() const { return m_error; }

    std::optional<WireResponse> call(const WireRequest &request) override;
    // Sends raw bytes and reads one answer.
    HttpAnswer send(const QByteArray &bytes);
    HttpAnswer post(const QByteArray &body, const QByteArray &extraHeaders = {});

    QByteArray token;
    bool waitForClose();

private:
    quint16 m_port = 0;
    const QSslCertificate *m_authority = nullptr;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    QString m_error;
};
