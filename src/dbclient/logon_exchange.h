#pragma once

#include <QString>

// The texts of the session's logon with the middleware: first the client asks for a key
// and proves with it that it is our client, then it sends the logon command.
namespace LogonExchange {

inline const QString kKeyCommand = QStringLiteral("[SESSION_CLIETLOGIN_KEY]");
inline const QString kClientVersion = QStringLiteral("5.44");
inline constexpr double kLowestServerVersion = 5.0999;

struct Identity
{
    QString userName;
    QString password;
    QString machineName;
    QString windowsUser;
    QString appName;

    // The user's name and password with this computer and process.
    static Identity ofThisProcess(const QString &userName, const QString &password);
};

// "[CLIENTTYPEVERIFY=<digest>]" for the server's key; empty without a key.
QString verification(const QString &key);

// The user name and password travel scrambled with the session's scrambler pair.
QString logonCommand(const Identity &identity, const QString &verification);

// The server's answer to the logon: "<session answer>;VER:<server version>".
struct Reply
{
    QString sessionAnswer;
    QString serverVersion;

    static Reply parse(const QString &text);
    // The first three characters of the version, read as a number, are new enough.
    bool versionAccepted() const;
};

} // namespace LogonExchange
