/*
 * Loads the server settings from an ini file through Reader, which trims every value, lets an
 * empty value fall back to its default, and throws LecternError when a number falls outside its
 * range or a flag is misspelt. load checks the sections in order: listen address and ports, then
 * the TLS files, then database, server limits, catalogue and testing. Any LecternError along the
 * way ends loading, and the result carries no config and the message prefixed with the file name.
 * A missing file is reported the same way without that prefix.
 */
#include "server/server_config.h"

#include "core/lectern_error.h"
#include "core/text_ini_file.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound for every session and logon count read from [server].
constexpr int kMaxSessionsLimit = 100'000;
// Upper bound for every timeout in seconds: seven days, 604800.
constexpr int kMaxTimeoutSeconds = 7 * 24 * 3600;

class Reader
{
public:
    explicit Reader(const QString &fileName) : m_ini(fileName) {}

    QString text(const QString &section, const QString &key, const QString &defaultValue)
    {
        return m_ini.ReadString(section, key, defaultValue).trimmed();
    }

    // A blank or missing value returns defaultValue without checking it against the range.
    // Anything else must parse as an int within [minimum, maximum]: with minimum 1, "0" and "abc"
    // both throw.
    int number(const QString &section, const QString &key, int defaultValue, int minimum, int maximum)
    {
        const QString value = text(section, key, {});
        if (value.isEmpty())
            return defaultValue;
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < minimum || number > maximum)
            throw LecternError(u"[%1] %2 must be a whole number from %3 to %4, not \"%5\""_s.arg(section, key)
                                   .arg(minimum)
                                   .arg(maximum)
                                   .arg(value));
        return number;
    }

    // Case is ignored, so "TRUE" is true. Blank means false, and any word other than true, false,
    // 1 or 0 (for example "yes") throws.
    bool flag(const QString &section, const QString &key)
    {
        const QString value = text(section, key, {}).toLower();
        if (value.isEmpty() || value == u"false"_s || value == u"0"_s)
            return false;
        if (value == u"true"_s || value == u"1"_s)
            return true;
        throw LecternError(u"[%1] %2 must be true or false, not \"%3\""_s.arg(section, key, value));
    }

    // A blank or missing key leaves the port unset (nullopt); otherwise the value must lie in
    // 0..65535, and 0 is kept as a real value.
    std::optional<quint16> port(const QString &key)
    {
        if (text(u"listen"_s, key, {}).isEmpty())
            return std::nullopt;
        return quint16(number(u"listen"_s, key, 0, 0, 65535));
    }

private:
    TextIniFile m_ini;
};

// Throws when a file needed by a TLS port is either not named or not readable.
void requireFile(const QString &what, const QString &fileName)
{
    if (fileName.isEmpty())
        throw LecternError(what + u" is needed for the TLS ports"_s);
    if (!QFileInfo(fileName).isReadable())
        throw LecternError(what + u" cannot be read: "_s + fileName);
}

} // namespace

ServerConfig::Loaded ServerConfig::load(const QString &fileName)
{
    // A directory or a missing path counts as no config file.
    if (!QFileInfo(fileName).isFile())
        return {std::nullopt, u"no config file "_s + fileName};
    try {
        Reader ini(fileName);
        ServerConfig config;
        const QString address = ini.text(u"listen"_s, u"address"_s, u"127.0.0.1"_s);
        // setAddress takes only a numeric IPv4 or IPv6 address, so a host name throws.
        if (!config.address.setAddress(address))
            throw LecternError(u"[listen] address is not an IP address: "_s + address);
        // Only the main port falls back to a default; the three optional ports stay unset when
        // blank.
        config.port = ini.port(u"port"_s).value_or(kDefaultPort);
        config.httpPort = ini.port(u"http_port"_s);
        config.tlsPort = ini.port(u"tls_port"_s);
        config.httpsPort = ini.port(u"https_port"_s);
        config.httpPath = ini.text(u"listen"_s, u"http_path"_s, config.httpPath);
        // The built-in default path passes this check. A configured value such as "scripts/x" or
        // "/a b" throws.
        if (!config.httpPath.startsWith(u'/') || config.httpPath.contains(u' '))
            throw LecternError(u"[listen] http_path must be a path starting with /"_s);
        config.certificateFile = ini.text(u"listen"_s, u"certificate"_s, {});
        config.privateKeyFile = ini.text(u"listen"_s, u"private_key"_s, {});
        // The certificate and key are checked only when tls_port or https_port is set; otherwise
        // they may be blank or missing.
        if (config.usesTls()) {
            requireFile(u"[listen] certificate"_s, config.certificateFile);
            requireFile(u"[listen] private_key"_s, config.privateKeyFile);
        }
        config.requestTimeoutSeconds =
            ini.number(u"listen"_s, u"request_timeout"_s, config.requestTimeoutSeconds, 1, kMaxTimeoutSeconds);
        config.requireTls = ini.flag(u"listen"_s, u"require_tls"_s);
        // Setting require_tls with no TLS listener throws, because the settings would leave no
        // port open.
        if (config.requireTls && !config.usesTls())
            throw LecternError(u"[listen] require_tls needs tls_port or https_port"_s);

        config.connection = ini.text(u"database"_s, u"connection"_s, {});
        if (config.connection.isEmpty())
            throw LecternError(u"[database] connection is missing"_s);

        config.version = ini.text(u"server"_s, u"version"_s, config.version);
        // A configured version that is empty or contains ']' throws.
        if (config.version.isEmpty() || config.version.contains(u']'))
            throw LecternError(u"[server] version is not a version: "_s + config.version);
        config.sessionRole = ini.text(u"database"_s, u"session_role"_s, config.sessionRole);
        if (config.sessionRole.isEmpty())
            throw LecternError(u"[database] session_role must name a role"_s);
        // Each of these limits is checked against 1..kMaxSessionsLimit, so 0 is refused rather
        // than read as unlimited.
        config.maxSessions = ini.number(u"server"_s, u"max_sessions"_s, config.maxSessions, 1, kMaxSessionsLimit);
        config.maxPendingLogons =
            ini.number(u"server"_s, u"max_pending_logons"_s, config.maxPendingLogons, 1, kMaxSessionsLimit);
        config.sessionsPerAccount =
            ini.number(u"server"_s, u"sessions_per_account"_s, config.sessionsPerAccount, 1, kMaxSessionsLimit);
        config.logonsPerMinute =
            ini.number(u"server"_s, u"logons_per_minute"_s, config.logonsPerMinute, 1, kMaxSessionsLimit);
        config.logonTimeoutSeconds =
            ini.number(u"server"_s, u"logon_timeout"_s, config.logonTimeoutSeconds, 1, kMaxTimeoutSeconds);
        config.idleTimeoutSeconds =
            ini.number(u"server"_s, u"idle_timeout"_s, config.idleTimeoutSeconds, 1, kMaxTimeoutSeconds);
        // Left empty when not given.
        config.logFile = ini.text(u"server"_s, u"log"_s, {});

        config.cataloguePath = ini.text(u"catalogue"_s, u"path"_s, {});
        // The catalogue path is optional; if given, it must name an existing directory.
        if (!config.cataloguePath.isEmpty() && !QFileInfo(config.cataloguePath).isDir())
            throw LecternError(u"[catalogue] path is not a folder: "_s + config.cataloguePath);
        config.allocationFailureStatement = ini.text(u"testing"_s, u"allocation_failure_statement"_s, {});
        return {config, {}};
    } catch (const LecternError &error) {
        return {std::nullopt, fileName + u": "_s + error.text()};
    }
}
