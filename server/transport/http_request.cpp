/*
 * Parses one HTTP/1.x request from the front of a byte buffer that a connection keeps appending
 * to, and accepts only a POST with a Content-Length body to the configured path. take first scans
 * the head for bare LF. It then waits until both the blank line and the whole body are buffered.
 * After that it splits the request line and headers, applies the method, path, Host,
 * Transfer-Encoding and length rules, and removes the consumed bytes. A refusal comes back as a
 * Taken holding a status and a reason, with no request. needMore asks the caller to read more and
 * call again with the same buffer.
 */
#include "server/transport/http_request.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kPayloadTooLarge = 413;

HttpRequest::Taken refused(int status, const QString &error)
{
    HttpRequest::Taken taken;
    taken.errorStatus = status;
    taken.error = error;
    return taken;
}

// The token characters of HTTP: ASCII letters, digits and the listed punctuation.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Compares a comma-separated header value item by item, case-insensitively and ignoring spaces
// around items, so "Keep-Alive, Upgrade" holds "keep-alive".
bool hasToken(const QByteArray &list, QByteArrayView token)
{
    for (const QByteArray &item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Returns nullopt when no Content-Length is present. It returns -1 when any value is empty, not
// all digits, over 15 digits long, or different from an earlier one. Repeated equal values such as
// "5" and "5" give 5, and the 15-digit cap keeps toLongLong well inside qint64.
std::optional<qint64> contentLength(const HttpRequest &request)
{
    std::optional<qint64> length;
    for (const auto &[name, value] : request.headers) {
        if (name != "content-length")
            continue;
        bool ok = !value.isEmpty();
        for (char c : value)
            ok = ok && c >= '0' && c <= '9';
        const qint64 parsed = ok && value.size() <= 15 ? value.toLongLong() : -1;
        if (parsed < 0 || (length && *length != parsed))
            return -1;
        length = parsed;
    }
    return length;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &lowerCaseName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

bool HttpRequest::keepAlive() const
{
    // HTTP/1.0 closes unless keep-alive is listed; HTTP/1.1 keeps the connection unless close is
    // listed.
    const QByteArray connection = header("connection");
    if (minorVersion == 0)
        return hasToken(connection, "keep-alive");
    return !hasToken(connection, "close");
}

bool HttpRequest::expectsContinue() const
{
    return header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

HttpRequest::Taken HttpRequest::take(QByteArray &buffer, const Limits &limits)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The bare-LF scan covers only the head: up to the blank line or, before it arrives, what is
    // buffered, and never past kMaxHeaderBytes.
    const qsizetype headerScan = std::min(headerEnd < 0 ? buffer.size() : headerEnd, kMaxHeaderBytes);
    for (qsizetype i = buffer.indexOf('\n'); i >= 0 && i < headerScan; i = buffer.indexOf('\n', i + 1)) {
        // i == 0 guards the read of buffer[i - 1]; a LF at the very start has no CR before it.
        if (i == 0 || buffer[i - 1] != '\r')
            return refused(kBadRequest, u"header lines end with CR LF"_s);
    }
    // The head including its CR LF CR LF must fit in kMaxHeaderBytes. An incomplete head is waited
    // for only while the buffer is still within that limit. Example: with a limit of 16384, a
    // blank line found at index 16381 needs 16385 bytes and is refused.
    if (headerEnd < 0 || headerEnd + 4 > kMaxHeaderBytes) {
        if (buffer.size() > kMaxHeaderBytes || headerEnd >= 0)
            return refused(kBadRequest, u"request header over 16 KiB"_s);
        Taken taken;
        taken.needMore = true;
        return taken;
    }

    HttpRequest request;
    // left(headerEnd + 1) keeps the CR of the last header line, so splitting on LF gives every
    // line with its trailing CR and leaves out the blank line.
    const QList<QByteArray> lines = buffer.left(headerEnd + 1).split('\n');
    for (const QByteArray &line : lines) {
        // Each line must hold exactly one CR, as its last byte, which rejects a stray CR inside a
        // line.
        if (line.indexOf('\r') != line.size() - 1)
            return refused(kBadRequest, u"header lines end with CR LF"_s);
    }
    const QList<QByteArray> requestLine = lines.front().chopped(1).split(' ');
    // A double space yields an empty part and four items, so it is refused here.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || requestLine[1].isEmpty())
        return refused(kBadRequest, u"bad request line"_s);
    request.method = requestLine[0];
    request.target = requestLine[1];
    if (requestLine[2] == "HTTP/1.1")
        request.minorVersion = 1;
    else if (requestLine[2] == "HTTP/1.0")
        request.minorVersion = 0;
    else
        return refused(kBadRequest, u"unsupported HTTP version"_s);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(1);
        const qsizetype colon = line.indexOf(':');
        // colon <= 0 rejects a line with no colon or with an empty name. The token check refuses a
        // name with spaces, which also covers a folded line starting with a space.
        if (colon <= 0 || !isToken(line.left(colon)))
            return refused(kBadRequest, u"bad header line"_s);
        // Names are lower-cased for header(); order and duplicates are kept.
        request.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }

    if (request.method != "POST")
        return refused(kMethodNotAllowed, u"only POST is served"_s);
    const qsizetype query = request.target.indexOf('?');
    // The query is cut before comparing, so "/rpc?x=1" matches a path of "/rpc".
    if (request.target.left(query < 0 ? request.target.size() : query) != limits.path)
        return refused(kNotFound, u"no such path"_s);
    if (request.minorVersion == 1 && request.header("host").isEmpty())
        return refused(kBadRequest, u"Host header missing"_s);
    if (!request.header("transfer-encoding").isEmpty())
        return refused(kBadRequest, u"only Content-Length bodies are accepted"_s);
    const std::optional<qint64> length = contentLength(request);
    if (!length || *length < 0)
        return refused(kBadRequest, u"Content-Length missing or invalid"_s);
    // The per-request limit sees the parsed head while body is still empty.
    if (*length > (limits.maxBodyBytesFor ? limits.maxBodyBytesFor(request) : limits.maxBodyBytes))
        return refused(kPayloadTooLarge, u"body over the frame limit"_s);

    const qsizetype bodyStart = headerEnd + 4;
    // The body is incomplete, so nothing is removed and the next call parses the head again.
    // awaitsContinue tells the caller to send 100 Continue.
    if (buffer.size() - bodyStart < *length) {
        Taken taken;
        taken.needMore = true;
        taken.awaitsContinue = request.expectsContinue();
        return taken;
    }
    request.body = buffer.mid(bodyStart, *length);
    // Bytes after this request, such as a pipelined next one, stay in the buffer for the next
    // take.
    buffer.remove(0, bodyStart + *length);
    Taken taken;
    taken.request = std::move(request);
    return taken;
}
