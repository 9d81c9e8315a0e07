#pragma once

#include "server/test_session.h"
#include "wire/wire_frame.h"

// A session over the TCP transport, in the clear or over TLS: frames back to back.
class FrameTestClient final : public TestSession
{
public:
    // With an authority: TLS, checking the server's certificate against it.
    explicit FrameTestClient(quint16 port, const QSslCertificate *authority = nullptr,
                             WireFrame::Format format = WireFrame::Format::Zipped);

    const QString &connectError() const { return m_error; }

    std::optional<WireResponse> call(const WireRequest &request) override;
    // Sends any bytes and waits for one answer frame.
    std::optional<WireResponse> sendBytes(const QByteArray &bytes);
    // Writes without waiting; the answer is read by readAnswer.
    void post(const WireRequest &request);
    std::optional<WireResponse> readAnswer();
    WireFrame::Format lastAnswerFormat() const { return m_lastAnswerFormat; }
    // Whether a whole answer has arrived, without waiting for one.
    bool hasAnswer();

    // True once the server has closed the connection.
    bool waitForClose();
    // Drops the connection without a word, as a pulled cable or a killed client would.
    void cut();

private:
    std::unique_ptr<QTcpSocket> m_socket;
    WireFrame::Format m_format;
    QByteArray m_buffer;
    WireFrame::Format m_lastAnswerFormat = WireFrame::Format::Zipped;
    QString m_error;
};
