#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// One HTTP/1.x request as the middleware's HTTP transport accepts it: POST to its path with
// a Content-Length body. Anything else is refused with the status to answer and the
// connection is closed; there is no chunked body and no header folding.
struct HttpRequest
{
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;

    struct Limits
    {
        QByteArray path;         // the only target accepted (a query string is ignored)
        qint64 maxBodyBytes = 0;
        // When set, the body limit for a request given its head (line and headers) in
        // place of maxBodyBytes.
        std::function<qint64(const HttpRequest &head)> maxBodyBytesFor;
    };

    QByteArray method;
    QByteArray target;
    int minorVersion = 1;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    // The first value of a header; empty when absent.
    QByteArray header(const QByteArray &lowerCaseName) const;
    bool keepAlive() const;
    bool expectsContinue() const;

    struct Taken;
    // Takes one whole request from the front of buffer when it holds one.
    static Taken take(QByteArray &buffer, const Limits &limits);
};

struct HttpRequest::Taken
{
    std::optional<HttpRequest> request;
    bool needMore = false;
    // The header is complete and asks for "100 Continue" before the body is sent.
    bool awaitsContinue = false;
    int errorStatus = 0; // 400, 404, 405 or 413
    QString error;
};
