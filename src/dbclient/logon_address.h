#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class NameServerFetcher;

// The proxy part of a logon database address: [user[:password]@]host[:port].
struct LogonProxy
{
    static constexpr quint16 kDefaultPort = 8000;

    QString host;
    quint16 port = kDefaultPort;
    QString user;
    QString password;

    friend bool operator==(const LogonProxy &, const LogonProxy &) = default;
};

// Where the database session finds the middleware, parsed from the logon database text:
//
//   [prefix]host[:port[+range]][/path][(?|&)proxy=[user[:password]@]host[:port]][::anything]
//
// prefix "http://" or "isapi@" → HTTP, "https://" → HTTPS, "tls://" → TCP with TLS,
// none → TCP.
struct LogonAddress
{
    enum class Transport { Tcp, Http, Https };

    static constexpr quint16 kDefaultTcpPort = 8661;
    static constexpr quint16 kDefaultHttpPort = 80;
    static constexpr quint16 kDefaultHttpsPort = 443;
    static inline const QString kDefaultHost = QStringLiteral("127.0.0.1");
    static inline const QString kDefaultHttpPath = QStringLiteral("/scripts/jzisaproxy.dll");

    Transport transport = Transport::Tcp;
    bool tls = false;
    QString host = kDefaultHost;
    quint16 port = kDefaultTcpPort;
    int portRange = 0;
    QString httpPath = kDefaultHttpPath;
    std::optional<LogonProxy> proxy;

    static LogonAddress parse(const QString &text);

    // A "[nameserver][section=name]url" text becomes the address the name server lists;
    // any other text is answered unchanged. Throws LecternError when the list lacks the
    // section.
    static QString resolveNameServer(const QString &text, NameServerFetcher &fetcher);

    // Answers a number in 0 … maxInclusive.
    using RandomSource = std::function<int(int maxInclusive)>;
    static int systemRandom(int maxInclusive);

    // TCP: a random port of the range first, then the others from the base up. HTTP: the port.
    QList<quint16> portOrder(const RandomSource &random) const;

    bool isHttp() const { return transport != Transport::Tcp; }
    QUrl httpUrl(quint16 onPort) const;
    QString describe() const;

    friend bool operator==(const LogonAddress &, const LogonAddress &) = default;
};
