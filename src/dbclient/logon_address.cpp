/*
 * Turns the logon database text into a LogonAddress by cutting parts off in a fixed order: the
 * "::" tail, then the proxy, then the transport prefix, then the path, and last the host, port and
 * range. A "[nameserver]" text is first resolved to a plain address by fetching a list through a
 * NameServerFetcher, decoding it from GBK and, when a section is named, taking the ADDR line that
 * follows it. portOrder and httpUrl then turn the parsed address into the ports to try and the URL
 * to post to.
 */
#include "dbclient/logon_address.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "dbclient/name_server_fetcher.h"

#include <QRandomGenerator>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNameServerTag = u"[nameserver]"_s;
const QString kSectionTag = u"[section="_s;
const QString kAddressKey = u"ADDR="_s;
const QString kProxyKeys[] = {u"?proxy="_s, u"&proxy="_s};

struct Prefix
{
    QString text;
    LogonAddress::Transport transport;
    bool tls;
};

// Checked in order, without regard to case; the first prefix that matches wins and is stripped.
// When none matches, the defaults stay: TCP without TLS.
const Prefix kPrefixes[] = {
    {u"isapi@"_s, LogonAddress::Transport::Http, false},
    {u"http://"_s, LogonAddress::Transport::Http, false},
    {u"https://"_s, LogonAddress::Transport::Https, false},
    {u"tls://"_s, LogonAddress::Transport::Tcp, true},
};

quint16 defaultPort(LogonAddress::Transport transport)
{
    switch (transport) {
    case LogonAddress::Transport::Http:
        return LogonAddress::kDefaultHttpPort;
    case LogonAddress::Transport::Https:
        return LogonAddress::kDefaultHttpsPort;
    case LogonAddress::Transport::Tcp:
        break;
    }
    return LogonAddress::kDefaultTcpPort;
}

// Accepts only 1 … 65535 after trimming. "0", "70000" or non-digits answer nothing, so the caller
// keeps its default.
std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// Splits at the last '@', so a password may itself hold '@'; the credentials split at their first
// ':'. Example: "bob:pa@ss@proxy:3128" gives user "bob", password "pa@ss", host "proxy" and port
// 3128. Without a ':' after the host, or with a bad port, the port stays 8000.
LogonProxy parseProxy(const QString &text)
{
    LogonProxy proxy;
    QString hostPart = text.trimmed();
    const qsizetype at = hostPart.lastIndexOf(u'@');
    if (at >= 0) {
        const QString credentials = hostPart.left(at);
        hostPart = hostPart.mid(at + 1);
        const qsizetype colon = credentials.indexOf(u':');
        // left(-1) answers the whole string, so credentials without a ':' become the user alone.
        proxy.user = credentials.left(colon);
        if (colon >= 0)
            proxy.password = credentials.mid(colon + 1);
    }
    const qsizetype colon = hostPart.lastIndexOf(u':');
    // With no ':', left(-1) keeps the whole text as the host.
    proxy.host = hostPart.left(colon);
    if (colon >= 0)
        proxy.port = portNumber(hostPart.mid(colon + 1)).value_or(LogonProxy::kDefaultPort);
    return proxy;
}

// The line after "[name]" that carries "ADDR=", or nothing.
std::optional<QString> addressInSection(const QString &list, const QString &sectionLine)
{
    const QStringList lines = list.split(u'\n');
    // Stops one line short of the end because the address must be on the very next line; a section
    // header on the last line never matches.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].trimmed().compare(sectionLine, Qt::CaseInsensitive) != 0)
            continue;
        const QString &next = lines[i + 1];
        // "ADDR=" may appear anywhere in that line and is matched without regard to case. If the
        // next line lacks it, the search goes on to a later line with the same section header.
        const qsizetype key = next.indexOf(kAddressKey, 0, Qt::CaseInsensitive);
        if (key >= 0)
            return next.mid(key + kAddressKey.size()).trimmed();
    }
    return std::nullopt;
}

} // namespace

LogonAddress LogonAddress::parse(const QString &text)
{
    // Everything from the first "::" on is dropped before anything else is read, so neither a
    // proxy nor a path can come after it.
    QString rest = text.trimmed();
    if (const qsizetype cut = rest.indexOf(u"::"_s); cut >= 0)
        rest.truncate(cut);

    LogonAddress address;
    // The proxy is cut off before the prefix and path are read, so its host and port never count
    // as the server's. "?proxy=" is tried before "&proxy=", and the first key found ends the text.
    for (const QString &key : kProxyKeys) {
        const qsizetype at = rest.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            address.proxy = parseProxy(rest.mid(at + key.size()));
            rest.truncate(at);
            break;
        }
    }

    for (const Prefix &prefix : kPrefixes) {
        if (rest.startsWith(prefix.text, Qt::CaseInsensitive)) {
            address.transport = prefix.transport;
            address.tls = prefix.tls;
            rest.remove(0, prefix.text.size());
            break;
        }
    }

    const qsizetype slash = rest.indexOf(u'/');
    const QString authority = slash >= 0 ? rest.left(slash) : rest;
    if (slash >= 0)
        address.httpPath = rest.mid(slash);

    const qsizetype colon = authority.indexOf(u':');
    const QString host = authority.left(colon).trimmed();
    address.host = host.isEmpty() ? kDefaultHost : host;
    address.port = defaultPort(address.transport);
    if (colon >= 0) {
        const QString portPart = authority.mid(colon + 1);
        const qsizetype plus = portPart.indexOf(u'+');
        address.port = portNumber(portPart.left(plus)).value_or(address.port);
        if (plus >= 0)
            address.portRange = qMax(0, portPart.mid(plus + 1).trimmed().toInt());
    }
    return address;
}

QString LogonAddress::resolveNameServer(const QString &text, NameServerFetcher &fetcher)
{
    // Text without the tag is answered untrimmed, exactly as given. After the tag, an optional
    // "[section=name]" is cut out and the rest is the URL; a section lacking its ']' stays part of
    // the URL.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(kNameServerTag, Qt::CaseInsensitive))
        return text;
    QString rest = trimmed.mid(kNameServerTag.size()).trimmed();
    std::optional<QString> section;
    if (rest.startsWith(kSectionTag, Qt::CaseInsensitive)) {
        const qsizetype close = rest.indexOf(u']');
        if (close >= 0) {
            section = rest.mid(kSectionTag.size(), close - kSectionTag.size()).trimmed();
            rest = rest.mid(close + 1).trimmed();
        }
    }
    // fetch may throw LecternError. Without a section, the whole trimmed list is the address.
    const QString list = Gbk::decode(fetcher.fetch(QUrl(rest)));
    if (!section)
        return list.trimmed();
    const QString sectionLine = u'[' + *section + u']';
    if (const std::optional<QString> found = addressInSection(list, sectionLine))
        return *found;
    throw LecternError(u"对不起，未服务列表“%1”中找到指定的服务器地址: %2"_s.arg(rest, sectionLine));
}

int LogonAddress::systemRandom(int maxInclusive)
{
    // bounded(n) answers 0 … n-1, hence the +1 to make maxInclusive reachable.
    return int(QRandomGenerator::global()->bounded(maxInclusive + 1));
}

QList<quint16> LogonAddress::portOrder(const RandomSource &random) const
{
    // Only TCP uses a range, and it is clipped so no port passes 65535. Example: port 8661, range
    // 2 and random 1 give 8662, 8661, 8663. The random answer is clamped into the range, and each
    // port appears exactly once.
    const int range = transport == Transport::Tcp ? qMin(portRange, 65535 - int(port)) : 0;
    const int first = range > 0 ? qBound(0, random(range), range) : 0;
    QList<quint16> ports{quint16(port + first)};
    for (int offset = 0; offset <= range; ++offset) {
        if (offset != first)
            ports.append(quint16(port + offset));
    }
    return ports;
}

QUrl LogonAddress::httpUrl(quint16 onPort) const
{
    // Starts from the path, then sets the scheme, host and port on it. Only Https gets the "https"
    // scheme.
    QUrl url(httpPath);
    url.setScheme(transport == Transport::Https ? u"https"_s : u"http"_s);
    url.setHost(host);
    url.setPort(onPort);
    return url;
}

QString LogonAddress::describe() const
{
    if (isHttp())
        return httpUrl(port).toString();
    return u"%1%2:%3"_s.arg(tls ? u"tls://"_s : QString(), host).arg(port);
}
