/*
 * Implements TestSession's requests and the free helpers used by the server tests. Each request
 * method fills one WireRequest and returns whatever call() answers. logOn carries out the client's
 * logon handshake: it asks for a key, builds the verification hash from the cipher keys, sends the
 * GBK name and password scrambled, and keeps the session id that sessionCommand later appends as
 * AUDSID. connectTo opens a plain or TLS socket to the local server, and describe and isResult
 * turn answers into text for expectations, with a missing answer described as "closed".
 */
#include "server/test_session.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/md5.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace Qt::Literals::StringLiterals;

std::optional<WireResponse> TestSession::command(const QString &text)
{
    return call({.kind = WireRequest::Kind::Command, .text = text});
}

std::optional<WireResponse> TestSession::execute(const QString &key, const QList<WireBind> &binds, int prefetchRows)
{
    return call({.kind = WireRequest::Kind::Execute, .text = key, .binds = binds, .prefetchRows = prefetchRows});
}

std::optional<WireResponse> TestSession::fetch(qint64 cursor, int rows)
{
    return call({.kind = WireRequest::Kind::Fetch, .prefetchRows = rows, .handle = cursor});
}

std::optional<WireResponse> TestSession::closeCursor(qint64 cursor)
{
    return call({.kind = WireRequest::Kind::CloseCursor, .handle = cursor});
}

std::optional<WireResponse> TestSession::lobCreate(WireType type)
{
    return call({.kind = WireRequest::Kind::LobCreate, .lobType = type});
}

std::optional<WireResponse> TestSession::lobWrite(qint64 handle, const QByteArray &data)
{
    return call({.kind = WireRequest::Kind::LobWrite, .handle = handle, .data = data});
}

std::optional<WireResponse> TestSession::lobRead(qint64 handle, qint64 offset, qint32 count)
{
    return call({.kind = WireRequest::Kind::LobRead, .handle = handle, .offset = offset, .count = count});
}

std::optional<WireResponse> TestSession::lobFree(qint64 handle)
{
    return call({.kind = WireRequest::Kind::LobFree, .handle = handle});
}

std::optional<WireResponse> TestSession::logOn(const QString &user, const QString &password, Verification verification)
{
    const CipherKeys &keys = cipherKeys();
    QString verify;
    // With Verification::WithoutKey, no key is asked for and no verification field is sent.
    if (verification != Verification::WithoutKey) {
        const std::optional<WireResponse> key = command(u"[SESSION_CLIETLOGIN_KEY]"_s);
        // If the key request fails or its answer is not text, that answer is returned as the
        // logon's result.
        if (!key || key->kind != WireResponse::Kind::Text)
            return key;
        // Verification::Wrong replaces only the client code, so the hash differs while the rest of
        // the handshake stays the same.
        const QByteArray code = verification == Verification::Right ? keys.clientCode : QByteArray("someone else");
        // The fixed text is the verify text, then ':' and the multiplier, addend and user-name key
        // joined by ','. With multiplier 7, addend 3 and key 5, for example, it is "<verify
        // text>:7,3,5". A change to any of these keys on either side changes the hash.
        const QByteArray fixedText = keys.clientVerifyText + ':' + QByteArray::number(keys.sessionPair.multiplier) +
                                     ',' + QByteArray::number(keys.sessionPair.addend) + ',' +
                                     QByteArray::number(keys.sessionUserNameKey);
        // The value sent is the hex md5 of the client code, the fixed text and the server's key,
        // read as Latin-1.
        verify = u"[CLIENTTYPEVERIFY="_s + QString::fromLatin1(Md5Hex(code + fixedText + key->text.toLatin1())) + u']';
    }
    // The name is scrambled with the user-name key. The password is scrambled with a key derived
    // from the GBK name, so the same password scrambles differently for each user.
    const QByteArray name = Gbk::encode(user);
    const QString text = u"[SESSION_LOGON][USERNAME=%1][PASSWORD=%2][MACHINENAME=教室-PC][WINDOWSUSER=teacher]"
                         "[APPNAME=/opt/lectern/lectern][DOAVER=5.44]%3"_s
                             .arg(QString::fromLatin1(Scramble(name, keys.sessionUserNameKey, keys.sessionPair)),
                                  QString::fromLatin1(Scramble(Gbk::encode(password), TextKey(name), keys.sessionPair)),
                                  verify);
    std::optional<WireResponse> answer = command(text);
    // Only a text answer updates the session id: the part before the first ';', so
    // "12345;VER:5.20" gives "12345". An error answer leaves the previous id in place.
    if (answer && answer->kind == WireResponse::Kind::Text)
        m_audsid = answer->text.section(u';', 0, 0);
    return answer;
}

std::optional<WireResponse> TestSession::sessionCommand(const QString &name, const QString &extraFields)
{
    // The kept AUDSID always comes right after the command name, followed by any extra fields.
    return command(name + u"[AUDSID="_s + m_audsid + u']' + extraFields);
}

std::unique_ptr<QTcpSocket> connectTo(quint16 port, const QSslCertificate *authority, QString *error)
{
    // With no authority given, a plain TCP connection is made to 127.0.0.1.
    if (!authority) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(u"127.0.0.1"_s, port);
        if (!socket->waitForConnected(TestSession::kTimeoutMs)) {
            *error = socket->errorString();
            return nullptr;
        }
        return socket;
    }
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = socket->sslConfiguration();
    // The authority replaces the list of trusted CAs, so the server's certificate must be signed
    // by it.
    configuration.setCaCertificates({*authority});
    socket->setSslConfiguration(configuration);
    // The certificate is checked against "localhost" even though the connection is made by IP
    // address.
    socket->setPeerVerifyName(u"localhost"_s);
    socket->connectToHostEncrypted(u"127.0.0.1"_s, port);
    // On failure, the text is written to *error and nullptr is returned, so error must be non-null
    // whenever the connection can fail.
    if (!socket->waitForEncrypted(TestSession::kTimeoutMs)) {
        *error = socket->errorString();
        return nullptr;
    }
    return socket;
}

bool waitUntilClosed(QTcpSocket *socket)
{
    // A socket that is null counts as closed.
    if (!socket)
        return true;
    const QDeadlineTimer deadline(TestSession::kTimeoutMs);
    // Incoming data is read and thrown away until the peer closes the connection or the shared
    // timeout runs out.
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket->waitForReadyRead(int(deadline.remainingTime()));
        socket->readAll();
    }
    return socket->state() != QAbstractSocket::ConnectedState;
}

WireBind scalar(const QString &name, const WireValue &value)
{
    // A scalar input bind takes its type from the value and carries that one value.
    return {name, value.type(), WireBind::Direction::In, false, {value}};
}

WireBind array(const QString &name, WireType type, const QList<WireValue> &values)
{
    // The type is given explicitly, since an array's values alone do not supply one, for example
    // when the list is empty.
    return {name, type, WireBind::Direction::In, true, values};
}

QString describe(const std::optional<WireResponse> &response)
{
    if (!response)
        return u"closed"_s;
    switch (response->kind) {
    case WireResponse::Kind::Text:
        return response->text;
    case WireResponse::Kind::Error:
        return u"error: "_s + response->text;
    // Only an answer of kind Ok reads as lowercase "ok"; the "OK" that session commands answer is
    // text.
    case WireResponse::Kind::Ok:
        return u"ok"_s;
    // Any other kind is shown as its number, for example "answer of kind 3".
    default:
        return u"answer of kind %1"_s.arg(int(response->kind));
    }
}

::testing::AssertionResult isResult(const std::optional<WireResponse> &response)
{
    if (response && response->kind == WireResponse::Kind::Result)
        return ::testing::AssertionSuccess();
    // The failure message carries the description of the answer, so an error's text is shown with
    // the failed expectation.
    return ::testing::AssertionFailure() << describe(response).toStdString();
}
